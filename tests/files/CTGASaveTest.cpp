/*
 * Saves pictures through g_tga and checks the resulting bytes against expected files assembled
 * with Expect, a strict decoder written here, g_tga.Load and PIL. Pictures travel as Words with
 * the top row first, become colours in ToColors, and reach the disk with the bottom row first, so
 * each comparison has to turn the rows round once. Fixed cases pin down how a row is cut into
 * packets, while RandomPictures feeds both round-trip tests from one fixed seed. The remaining
 * tests cover Save's failures: a device that takes no data, and sizes the header cannot hold, each
 * expected to end with exit code 1 and an exact message.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/CTGA.h"
#include "support/CaseName.h"
#include "support/Child.h"
#include "support/Python.h"
#include "support/TempFile.h"

using testsupport::ReadBytes;
using testsupport::TempPath;

namespace {

using testsupport::operator<<;  // cases print as their names

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;  // pixels as 0xAARRGGBB, top row first

// Keeps the order of the words, so index y * width + x means the same pixel in both forms.
std::vector<CColor> ToColors(const Words& words) {
    std::vector<CColor> colors;
    for (uint32_t w : words) colors.push_back(CColor::FromValue(w));
    return colors;
}

// Saves and returns the file's bytes.
Bytes SaveBytes(int width, int height, const Words& pixels, bool rle) {
    const std::string path = TempPath("save.tga");
    const std::vector<CColor> colors = ToColors(pixels);
    // For a picture without pixels, data() of the empty vector may be null, so the zero-size cases
    // also cover Save being given such a pointer.
    g_tga.Save(path.c_str(), width, height, colors.data(), rle);
    Bytes bytes = ReadBytes(path);
    // Removed once read, so a later case cannot pass on bytes left over from this one.
    std::remove(path.c_str());
    return bytes;
}

// Builds expected file content piece by piece.
struct Expect {
    // Grows in call order; the methods that add to it return *this, so a chain of calls reads in
    // the order of the file.
    Bytes bytes;

    // Emits the 18 header bytes. Sizes are split low byte first: 640 is 0x0280 and is passed as
    // 0x80, 0x02. Type 0x02 marks raw pixels and 0x0A run-length ones; the last two bytes stand
    // for 32 bits per pixel, and for 8 alpha bits with the bottom row first.
    Expect& Header(uint8_t type, uint8_t w0, uint8_t w1, uint8_t h0, uint8_t h1) {
        Append({0x00, 0x00, type, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, w0, w1, h0, h1, 0x20, 0x08});
        return *this;
    }
    // Lowest byte first, which puts the channels in the order blue, green, red, alpha: 0x80112233
    // becomes 33 22 11 80.
    Expect& Pixel(uint32_t v) {
        Append({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        return *this;
    }
    Expect& Pixels(const Words& words) {
        for (uint32_t w : words) Pixel(w);
        return *this;
    }
    // The packet's first byte is the count less one with the top bit clear, so words must hold 1
    // to 128 pixels. An empty list would wrap to 0xFF, the first byte of a run of 128, and 129
    // pixels would give 0x80, that of a run of one.
    Expect& Raw(const Words& words) {
        bytes.push_back(uint8_t(words.size() - 1));
        return Pixels(words);
    }
    // The top bit marks a run and the low seven bits hold the count less one: 3 gives 0x82 and 128
    // gives 0xFF. With n = 129 the sum is 0x100, which is cut to 0 and reads as a raw packet of
    // one pixel.
    Expect& Run(int n, uint32_t v) {
        bytes.push_back(uint8_t(0x80 + n - 1));
        return Pixel(v);
    }
    // The argument must not be bytes itself, since a vector may not insert a range of its own
    // elements.
    void Append(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};

// Header of a run-length picture one row high; a width of 257 is split into 0x01, 0x01.
Expect RleRow(int width) { return Expect().Header(0x0A, uint8_t(width), uint8_t(width >> 8), 0x01, 0x00); }

// Distinct values: p, q, r, s, t, and runs of pixels that differ from each
// other and from those five.
constexpr uint32_t p = 0xFF102030, q = 0x80405060, r = 0x00A0B0C0, s = 0xFFFFFFFF, t = 0x00000000;
// The values rise with k, so no two are equal, and a shorter list is a prefix of a longer one;
// Different129 relies on that when it expects the first 128 pixels to be d128. Up to 255 pixels
// the alpha stays 0xC0. From the 256th on the sum carries into alpha (0xC1010100), and the values
// still differ.
Words Distinct(int n) {
    Words words;
    for (int k = 0; k < n; ++k) words.push_back(0xC0000000u + uint32_t(k + 1) * 0x010101u);
    return words;
}
// Parentheses pick the constructor that takes a count and a value; braces would mean a list of two
// pixels.
Words Same(int n, uint32_t v) { return Words(size_t(n), v); }
Words Join(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
// Needs first + n to be at most words.size(), as nothing is checked here.
Words Slice(const Words& words, size_t first, size_t n) {
    return Words(words.begin() + ptrdiff_t(first), words.begin() + ptrdiff_t(first + n));
}

// One Save call with the whole file it must produce, header included; pixels hold width * height
// values, top row first.
struct FileCase {
    const char* name;
    int width;
    int height;
    Words pixels;
    bool rle;
    Bytes expected;
};

// One row of run-length pixels and the packets it must give.
FileCase Row(const char* name, const Words& pixels, Expect packets) {
    // The width comes from the number of pixels, so a case cannot disagree with its own header;
    // only the packets after the header are spelled out by the caller.
    Expect file = RleRow(int(pixels.size()));
    file.Append(packets.bytes);
    return {name, int(pixels.size()), 1, pixels, true, file.bytes};
}

// The run-length cases fix how packets are chosen. Only three or more equal pixels become a run,
// so 131 equal ones give runs of 128 and 3, while 130 give a run of 128 and a raw pair. A full raw
// packet may split a pair: after 127 different pixels the first of the pair is the 128th, and the
// second opens the next packet.
std::vector<FileCase> FileCases() {
    // T values form the top row and B values the bottom one, so the expected files must start with
    // B1.
    const uint32_t T1 = 0xFF000001, T2 = 0xFF000002, T3 = 0xFF000003;
    const uint32_t B1 = 0x01FFFFF1, B2 = 0x02FFFFF2, B3 = 0x03FFFFF3;
    const Words d127 = Distinct(127), d128 = Distinct(128), d130 = Distinct(130);
    const uint32_t pair = 0x12345678;
    const uint32_t opaque = 0xFF336699, clear = 0x00336699;  // alpha alone differs

    // 640 is 0x0280 and 480 is 0x01E0. Each row of 640 equal pixels takes exactly five runs of
    // 128, hence 480 * 5 packets.
    Expect big = Expect().Header(0x0A, 0x80, 0x02, 0xE0, 0x01);
    for (int row = 0; row < 480 * 5; ++row) big.Run(128, q);

    // clang-format off
    std::vector<FileCase> cases = {
        {"OnePixelRaw", 1, 1, {0x80112233}, false,
         {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x08, 0x33, 0x22, 0x11, 0x80}},
        {"OnePixelRle", 1, 1, {0x80112233}, true,
         {0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x01, 0x00, 0x01, 0x00, 0x20, 0x08, 0x00, 0x33, 0x22, 0x11, 0x80}},
        {"Size640x480", 640, 480, Same(640 * 480, q), true, big.bytes},
        {"RowsBottomFirstRaw", 3, 2, {T1, T2, T3, B1, B2, B3}, false,
         Expect().Header(0x02, 3, 0, 2, 0).Pixels({B1, B2, B3, T1, T2, T3}).bytes},
        {"RowsBottomFirstRle", 3, 2, {T1, T2, T3, B1, B2, B3}, true,
         Expect().Header(0x0A, 3, 0, 2, 0).Raw({B1, B2, B3}).Raw({T1, T2, T3}).bytes},
        {"HeightZeroRaw", 5, 0, {}, false, Expect().Header(0x02, 5, 0, 0, 0).bytes},
        {"HeightZeroRle", 5, 0, {}, true, Expect().Header(0x0A, 5, 0, 0, 0).bytes},
        {"WidthZeroRaw", 0, 3, {}, false, Expect().Header(0x02, 0, 0, 3, 0).bytes},
        {"WidthZeroRle", 0, 3, {}, true, Expect().Header(0x0A, 0, 0, 3, 0).bytes},
        {"WidestEmpty", 65535, 0, {}, true, Expect().Header(0x0A, 0xFF, 0xFF, 0, 0).bytes},
        {"TallestEmpty", 0, 65535, {}, true, Expect().Header(0x0A, 0, 0, 0xFF, 0xFF).bytes},
        {"TwoRowsOfThreeEqual", 3, 2, Same(6, p), true,
         Expect().Header(0x0A, 3, 0, 2, 0).Run(3, p).Run(3, p).bytes},
        Row("FiveEqual", {p, p, p, p, p}, Expect().Run(5, p)),
        Row("FiveDifferent", {p, q, r, s, t}, Expect().Raw({p, q, r, s, t})),
        Row("PairThenDifferent", {p, p, q, r, s}, Expect().Raw({p, p, q, r, s})),
        Row("AlternatingPairs", {p, p, q, q, r, r, s, s}, Expect().Raw({p, p, q, q, r, r, s, s})),
        Row("RunAtEnd", {p, q, r, r, r}, Expect().Raw({p, q}).Run(3, r)),
        Row("RunInMiddle", {p, q, r, r, r, s, t}, Expect().Raw({p, q}).Run(3, r).Raw({s, t})),
        Row("RunThenPair", {p, p, p, p, q, q}, Expect().Run(4, p).Raw({q, q})),
        Row("OnePixel", {p}, Expect().Raw({p})),
        Row("TwoEqual", {p, p}, Expect().Raw({p, p})),
        Row("ThreeEqual", {p, p, p}, Expect().Run(3, p)),
        Row("Equal128", Same(128, p), Expect().Run(128, p)),
        Row("Equal129", Same(129, p), Expect().Run(128, p).Raw({p})),
        Row("Equal130", Same(130, p), Expect().Run(128, p).Raw({p, p})),
        Row("Equal131", Same(131, p), Expect().Run(128, p).Run(3, p)),
        Row("Equal256", Same(256, p), Expect().Run(128, p).Run(128, p)),
        Row("Equal257", Same(257, p), Expect().Run(128, p).Run(128, p).Raw({p})),
        Row("Different128", d128, Expect().Raw(d128)),
        Row("Different129", Distinct(129), Expect().Raw(d128).Raw({Distinct(129)[128]})),
        Row("Different130", d130, Expect().Raw(d128).Raw(Slice(d130, 128, 2))),
        Row("Different127ThenPair", Join({d127, {pair, pair}}), Expect().Raw(Join({d127, {pair}})).Raw({pair})),
        Row("Different127PairDifferent3", Join({d127, {pair, pair, p, q, r}}),
            Expect().Raw(Join({d127, {pair}})).Raw({pair, p, q, r})),
        Row("AlphaAloneDiffersRuns", {opaque, opaque, opaque, clear, clear, clear},
            Expect().Run(3, opaque).Run(3, clear)),
        Row("AlphaAloneDiffersRaw", {opaque, clear, opaque}, Expect().Raw({opaque, clear, opaque})),
    };
    // clang-format on
    return cases;
}

class SaveFileTest : public testing::TestWithParam<FileCase> {};

// Compares whole vectors, so a missing or extra byte at the end fails as well as a wrong one.
TEST_P(SaveFileTest, WritesExactlyTheseBytes) {
    const FileCase& c = GetParam();
    EXPECT_EQ(SaveBytes(c.width, c.height, c.pixels, c.rle), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CTGA, SaveFileTest, testing::ValuesIn(FileCases()), testsupport::CaseName());

// A direct call with a row of no pixels writes nothing at all.
TEST(CTGASave, EmptyRowWritesNoPacket) {
    const std::string path = TempPath("empty-row.tga");
    const CColor pixel;
    FileHandle* handle = g_file.Open(path.c_str(), "wb");
    // Both calls pass a valid pixel, so it is the count alone, zero or negative, that must keep
    // the packet from being written.
    g_tga.WriteRLELine(handle, &pixel, 0);
    g_tga.WriteRLELine(handle, &pixel, -5);
    // Closed before the file is read, since bytes still held in the stream's buffer would not show
    // up.
    g_file.Close(handle);
    EXPECT_EQ(ReadBytes(path), Bytes());
    std::remove(path.c_str());
}

// ---------------------------------------------------------------------------
// Random pictures with runs, pairs, long stretches and alpha-only changes.

struct Picture {
    int width;
    int height;
    Words pixels;
};

// Appends segments of random kinds until the picture is full. The segments take no notice of the
// width, so runs and pairs often cross a row end, where the writer has to break them.
Picture RandomPicture(std::mt19937& rng) {
    // Both ends are included, so next(0, 2) == 0 comes up one time in three.
    auto next = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Widths around the packet limit of 128 and its multiples, plus tiny ones around the shortest
    // run. The index drawn below goes up to 14 and must follow a change in the number of entries.
    static const int widths[] = {1, 2, 3, 4, 127, 128, 129, 130, 131, 255, 256, 257, 258, 384, 385};
    Picture pic;
    pic.width = next(0, 2) == 0 ? widths[next(0, 14)] : next(1, 400);
    // About one picture in 41 has no rows; its total is 0, so the loop below does not run and
    // pixels stay empty.
    pic.height = next(0, 40) == 0 ? 0 : next(1, 9);
    // A small palette makes equal values meet across segments too.
    Words palette;
    for (int k = 0; k < 6; ++k) palette.push_back(uint32_t(rng()));
    auto value = [&] { return next(0, 1) ? palette[size_t(next(0, 5))] : uint32_t(rng()); };
    const size_t total = size_t(pic.width) * size_t(pic.height);
    while (pic.pixels.size() < total) {
        // One segment in five is 100 to 300 long, enough to overflow a packet of 128.
        const int length = next(0, 4) == 0 ? next(100, 300) : next(1, 8);
        switch (next(0, 4)) {
            // value() is called once and resize copies the result into each new place, which makes
            // the run.
            case 0: pic.pixels.resize(pic.pixels.size() + size_t(length), value()); break;  // run
            // Here value() is called anew for each k and inserted twice, giving length pairs, or 2
            // * length pixels.
            case 1: {
                // pairs
                for (int k = 0; k < length; ++k) pic.pixels.insert(pic.pixels.end(), 2, value());
                break;
            }
            case 2: {  // noise
                for (int k = 0; k < length; ++k) pic.pixels.push_back(uint32_t(rng()));
                break;
            }
            case 3: {  // alpha alone changes
                // Colour is fixed for the segment and alpha drawn per pixel, so a writer that
                // compared colour alone would merge pixels that differ.
                const uint32_t base = value() & 0x00FFFFFF;
                for (int k = 0; k < length; ++k) pic.pixels.push_back(base | uint32_t(next(0, 1) ? 0xFF : 0x7F) << 24);
                break;
            }
            default: pic.pixels.push_back(value()); break;
        }
    }
    // The last segment may overshoot; the loop ends with at least total pixels, so this only cuts.
    pic.pixels.resize(total);
    return pic;
}

std::vector<Picture> RandomPictures(int count) {
    // The fixed seed repeats the same pictures on each run, and a smaller count gives the first
    // ones of a larger one. Another standard library may give other pictures, because the results
    // of uniform_int_distribution are not fixed by the language.
    std::mt19937 rng(1234567);
    std::vector<Picture> pictures;
    for (int k = 0; k < count; ++k) pictures.push_back(RandomPicture(rng));
    return pictures;
}

// The caller must make sure that four bytes are left at this position. Each byte is widened before
// the shift, since a byte of 0x80 or more moved up by 24 would not fit a signed int.
uint32_t PixelAt(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Decodes what the writer made, holding it to the packet rules every such
// file obeys: no packet crosses a row end, a run holds at least three pixels,
// a raw packet holds no three equal pixels side by side, and two raw packets
// follow each other only when the first is full.
testing::AssertionResult DecodeOwn(const Bytes& bytes, int width, int height, bool rle, Words* out) {
    const Bytes header =
        Expect()
            .Header(rle ? 0x0A : 0x02, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8))
            .bytes;
    // The length is tested first because std::equal reads 18 bytes from the start of the file.
    if (bytes.size() < 18 || !std::equal(header.begin(), header.end(), bytes.begin()))
        return testing::AssertionFailure() << "wrong header";
    // Filled in file order, bottom row first, and turned round only after all checks have passed;
    // on a failure *out is left as it was.
    std::vector<Words> rows;
    size_t at = 18;
    for (int y = 0; y < height; ++y) {
        Words row;
        // Zero stands for both no packet yet and a run before this one; starting afresh with each
        // row lets a short raw packet end one row and another open the next.
        int lastRaw = 0;  // pixels of the previous packet of this row when raw
        while (int(row.size()) < width) {
            if (!rle) {
                if (at + 4 > bytes.size()) return testing::AssertionFailure() << "file ends early";
                row.push_back(PixelAt(bytes, at));
                at += 4;
                continue;
            }
            if (at >= bytes.size()) return testing::AssertionFailure() << "file ends early";
            const int h = bytes[at++];
            const int n = (h & 0x7F) + 1;
            // Checked before the pixels are added, so a row stops at exactly width and the loop
            // cannot run past it.
            if (int(row.size()) + n > width) return testing::AssertionFailure() << "packet crosses row " << y;
            // A run stores its pixel once whatever its length, a raw packet stores all n: 0x82 is
            // followed by 4 bytes, 0x02 by 12.
            const size_t size = h & 0x80 ? 4 : 4 * size_t(n);
            if (at + size > bytes.size()) return testing::AssertionFailure() << "file ends early";
            if (h & 0x80) {
                if (n < 3) return testing::AssertionFailure() << "run of " << n << " in row " << y;
                row.insert(row.end(), size_t(n), PixelAt(bytes, at));
                lastRaw = 0;
            } else {
                // Two raw packets in a row make sense only when the first could take no more, as
                // with 129 different pixels, cut into 128 and 1.
                if (lastRaw != 0 && lastRaw != 128)
                    return testing::AssertionFailure() << "raw packet after one of " << lastRaw << " in row " << y;
                for (int k = 0; k < n; ++k) {
                    row.push_back(PixelAt(bytes, at + 4 * size_t(k)));
                    const size_t m = row.size();
                    // Starting at k = 2 keeps the comparison inside this packet; equal pixels on
                    // both sides of a packet boundary are not counted together.
                    if (k >= 2 && row[m - 1] == row[m - 2] && row[m - 2] == row[m - 3])
                        return testing::AssertionFailure() << "three equal raw pixels in row " << y;
                }
                lastRaw = n;
            }
            at += size;
        }
        rows.push_back(row);
    }
    // The checks above keep at from passing the end, so the unsigned difference cannot wrap.
    if (at != bytes.size()) return testing::AssertionFailure() << (bytes.size() - at) << " bytes after the image";
    out->clear();
    // The index is signed so that a height of 0 starts at -1 and skips the loop.
    for (int y = height - 1; y >= 0; --y) out->insert(out->end(), rows[size_t(y)].begin(), rows[size_t(y)].end());
    return testing::AssertionSuccess();
}

TEST(CTGASave, RandomPicturesDecodeAndLoadBack) {
    for (const Picture& pic : RandomPictures(300)) {
        for (bool rle : {false, true}) {
            SCOPED_TRACE(testing::Message() << pic.width << " x " << pic.height << (rle ? " rle" : " raw"));
            const std::string path = TempPath("random.tga");
            const std::vector<CColor> colors = ToColors(pic.pixels);
            g_tga.Save(path.c_str(), pic.width, pic.height, colors.data(), rle);

            Words decoded;
            // Decoding here before calling Load tells a fault in the writer from one in the
            // reader.
            ASSERT_TRUE(DecodeOwn(ReadBytes(path), pic.width, pic.height, rle, &decoded));
            ASSERT_EQ(decoded, pic.pixels);

            // Starting at -1 means that a Load which left the sizes alone could not match, not
            // even for a picture of height 0.
            int32_t width = -1, height = -1;
            CColor* loaded = g_tga.Load(path.c_str(), &width, &height);
            std::remove(path.c_str());
            ASSERT_EQ(width, pic.width);
            ASSERT_EQ(height, pic.height);
            Words back;
            // The sizes were asserted above, so the count fits the loaded picture; with no pixels
            // the array is not touched.
            for (size_t k = 0; k < pic.pixels.size(); ++k) back.push_back(loaded[k].Value());
            delete[] loaded;
            ASSERT_EQ(back, pic.pixels);
        }
    }
}

// ---------------------------------------------------------------------------
// PIL, an independent decoder, reads what Save wrote (tests/files/pil_to_rgba.py).

std::string RgbaOf(const Words& words) {
    // Gives red, green, blue, alpha, unlike the order in the file: 0x80112233 becomes 11 22 33 80.
    // Each cast keeps the lowest byte of the shifted word.
    std::string rgba;
    for (uint32_t w : words) {
        rgba += char(w >> 16);
        rgba += char(w >> 8);
        rgba += char(w);
        rgba += char(w >> 24);
    }
    return rgba;
}

TEST(CTGASave, PilReadsTheSamePixels) {
    REQUIRE_PYTHON("PIL.Image");
    std::vector<Picture> pictures = RandomPictures(12);
    // Guarantees a picture with both packet kinds longer than one packet: 300 equal pixels above
    // 300 different ones, each row cut into 128, 128 and 44.
    pictures.push_back({300, 2, Join({Same(300, p), Distinct(300)})});
    for (const Picture& pic : pictures) {
        if (pic.width == 0 || pic.height == 0) continue;  // PIL refuses empty images
        for (bool rle : {false, true}) {
            SCOPED_TRACE(testing::Message() << pic.width << " x " << pic.height << (rle ? " rle" : " raw"));
            const std::string path = TempPath("pil.tga");
            const std::string rgbaPath = TempPath("pil.rgba");
            const std::vector<CColor> colors = ToColors(pic.pixels);
            g_tga.Save(path.c_str(), pic.width, pic.height, colors.data(), rle);

            const std::string command = testsupport::PythonCommand(
                "files/pil_to_rgba.py", testsupport::Quoted(path) + " " + testsupport::Quoted(rgbaPath));
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char line[256] = {};
            const bool gotLine = std::fgets(line, sizeof line, pipe) != nullptr;
            // pclose waits for the script to end, so its output file is complete when it is read
            // below; the line has to be fetched first, while the pipe is open.
            ASSERT_EQ(pclose(pipe), 0) << command;
            ASSERT_TRUE(gotLine);
            EXPECT_EQ(std::string(line),
                      "TGA RGBA " + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\n");
            const Bytes rgba = ReadBytes(rgbaPath);
            // Built from a pair of iterators, the string keeps zero bytes, which a plain C string
            // would end at.
            EXPECT_EQ(std::string(rgba.begin(), rgba.end()), RgbaOf(pic.pixels));
            std::remove(path.c_str());
            std::remove(rgbaPath.c_str());
        }
    }
}

// ---------------------------------------------------------------------------
// Failures.

// More than the stream's buffer holds fails in the middle of the pixels; a
// picture that fits in the buffer fails only when the close flushes it.
TEST(CTGASave, FullDeviceFailsWhileWritingOrClosing) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no /dev/full";
#endif
    const std::vector<CColor> big(1024 * 512, CColor(1, 2, 3, 4));
    for (bool rle : {false, true}) {
        SCOPED_TRACE(rle ? "rle" : "raw");
        // Noise keeps the run-length file as large as the raw one.
        std::vector<CColor> noisy = big;
        // Red changes from each pixel to the next and wraps from 255 to 0, so no neighbours are
        // equal. Without it a row of 1024 equal pixels would shrink to eight runs, 40 bytes, and
        // the picture to about 20 KB instead of 2 MB.
        for (size_t k = 0; k < noisy.size(); ++k) noisy[k].r = uint8_t(k);
        EXPECT_CHILD_EXIT(g_tga.Save("/dev/full", 1024, 512, noisy.data(), rle), 1,
                          "/dev/full : Error while writing file\n");
        // Only 34 bytes raw, or 36 as two raw packets of a pair each, so the stream holds them all
        // until it is closed.
        EXPECT_CHILD_EXIT(g_tga.Save("/dev/full", 2, 2, big.data(), rle), 1, "/dev/full : Error while closing file\n");
    }
}

struct SizeCase {
    const char* name;
    int width;
    int height;
};

class SaveSizeTest : public testing::TestWithParam<SizeCase> {};

// The header cannot hold such a size: nothing is opened, so a file already
// at the path keeps its content.
TEST_P(SaveSizeTest, RefusedBeforeTheFileIsOpened) {
    const SizeCase& c = GetParam();
    const Bytes before = {1, 2, 3};
    testsupport::TempFile file(before, "refused.tga");
    // One pixel is enough for these sizes because Save must refuse them before it reads the
    // picture.
    const CColor pixel;
    for (bool rle : {false, true}) {
        EXPECT_CHILD_EXIT(g_tga.Save(file.c_str(), c.width, c.height, &pixel, rle), 1,
                          "TGA " + file.Path() + " : Wrong image size\n");
        // Checked after each call, so a file emptied by being opened for writing would be noticed.
        EXPECT_EQ(ReadBytes(file.Path()), before);
    }
}

// Each case breaks one limit while the other side is valid. 65536 is the first size that two bytes
// cannot hold; cut to 16 bits it would pass for 0. INT_MAX by 0 has no pixels, so a check of the
// area alone would let it through.
INSTANTIATE_TEST_SUITE_P(CTGA, SaveSizeTest,
                         testing::Values(SizeCase{"Width65536", 65536, 1}, SizeCase{"Height65536", 1, 65536},
                                         SizeCase{"WidthNegative", -1, 1}, SizeCase{"HeightNegative", 1, -1},
                                         SizeCase{"WidthMax", INT_MAX, 0}, SizeCase{"HeightMin", 0, INT_MIN}),
                         testsupport::CaseName());

}  // namespace
