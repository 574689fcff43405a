#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TgaFixture.h"
#include "files/CTGA.h"
#include "support/CaseName.h"
#include "support/Child.h"
#include "support/Memory.h"
#include "support/Python.h"
#include "support/TempFile.h"

namespace {

using namespace tgafixture;
using testsupport::operator<<;  // cases print as their names
using testsupport::TempFile;

struct Loaded {
    int32_t width;
    int32_t height;
    Pixels pixels;
};

Loaded LoadBytes(const Bytes& bytes) {
    TempFile file(bytes, "image.tga");
    Loaded out{-1, -1, {}};
    CColor* pixels = g_tga.Load(file.c_str(), &out.width, &out.height);
    for (int64_t n = 0; n < int64_t(out.width) * out.height; ++n) out.pixels.push_back(pixels[n].Value());
    delete[] pixels;
    return out;
}

// ---------------------------------------------------------------------------
// The decoding tables (TgaFixture.h) from files: every pixel format in each
// of the four descriptor layouts, long rows, decoding rules and packets.

class OrientationTest : public testing::TestWithParam<ImageCase> {};

TEST_P(OrientationTest, PlacesEveryStoredPixel) {
    const Loaded loaded = LoadBytes(GetParam().file.File());
    EXPECT_EQ(loaded.width, 3);
    EXPECT_EQ(loaded.height, 2);
    EXPECT_EQ(loaded.pixels, GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(CTGA, OrientationTest, testing::ValuesIn(OrientationCases()), testsupport::CaseName());

class LongRowsTest : public testing::TestWithParam<ImageCase> {};

TEST_P(LongRowsTest, PlacesEveryStoredPixel) {
    const ImageCase& c = GetParam();
    const Loaded loaded = LoadBytes(c.file.File());
    EXPECT_EQ(loaded.width, c.file.width);
    EXPECT_EQ(loaded.height, c.file.height);
    EXPECT_EQ(loaded.pixels, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(CTGA, LongRowsTest, testing::ValuesIn(ImageCases()), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(CTGAWideRows, LongRowsTest, testing::ValuesIn(WideRowsCases()), testsupport::CaseName());

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesThePixels) {
    const DecodeCase& c = GetParam();
    const Loaded loaded = LoadBytes(c.file.File());
    EXPECT_EQ(loaded.width, c.width);
    EXPECT_EQ(loaded.height, c.height);
    EXPECT_EQ(loaded.pixels, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(CTGA, DecodeTest, testing::ValuesIn(DecodeCases()), testsupport::CaseName());

// ---------------------------------------------------------------------------
// Files of another program: PIL writes grey, palette, 24- and 32-bit images,
// raw and run-length, both row orders, and decodes them for comparison
// (tests/files/pil_writes_tgas.py).

TEST(CTGAOtherWriter, AgreesWithItsDecoder) {
    REQUIRE_PYTHON("PIL.Image");
    const std::string dir = testsupport::TempPath("pil");
    std::filesystem::create_directories(dir);
    const std::string command = testsupport::PythonCommand("files/pil_writes_tgas.py", testsupport::Quoted(dir)) +
                                " > " + testsupport::Quoted(dir + "/count");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(testsupport::ReadBytes(dir + "/count"), (Bytes{'1', '6', '\n'}));

    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("image " + std::to_string(n));
        const std::string name = dir + "/" + std::to_string(n);
        const Loaded loaded = LoadBytes(testsupport::ReadBytes(name + ".tga"));
        const Bytes rgba = testsupport::ReadBytes(name + ".rgba");
        ASSERT_EQ(loaded.width, 37);
        ASSERT_EQ(loaded.height, 23);
        ASSERT_EQ(rgba.size(), 37u * 23u * 4u);
        Pixels expected;
        for (size_t k = 0; k < rgba.size(); k += 4) {
            expected.push_back(uint32_t(rgba[k + 3]) << 24 | uint32_t(rgba[k]) << 16 | uint32_t(rgba[k + 1]) << 8 |
                               rgba[k + 2]);
        }
        EXPECT_EQ(loaded.pixels, expected);
    }
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Refusals, in the order the checks run.

enum Line { kWrongFormat, kReadError };

struct RefusalCase {
    const char* name;
    Bytes file;
    Line line;
};

Bytes Prefix(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + long(length)); }

// 1000 pixels of 32 bits: seven runs of 128 leave 104, so the file is far
// smaller than any complete set of packets.
Bytes SevenRuns() { return Repeat({0xFF, 1, 2, 3, 4}, 7); }

std::vector<RefusalCase> RefusalCases() {
    const Bytes ok = Tga(2, 32, 1, 1).Header();
    Bytes mapType1 = Tga(1, 8, 1, 1).Map(1, 0, 1, 24, {}).Header();
    std::vector<RefusalCase> cases = {
        {"EmptyFile", {}, kReadError},
        // Each check fires as soon as its field is read, whatever follows.
        {"MapType2InTwoBytes", {0, 2}, kWrongFormat},
        {"MapType255", {0, 255}, kWrongFormat},
        {"CutAfterImageType", {0, 0, 2}, kReadError},
        {"CutInsideHeader", Prefix(ok, 17), kReadError},
        // A colour-mapped image without a map is refused only once the
        // descriptor is read: cut before it, the read fails first.
        {"ColorMappedWithoutEntriesCutBeforeDescriptor", Prefix(Tga(1, 8, 1, 1).Map(1, 0, 0, 24, {}).Header(), 17),
         kReadError},
        {"ColorMappedWithoutEntries", Tga(1, 8, 1, 1).Map(1, 0, 0, 24, {}).Header(), kWrongFormat},
        {"RleColorMappedWithoutEntries", Tga(9, 8, 1, 1).Map(0, 0, 0, 24, {}).Header(), kWrongFormat},
        {"MapCut", Tga(1, 8, 1, 1).Map(1, 0, 4, 24, {1, 2, 3, 4, 5}).File(), kReadError},
        {"ImageIdPastTheEnd", Prefix(Tga(2, 32, 1, 1).Id(Repeat({0}, 200)).File(), 28), kReadError},
        {"PixelsCut", Tga(2, 32, 2, 2).Data(Repeat({1}, 15)).File(), kReadError},
        {"TrueColor8PixelsCut", Tga(2, 8, 4, 1).Data({1, 2, 3}).File(), kReadError},
        {"NoPackets", Tga(10, 32, 2, 2).File(), kReadError},
        // A packet that would pass the last pixel is refused before its bytes.
        {"PacketPastEndCutAfterItsHeader", Tga(10, 32, 1, 1).Data({0x81}).File(), kWrongFormat},
        {"RunPastEnd", Tga(11, 8, 2, 2).Data({0x84, 1}).File(), kWrongFormat},
        {"RawPastEnd", Tga(11, 8, 3, 1).Data({0x03, 1, 2, 3, 4}).File(), kWrongFormat},
        {"SecondPacketPastEnd", Tga(11, 8, 3, 1).Data({0x81, 5, 0x81, 6}).File(), kWrongFormat},
        {"RawPacketCut", Tga(10, 32, 4, 1).Data(Bytes{0x03} + Repeat({9}, 8)).File(), kReadError},
        {"RunPixelCut", Tga(10, 32, 4, 1).Data({0x83, 1, 2}).File(), kReadError},
        // The image's last byte is missing, and nothing of the packets is read
        // past the file's end.
        {"RawPacketLastByteCut", Tga(10, 32, 4, 1).Data(Bytes{0x03} + Repeat({9}, 15)).File(), kReadError},
        {"RunPixelLastByteCut", Tga(10, 32, 4, 1).Data({0x83, 1, 2, 3}).File(), kReadError},
        {"LastByteCutPastTheFirstChunk",
         Prefix(Tga(11, 8, 128, 1024).Data(Repeat(Bytes{0x7F} + Bytes(128, 5), 1024)).File(), 18 + 1024 * 129 - 1),
         kReadError},
        // Too short for the image: checks and reads run without the arrays.
        {"ShortRlePacketPastEnd", Tga(10, 32, 1000, 1).Data(SevenRuns() + Bytes{0x7F}).File(), kWrongFormat},
        {"ShortRleCut", Tga(10, 32, 1000, 1).Data(SevenRuns() + Bytes{0x00, 1}).File(), kReadError},
    };
    // The run-length bit is the only one cleared before the type is checked.
    for (uint8_t type : {0, 4, 8, 12, 17, 18, 19, 32, 0x81, 255}) {
        cases.push_back({"ImageType", {0, 0, type}, kWrongFormat});
    }
    for (uint8_t size : {0, 8, 31, 33}) {
        mapType1[7] = size;
        cases.push_back({"MapEntrySize", Prefix(mapType1, 8), kWrongFormat});
    }
    for (uint8_t depth : {0, 1, 15, 31, 64}) {
        Bytes header = ok;
        header[16] = depth;
        cases.push_back({"PixelDepth", Prefix(header, 17), kWrongFormat});
    }
    for (uint8_t descriptor : {0x40, 0x80, 0xC8, 0x02, 0x07, 0x09, 0x0F, 0x2A}) {
        Bytes header = ok;
        header[17] = descriptor;
        cases.push_back({"Descriptor", header, kWrongFormat});
    }
    return cases;
}

#if defined(__linux__)
// Makes the child exit with status 3 instead when, as it exits, the file at
// `path` is still open: /proc/self/fd lists what the process holds open.
std::string g_mustBeClosed;

void CheckClosed() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == g_mustBeClosed) std::_Exit(3);
    }
}

void ExpectClosedAtExit(const std::string& path) {
    g_mustBeClosed = std::filesystem::canonical(path).string();
    std::atexit(CheckClosed);
}
#else
void ExpectClosedAtExit(const std::string&) {}
#endif

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// Every refusal also closes its file before it exits.
TEST_P(RefusalTest, PrintsItsLineAndExitsWithOne) {
    const RefusalCase& c = GetParam();
    TempFile file(c.file, "refused.tga");
    const std::string line = c.line == kWrongFormat ? "TGA " + file.Path() + " : Wrong format\n"
                                                    : file.Path() + " : Error while reading file\n";
    int32_t width, height;
    EXPECT_CHILD_EXIT((ExpectClosedAtExit(file.Path()), g_tga.Load(file.c_str(), &width, &height)), 1, line);
}

INSTANTIATE_TEST_SUITE_P(CTGA, RefusalTest, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

TEST(CTGAMissing, SaysTheFileCannotBeOpened) {
    const std::string path = testsupport::TempPath("missing.tga");
    int32_t width, height;
    EXPECT_CHILD_EXIT(g_tga.Load(path.c_str(), &width, &height), 1, path + " : Error while opening file\n");
}

// ---------------------------------------------------------------------------
// Sizes: what a header announces must not make the reader allocate blindly.

// Caps the child's address space so that an attempt to allocate gigabytes
// shows as a refusal. AddressSanitizer reserves far more than any cap.
// Windows has no cap; a 32-bit build there is tested in Win32SizeTest.
void LimitMemory() { testsupport::CapMemory(size_t(256) << 20); }

struct HugeCase {
    const char* name;
    Tga file;
    // Its result passes 4 GiB, and the file is not short enough to fail
    // first: a 32-bit build refuses it before reading, as it cannot even
    // count the bytes (see Win32SizeTest).
    bool uncountableOn32Bits = false;
};

std::vector<HugeCase> HugeCases() {
    return {
        {"TrueColor", Tga(2, 32, 65535, 65535).Data({1, 2})},
        {"Grey", Tga(3, 8, 65535, 65535).Data({1, 2})},
        {"ColorMapped", Tga(1, 8, 65535, 65535).Map(1, 0, 1, 24, {1, 2, 3}).Data({0})},
        // The map skip leaves the position far past the end of the file.
        {"TrueColorMapSkippedPastEnd", Tga(2, 32, 65535, 65535).Map(0, 0, 65535, 255, {}).Data({1, 2})},
        {"RleTrueColor", Tga(10, 32, 65535, 65535).Data({0xFF, 1})},
        {"RleGrey", Tga(11, 8, 65535, 65535).Data({0xFF, 1})},
        {"RleColorMapped", Tga(9, 8, 65535, 65535).Map(1, 0, 1, 24, {1, 2, 3}).Data({0x7F})},
        // As many bytes as runs of 128 would take for every pixel, but raw
        // packets of one pixel each: the file ends after 1/128 of the image.
        {"RleGreyRawPacketsOfOne4MiB", Tga(11, 8, 16384, 16384).Data(Bytes(4 << 20))},
        {"RleGreyRawPacketsOfOne16MiB", Tga(11, 8, 32768, 32768).Data(Bytes(16 << 20)), true},
    };
}

class HugeHeaderTest : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeHeaderTest, SmallFileFailsAsAShortRead) {
    TempFile file(GetParam().file.File(), "huge.tga");
    const std::string line = GetParam().uncountableOn32Bits && sizeof(size_t) < 8
                                 ? "TGA " + file.Path() + " : Not enough memory\n"
                                 : file.Path() + " : Error while reading file\n";
    int32_t width, height;
    EXPECT_CHILD_EXIT((LimitMemory(), g_tga.Load(file.c_str(), &width, &height)), 1, line);
}

INSTANTIATE_TEST_SUITE_P(CTGA, HugeHeaderTest, testing::ValuesIn(HugeCases()), testsupport::CaseName());

// ---------------------------------------------------------------------------
// Input whose size cannot be asked: a FIFO, fed by a process of its own.

// What a FIFO's writer does once it has written the file: closes its end,
// holds it open for kHoldSeconds, or writes zeros for as long as anyone reads.
enum class After { kClose, kHold, kWriteOn };
constexpr unsigned kHoldSeconds = 5;

#if !defined(_WIN32)
class Fifo {
public:
    explicit Fifo(const Bytes& bytes, After after = After::kClose)
        : path(testsupport::TempPath("pipe.tga")), bytes(bytes), after(after) {
        if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
    }
    ~Fifo() {
        // A writer that closes ends by itself; the others are stopped.
        if (writer > 0 && after != After::kClose) kill(writer, SIGKILL);
        if (writer > 0) waitpid(writer, nullptr, 0);
        std::remove(path.c_str());
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    // Starts the writer, which ends when all is written or the reader is gone.
    void Feed() {
        writer = fork();
        if (writer != 0) return;
        const int fd = open(path.c_str(), O_WRONLY);
        for (size_t done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        if (after == After::kHold) sleep(kHoldSeconds);
        const Bytes zeros(4096);
        while (after == After::kWriteOn && write(fd, zeros.data(), zeros.size()) > 0) {
        }
        std::_Exit(0);
    }
    const std::string& Path() const { return path; }
    const char* c_str() const { return path.c_str(); }

private:
    std::string path;
    Bytes bytes;
    After after;
    pid_t writer = -1;
};

Loaded LoadPath(const std::string& path) {
    Loaded out{-1, -1, {}};
    CColor* pixels = g_tga.Load(path.c_str(), &out.width, &out.height);
    for (int64_t n = 0; n < int64_t(out.width) * out.height; ++n) out.pixels.push_back(pixels[n].Value());
    delete[] pixels;
    return out;
}
#endif

// Images that do come whole through a pipe, some larger than the buffer the
// reader starts with; they must load as from a file. A pipe cannot skip, so
// only colour-mapped images without an image ID can come this way (the
// colour map is read, every other image seeks past it).
struct PipeCase {
    const char* name;
    Tga file;
};

Bytes Ramp(size_t n) {
    Bytes out(n);
    for (size_t k = 0; k < n; ++k) out[k] = uint8_t(k * 7 + k / 256);
    return out;
}

// `n` raw packets of one 8-bit pixel each, of values that count up.
Bytes RawPacketsOfOne(size_t n) {
    Bytes out;
    for (size_t k = 0; k < n; ++k) out.push_back(0x00), out.push_back(uint8_t(k * 7 + k / 256));
    return out;
}

std::vector<PipeCase> PipeCases() {
    const Bytes map = Bgr(Pixels(kSix.begin(), kSix.end()) + Pixels(250, 0x00123456));
    return {
        {"ColorMappedSmall", Tga(1, 8, 3, 2).Map(1, 0, 6, 24, Bgr(kSix)).Data({5, 4, 3, 2, 1, 0})},
        {"ColorMapped", Tga(1, 8, 300, 300).Map(1, 0, 256, 24, map).Data(Ramp(300 * 300))},
        {"ColorMapped16", Tga(1, 16, 300, 200).Map(1, 0, 256, 24, map).Data(Ramp(300 * 200 * 2))},
        {"RleColorMapped", Tga(9, 8, 1024, 256).Map(1, 0, 256, 24, map).Data(Runs(2048))},
        // The most bytes an image can take, past the first 64 KiB.
        {"RleColorMappedRawPacketsOfOne", Tga(9, 8, 256, 256).Map(1, 0, 256, 24, map).Data(RawPacketsOfOne(65536))},
    };
}

class PipeLoadTest : public testing::TestWithParam<PipeCase> {};

TEST_P(PipeLoadTest, GivesWhatTheFileGives) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no FIFO";
#else
    const Bytes bytes = GetParam().file.File();
    const Loaded expected = LoadBytes(bytes);
    Fifo fifo(bytes);
    fifo.Feed();
    Loaded loaded{-1, -1, {}};
    CColor* pixels = g_tga.Load(fifo.c_str(), &loaded.width, &loaded.height);
    for (int64_t n = 0; n < int64_t(loaded.width) * loaded.height; ++n) loaded.pixels.push_back(pixels[n].Value());
    delete[] pixels;
    EXPECT_EQ(loaded.width, expected.width);
    EXPECT_EQ(loaded.height, expected.height);
    EXPECT_EQ(loaded.pixels, expected.pixels);
#endif
}

INSTANTIATE_TEST_SUITE_P(CTGA, PipeLoadTest, testing::ValuesIn(PipeCases()), testsupport::CaseName());

// Through a pipe a header alone, or too few packets, fail as a short read
// under the memory cap, however many pixels the header announces.
struct PipeRefusal {
    const char* name;
    Tga file;
    const char* message;
};

std::vector<PipeRefusal> PipeRefusals() {
    return {
        // The file: one map entry and one pixel of 65535 x 65535.
        {"ColorMappedHeaderAlone", Tga(1, 8, 65535, 65535).Map(1, 0, 1, 24, {1, 2, 3}).Data({0}),
         "Error while reading file"},
        {"RleColorMappedRawPacketsOfOne", Tga(9, 8, 65535, 65535).Map(1, 0, 1, 24, {1, 2, 3}).Data(Bytes(4 << 20)),
         "Error while reading file"},
        {"RleColorMappedRunsCut", Tga(9, 8, 65535, 65535).Map(1, 0, 1, 24, {1, 2, 3}).Data(Runs(4096)),
         "Error while reading file"},
        // The last byte of the image data is missing: in the first chunk, past it.
        {"RleColorMappedLastByteCut", Tga(9, 8, 3, 1).Map(1, 0, 1, 24, {1, 2, 3}).Data({0x02, 0, 0}),
         "Error while reading file"},
        {"RleColorMappedLastByteCutPastTheFirstChunk",
         Tga(9, 8, 128, 1024)
             .Map(1, 0, 1, 24, {1, 2, 3})
             .Data(Prefix(Repeat(Bytes{0x7F} + Bytes(128), 1024), 1024 * 129 - 1)),
         "Error while reading file"},
        // The skip over the (empty) colour map is a seek, which a pipe refuses.
        {"GreySeeksPastTheMap", Tga(3, 8, 1, 1).Data({7}), "Error while seeking file"},
    };
}

class PipeRefusalTest : public testing::TestWithParam<PipeRefusal> {};

TEST_P(PipeRefusalTest, PrintsItsLineAndExitsWithOne) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no FIFO";
#else
    Fifo fifo(GetParam().file.File());
    int32_t width, height;
    EXPECT_CHILD_EXIT(
        (LimitMemory(), ExpectClosedAtExit(fifo.Path()), fifo.Feed(), g_tga.Load(fifo.c_str(), &width, &height)), 1,
        fifo.Path() + " : " + GetParam().message + "\n");
#endif
}

INSTANTIATE_TEST_SUITE_P(CTGA, PipeRefusalTest, testing::ValuesIn(PipeRefusals()), testsupport::CaseName());

// A writer that keeps its end open after a whole image, or writes on
// without end: no read asks for a byte past what the image can still need,
// so the load returns, with the image or with its refusal, within a second,
// while the writer still holds the pipe.
struct HeldCase {
    const char* name;
    Tga file;
    After after;
    bool refused;  // "Wrong format", or the image loads
};

std::vector<HeldCase> HeldCases() {
    const Bytes map = Bgr(Pixels(kSix.begin(), kSix.end()) + Pixels(250, 0x00123456));
    const Bytes raws = Repeat(Bytes{0x7F} + Ramp(128), 2047) + Bytes{0x7E} + Ramp(127);  // all but one pixel
    // clang-format off
    return {
        {"RunLength", Tga(9, 8, 3, 2).Map(1, 0, 256, 24, map).Data({0x01, 5, 4, 0x03, 3, 2, 1, 0}), After::kHold,
         false},
        {"RunLengthPastTheFirstChunk", Tga(9, 8, 512, 512).Map(1, 0, 256, 24, map).Data(raws + Bytes{0x00, 9}),
         After::kHold, false},
        {"RawPacketsOfOne", Tga(9, 8, 256, 256).Map(1, 0, 256, 24, map).Data(RawPacketsOfOne(65536)), After::kHold,
         false},
        {"Uncompressed", Tga(1, 8, 300, 300).Map(1, 0, 256, 24, map).Data(Ramp(300 * 300)), After::kHold, false},
        {"Uncompressed16", Tga(1, 16, 300, 200).Map(1, 0, 256, 24, map).Data(Ramp(300 * 200 * 2)), After::kHold,
         false},
        {"RefusedAtTheFirstPacket", Tga(9, 8, 1, 1).Map(1, 0, 1, 24, {1, 2, 3}).Data({0x81, 0}), After::kHold, true},
        {"RefusedPastTheFirstChunk", Tga(9, 8, 512, 512).Map(1, 0, 256, 24, map).Data(raws + Bytes{0x81, 9}),
         After::kHold, true},
        {"RunLengthWrittenOn", Tga(9, 8, 512, 512).Map(1, 0, 256, 24, map).Data(raws + Bytes{0x00, 9}),
         After::kWriteOn, false},
        {"UncompressedWrittenOn", Tga(1, 8, 300, 300).Map(1, 0, 256, 24, map).Data(Ramp(300 * 300)),
         After::kWriteOn, false},
        {"RefusedWrittenOn", Tga(9, 8, 512, 512).Map(1, 0, 256, 24, map).Data(raws + Bytes{0x81, 9}),
         After::kWriteOn, true},
    };
    // clang-format on
}

class HeldPipeTest : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldPipeTest, ReturnsWithoutWaitingForTheWriter) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no FIFO";
#else
    const HeldCase& c = GetParam();
    const Bytes bytes = c.file.File();
    Fifo fifo(bytes, c.after);
    fifo.Feed();
    const auto start = std::chrono::steady_clock::now();
    if (c.refused) {
        int32_t width, height;
        EXPECT_CHILD_EXIT(g_tga.Load(fifo.c_str(), &width, &height), 1, "TGA " + fifo.Path() + " : Wrong format\n");
    } else {
        const Loaded loaded = LoadPath(fifo.Path());
        const Loaded expected = LoadBytes(bytes);
        EXPECT_EQ(loaded.width, expected.width);
        EXPECT_EQ(loaded.height, expected.height);
        EXPECT_EQ(loaded.pixels, expected.pixels);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 1.0) << "the load waited for the writer";
#endif
}

INSTANTIATE_TEST_SUITE_P(CTGA, HeldPipeTest, testing::ValuesIn(HeldCases()), testsupport::CaseName());

// ---------------------------------------------------------------------------
// Input that reports a size of 0 though it holds the image: a file under
// /proc. The environment of a child that only waits is such a file, and its
// content is ours to choose: the strings back to back, each ended by a NUL.

#if defined(__linux__)
class SizelessFile {
public:
    // The bytes, then one NUL, which the reader never reaches.
    explicit SizelessFile(const Bytes& bytes) {
        std::vector<std::string> strings(1);
        for (uint8_t b : bytes) {
            if (b) {
                strings.back().push_back(char(b));
            } else {
                strings.emplace_back();
            }
        }
        std::vector<char*> environment;
        for (std::string& s : strings) environment.push_back(&s[0]);
        environment.push_back(nullptr);
        char sleep[] = "sleep";
        char seconds[] = "60";
        char* argv[] = {sleep, seconds, nullptr};
        child = fork();
        if (child == 0) {
            execve("/bin/sleep", argv, environment.data());
            std::_Exit(127);
        }
        path = "/proc/" + std::to_string(child) + "/environ";
        // Until the child has made its exec, the file shows our environment.
        Bytes expected = bytes;
        expected.push_back(0);
        for (int tries = 0; tries < 1000 && !ready; ++tries) {
            ready = testsupport::ReadBytes(path) == expected;
            if (!ready) usleep(10000);
        }
    }
    ~SizelessFile() {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    SizelessFile(const SizelessFile&) = delete;
    SizelessFile& operator=(const SizelessFile&) = delete;

    bool ready = false;
    std::string path;

private:
    pid_t child = -1;
};
#endif

// Loads `bytes` from a regular file, a FIFO and a file of size 0 (where the
// system has them) and expects the same image from each.
void ExpectFromEverySource(const Bytes& bytes, const Loaded& expected) {
    const Loaded fromFile = LoadBytes(bytes);
    EXPECT_EQ(fromFile.width, expected.width);
    EXPECT_EQ(fromFile.height, expected.height);
    EXPECT_EQ(fromFile.pixels, expected.pixels) << "from a file";
#if !defined(_WIN32)
    Fifo fifo(bytes);
    fifo.Feed();
    const Loaded fromPipe = LoadPath(fifo.Path());
    EXPECT_EQ(fromPipe.width, expected.width);
    EXPECT_EQ(fromPipe.height, expected.height);
    EXPECT_EQ(fromPipe.pixels, expected.pixels) << "from a FIFO";
#endif
#if defined(__linux__)
    SizelessFile sizeless(bytes);
    ASSERT_TRUE(sizeless.ready) << "the child's environment never showed the image";
    struct stat status;
    ASSERT_EQ(stat(sizeless.path.c_str(), &status), 0);
    ASSERT_EQ(status.st_size, 0);
    const Loaded fromSizeless = LoadPath(sizeless.path);
    EXPECT_EQ(fromSizeless.width, expected.width);
    EXPECT_EQ(fromSizeless.height, expected.height);
    EXPECT_EQ(fromSizeless.pixels, expected.pixels) << "from " << sizeless.path;
#endif
}

// ---------------------------------------------------------------------------
// Packets across the reader's chunk ends. Run-length data arrives in reads
// that end 64 KiB into the image data and then double (128 KiB, 256 KiB, ...),
// from a file and from a pipe alike; each packet kind is put across the
// first two ends at every byte of its own, and images end exactly at them.
// Colour-mapped, so that a pipe can carry them.

// The 256 entries of the map: distinct colours, distinct alpha.
uint32_t MapEntry(int k) {
    return uint32_t(k) << 16 | uint32_t(255 - k) << 8 | uint32_t(k * 7 & 0xFF) | uint32_t(k) << 24;
}

// Packets of map indices, and the indices they stand for in stored order.
struct PacketWriter {
    int bytesPerPixel;
    Bytes data;
    std::vector<uint8_t> indices;

    void Pixel(uint8_t index) {
        data.push_back(index);
        data.insert(data.end(), size_t(bytesPerPixel - 1), 0);
    }
    uint8_t Next() const { return uint8_t(indices.size() * 37 + data.size()); }
    void Raw(int n) {
        data.push_back(uint8_t(n - 1));
        for (int k = 0; k < n; ++k) {
            const uint8_t index = Next();
            Pixel(index);
            indices.push_back(index);
        }
    }
    void Run(int n) {
        data.push_back(uint8_t(0x80 | (n - 1)));
        const uint8_t index = Next();
        Pixel(index);
        indices.insert(indices.end(), size_t(n), index);
    }
    // Raw packets of exactly `length` bytes (at least one packet's worth),
    // after which the pixel count is a multiple of `multiple`.
    void Fill(size_t length, size_t multiple) {
        const size_t bpp = size_t(bytesPerPixel);
        // k packets of 1 + n bytes per pixel hold (length - k) / bpp pixels.
        size_t k = 1;
        while ((length - k) % bpp != 0 || (indices.size() + (length - k) / bpp) % multiple != 0 ||
               (length - k) / bpp > 128 * k) {
            ++k;
        }
        const size_t pixels = (length - k) / bpp;
        ASSERT_GE(pixels, k) << "too short to fill";
        for (size_t i = 0; i < k; ++i) Raw(int(pixels / k + (i < pixels % k ? 1 : 0)));
    }
    // Raw packets up to a pixel count that is a multiple of `multiple`.
    void Complete(size_t multiple) {
        for (size_t n; (n = (multiple - indices.size() % multiple) % multiple) > 0;) Raw(int(std::min<size_t>(n, 128)));
    }
};

constexpr uint16_t kStraddleWidth = 250;

struct StraddleCase {
    std::string name;
    Bytes file;
    Pixels pixels;  // top row first
};

// A packet (a raw one of two pixels, or a run of three) that starts
// `before` bytes ahead of the chunk end `boundary`, in an image of `depth`
// bits; `before` 0 stands for an image whose data ends at the boundary.
StraddleCase Straddle(uint8_t depth, size_t boundary, bool run, size_t before) {
    PacketWriter w{depth / 8, {}, {}};
    if (before == 0) {
        w.Fill(boundary, kStraddleWidth);
    } else {
        w.Fill(boundary - before, 1);
        run ? w.Run(3) : w.Raw(2);
        w.Fill(1000, 1);
        w.Complete(kStraddleWidth);
    }
    Pixels map, pixels;
    for (int k = 0; k < 256; ++k) map.push_back(MapEntry(k));
    for (uint8_t index : w.indices) pixels.push_back(MapEntry(index));
    const uint16_t height = uint16_t(w.indices.size() / kStraddleWidth);
    const std::string name =
        "Depth" + std::to_string(depth) + "_At" + std::to_string(boundary >> 10) + "KiB_" +
        (before == 0 ? std::string("DataEndsThere")
                     : (run ? "Run" : "Raw") + std::string("From") + std::to_string(before) + "Before");
    return {name, Tga(9, depth, kStraddleWidth, height).Map(1, 0, 256, 32, Bgra(map)).Data(w.data).File(), pixels};
}

std::vector<StraddleCase> StraddleCases() {
    std::vector<StraddleCase> cases;
    for (uint8_t depth : {8, 24, 32}) {
        const size_t bpp = depth / 8;
        for (size_t boundary : {size_t(64) << 10, size_t(128) << 10}) {
            cases.push_back(Straddle(depth, boundary, false, 0));
            // From the header alone before the end to the whole packet.
            for (size_t before = 1; before <= 1 + 2 * bpp; ++before) {
                cases.push_back(Straddle(depth, boundary, false, before));
            }
            for (size_t before = 1; before <= 1 + bpp; ++before) {
                cases.push_back(Straddle(depth, boundary, true, before));
            }
        }
    }
    return cases;
}

class StraddleTest : public testing::TestWithParam<StraddleCase> {};

TEST_P(StraddleTest, LoadsFromEverySource) {
    const StraddleCase& c = GetParam();
    ExpectFromEverySource(c.file, {kStraddleWidth, int32_t(c.pixels.size() / kStraddleWidth), c.pixels});
}

INSTANTIATE_TEST_SUITE_P(CTGA, StraddleTest, testing::ValuesIn(StraddleCases()), testsupport::CaseName());

// Whole images larger than the first chunk through a file of size 0: read
// as they come, like a pipe, though the system calls it a regular file.
TEST(CTGASizeless, LoadsAsFromAFile) {
#if !defined(__linux__)
    GTEST_SKIP() << "no file of size 0 that holds data here";
#else
    const Pixels ramp = [] {
        Pixels out;
        for (uint32_t k = 0; k < 300 * 100; ++k) out.push_back(k * 0x01020305u | 0x01000000u);
        return out;
    }();
    Bytes runs;  // runs of 1 to 12 pixels
    Pixels runsDecoded;
    for (uint32_t k = 0; runsDecoded.size() < 300 * 100; ++k) {
        const size_t n = std::min<size_t>(1 + k % 12, 300 * 100 - runsDecoded.size());
        runs = runs + Bytes{uint8_t(0x80 | (n - 1))} + Bgra({ramp[k]});
        runsDecoded.insert(runsDecoded.end(), n, ramp[k]);
    }
    const struct {
        const char* name;
        Bytes file;
        Pixels pixels;
    } cases[] = {
        {"uncompressed", Tga(2, 32, 300, 100).Data(Bgra(ramp)).File(), ramp},
        {"run-length", Tga(10, 32, 300, 100).Data(runs).File(), runsDecoded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SizelessFile sizeless(c.file);
        ASSERT_TRUE(sizeless.ready);
        const Loaded loaded = LoadPath(sizeless.path);
        EXPECT_EQ(loaded.width, 300);
        EXPECT_EQ(loaded.height, 100);
        EXPECT_EQ(loaded.pixels, c.pixels);
    }
#endif
}

// Files that do hold the data of an 8192 x 8192 grey image, whose 256 MB
// result cannot be had under the cap: raw bytes (a sparse file, so they cost
// no disk) and runs of 128.
TEST(CTGANotEnoughMemory, RefusesWithItsLine) {
#if defined(EARTH_ASAN)
    GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";
#elif defined(_WIN32)
    GTEST_SKIP() << "the address space cannot be capped on Windows";
#endif
    Bytes runs(8192u * 8192u / 128 * 2);
    for (size_t n = 0; n < runs.size(); n += 2) runs[n] = 0xFF, runs[n + 1] = uint8_t(n);
    const struct {
        Tga file;
        uintmax_t sparseBytes;
    } cases[] = {{Tga(3, 8, 8192, 8192), 8192u * 8192u}, {Tga(11, 8, 8192, 8192).Data(runs), 0}};
    for (const auto& c : cases) {
        TempFile file(c.file.File(), "big.tga");
        if (c.sparseBytes) std::filesystem::resize_file(file.Path(), 18 + c.sparseBytes);
        int32_t width, height;
        EXPECT_CHILD_EXIT((LimitMemory(), g_tga.Load(file.c_str(), &width, &height)), 1,
                          "TGA " + file.Path() + " : Not enough memory\n");
    }
}

// ---------------------------------------------------------------------------
// Address space, what a 32-bit build runs out of first: caps on top of what
// the process holds already, and the bytes read under them.

#if defined(EARTH_MEMORY_CAP) && defined(__linux__)
// Caps the address space at what the process has now and `more` bytes.
void CapAddressSpaceAt(size_t more) {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    testsupport::CapMemory(pages * size_t(sysconf(_SC_PAGESIZE)) + more);
}

// Bytes this process has read so far, from any input.
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value && key != "rchar:") {
    }
    return value;
}

// Loads `path` and prints the size it gives, "<width> x <height>".
void LoadBytesAt(const std::string& path) {
    int32_t width = -1, height = -1;
    CColor* pixels = g_tga.Load(path.c_str(), &width, &height);
    delete[] pixels;
    printf("%d x %d\n", int(width), int(height));
}

uint64_t g_readBefore = 0;

// Makes the child exit with status 5 instead when, as it exits, it has read
// more than 1 MiB.
void ExpectLittleReadAtExit() {
    g_readBefore = BytesRead();
    std::atexit([] {
        if (BytesRead() - g_readBefore > (1u << 20)) std::_Exit(5);
    });
}
#endif

// Bytes after the image data change nothing, in memory either: run-length
// data comes in chunks that follow what has come, never in one sized by
// the file. 4096 x 4096 pixels in runs of 128 (640 KiB), then 256 MiB more
// (a sparse file), load within three times their data, 1 MiB and the
// result, and a little room for the allocator and the stream.
TEST(CTGAAddressSpace, BytesAfterTheDataTakeNone) {
#if !defined(EARTH_MEMORY_CAP) || !defined(__linux__)
    GTEST_SKIP() << "the address space is not capped here";
#else
    const size_t runs = 4096 * 4096 / 128;
    const Bytes bytes = Tga(10, 32, 4096, 4096).Descriptor(8).Data(Repeat({0xFF, 1, 2, 3, 4}, int(runs))).File();
    TempFile file(bytes, "tail.tga");
    std::filesystem::resize_file(file.Path(), bytes.size() + (size_t(256) << 20));
    const size_t held = runs * 5;
    const size_t result = size_t(4096) * 4096 * 4;
    EXPECT_CHILD_EXIT((CapAddressSpaceAt(3 * held + (1u << 20) + result + (4u << 20)), LoadBytesAt(file.Path())),
                      testsupport::kReturned, "4096 x 4096\n");
#endif
}

// Uncompressed data that a regular file holds gets its memory before any
// of it is read: with room for the data but not for the result too, the
// load of 4 GiB (a sparse file) ends with "Not enough memory" at once.
TEST(CTGANotEnoughMemory, RefusesBeforeReadingWhatTheFileHolds) {
#if !defined(EARTH_MEMORY_CAP) || !defined(__linux__)
    GTEST_SKIP() << "the address space is not capped here";
#else
    const uint64_t dataBytes = uint64_t(32768) * 32769 * 4;
    TempFile file(Tga(2, 32, 32768, 32769).Descriptor(8).File(), "sparse.tga");
    std::filesystem::resize_file(file.Path(), 18 + dataBytes);
    int32_t width, height;
    EXPECT_CHILD_EXIT((CapAddressSpaceAt(size_t(dataBytes) + (size_t(512) << 20)), ExpectLittleReadAtExit(),
                       g_tga.Load(file.c_str(), &width, &height)),
                      1, "TGA " + file.Path() + " : Not enough memory\n");
#endif
}

// ---------------------------------------------------------------------------
// Peak memory of a refused load: at most three times the image data that the
// input holds (up to the fault), plus 1 MiB, however large the image it
// announces. Resident memory is what counts; AddressSanitizer adds its own.

#if defined(EARTH_MEMORY_CAP) && defined(__linux__)
long PeakKiB() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long g_baseKiB = 0;
long g_allowedKiB = 0;

// Makes the child exit with status 4 instead when, as it exits, its peak
// has grown by more than three times `held` bytes and 1 MiB.
void ExpectPeakAtExit(size_t held) {
    g_baseKiB = PeakKiB();
    g_allowedKiB = long((3 * held + (size_t(1) << 20)) >> 10);
    std::atexit([] {
        if (PeakKiB() - g_baseKiB > g_allowedKiB) std::_Exit(4);
    });
}
#endif

struct PeakCase {
    const char* name;
    Tga (*make)();  // made in the test alone: some are megabytes
    size_t held;    // image data bytes up to the fault
    bool fromPipe;
    Line line;
};

// 16384 x 16384 colour-mapped: runs of 128 over half of it take 2 MiB.
constexpr size_t kHalf = 16384 * 16384 / 2 / 128 * 2;
Tga HalfMapped() { return Tga(9, 8, 16384, 16384).Map(1, 0, 1, 24, {1, 2, 3}).Data(Repeat({0xFF, 0}, kHalf / 2)); }
// 4096 x 4096 in 32-bit runs of 128 but for a raw packet of 127 at the end.
constexpr size_t kNearlyAll = (4096 * 4096 / 128 - 1) * 5 + 1 + 127 * 4;

// clang-format off
const PeakCase kPeakCases[] = {
    {"HalfCoveredFromAPipe", HalfMapped, kHalf, true, kReadError},
    // Raw packets of one pixel carry the file past the size check.
    {"HalfCoveredPaddedFile", [] { return HalfMapped().Tail(Bytes(kHalf + 16)); }, 2 * kHalf + 16, false,
     kReadError},
    {"AllButOnePixelFile",
     [] {
         return Tga(10, 32, 4096, 4096)
             .Data(Repeat({0xFF, 1, 2, 3, 4}, 4096 * 4096 / 128 - 1) + Bytes{0x7E} + Bytes(127 * 4, 5));
     },
     kNearlyAll, false, kReadError},
    // Nothing past the faulty packet counts, however much follows it.
    {"PastTheEndThenNoise", [] { return Tga(11, 8, 1, 1).Data({0x81, 0}).Tail(Ramp(8 << 20)); }, 1, false,
     kWrongFormat},
    {"UncompressedFromAPipe", [] { return Tga(1, 8, 16384, 16384).Map(1, 0, 1, 24, {1, 2, 3}).Data(Ramp(1000)); },
     1000, true, kReadError},
};
// clang-format on

class PeakTest : public testing::TestWithParam<PeakCase> {};

TEST_P(PeakTest, FollowsTheDataThatArrives) {
#if !defined(EARTH_MEMORY_CAP) || !defined(__linux__)
    GTEST_SKIP() << "resident memory is not measured here";
#else
    const PeakCase& c = GetParam();
    const Bytes bytes = c.make().File();
    int32_t width, height;
    if (c.fromPipe) {
        Fifo fifo(bytes);
        const std::string line = (c.line == kWrongFormat ? "TGA " + fifo.Path() + " : Wrong format"
                                                         : fifo.Path() + " : Error while reading file") +
                                 "\n";
        EXPECT_CHILD_EXIT((ExpectPeakAtExit(c.held), fifo.Feed(), g_tga.Load(fifo.c_str(), &width, &height)), 1, line);
    } else {
        TempFile file(bytes, "peak.tga");
        const std::string line = (c.line == kWrongFormat ? "TGA " + file.Path() + " : Wrong format"
                                                         : file.Path() + " : Error while reading file") +
                                 "\n";
        EXPECT_CHILD_EXIT((ExpectPeakAtExit(c.held), g_tga.Load(file.c_str(), &width, &height)), 1, line);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(CTGA, PeakTest, testing::ValuesIn(kPeakCases), testsupport::CaseName());

}  // namespace
