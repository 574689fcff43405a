#include "files/TGADecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TgaFixture.h"
#include "support/CaseName.h"

namespace {

using namespace tgafixture;
using testsupport::operator<<;  // cases print as their names

// The image of `file`'s parts decoded in memory, every pixel opaque black
// before, as the reader's array comes.
Pixels Decoded(const Parts& parts, TGAFit* fit) {
    const size_t count = size_t(parts.header.width) * parts.header.height;
    std::vector<CColor> pixels(count);
    *fit = TGADecodeImage(&parts.header, parts.map.data(), parts.data.data(), parts.data.size(), pixels.data());
    Pixels out;
    for (const CColor& c : pixels) out.push_back(c.Value());
    return out;
}

Pixels Decoded(const Tga& file) {
    TGAFit fit;
    const Pixels pixels = Decoded(Split(file), &fit);
    EXPECT_EQ(fit, TGAFit::kWhole);
    return pixels;
}

// ---------------------------------------------------------------------------
// The decoding tables (TgaFixture.h), in memory.

class DecodeOrientationTest : public testing::TestWithParam<ImageCase> {};

TEST_P(DecodeOrientationTest, PlacesEveryStoredPixel) { EXPECT_EQ(Decoded(GetParam().file), GetParam().pixels); }

INSTANTIATE_TEST_SUITE_P(TGADecode, DecodeOrientationTest, testing::ValuesIn(OrientationCases()),
                         testsupport::CaseName());

class DecodeLongRowsTest : public testing::TestWithParam<ImageCase> {};

TEST_P(DecodeLongRowsTest, PlacesEveryStoredPixel) { EXPECT_EQ(Decoded(GetParam().file), GetParam().pixels); }

INSTANTIATE_TEST_SUITE_P(TGADecode, DecodeLongRowsTest, testing::ValuesIn(ImageCases()), testsupport::CaseName());

class DecodeWideRowsTest : public testing::TestWithParam<ImageCase> {};

TEST_P(DecodeWideRowsTest, PlacesEveryStoredPixel) { EXPECT_EQ(Decoded(GetParam().file), GetParam().pixels); }

INSTANTIATE_TEST_SUITE_P(TGADecode, DecodeWideRowsTest, testing::ValuesIn(WideRowsCases()), testsupport::CaseName());

class DecodeRulesTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRulesTest, GivesThePixels) { EXPECT_EQ(Decoded(GetParam().file), GetParam().pixels); }

INSTANTIATE_TEST_SUITE_P(TGADecode, DecodeRulesTest, testing::ValuesIn(DecodeCases()), testsupport::CaseName());

// ---------------------------------------------------------------------------
// Run-length data cut at a packet's end decodes piece after piece, each
// from the pixel where its first packet starts: every table's run-length
// image, cut at every packet end (every 7th in the long rows).

// Where each packet of `parts` starts, and the stored pixel it starts at.
std::vector<std::pair<size_t, uint64_t>> PacketStarts(const Parts& parts) {
    std::vector<std::pair<size_t, uint64_t>> starts;
    const size_t bytes = size_t(TGABytesPerPixel(&parts.header));
    const uint64_t total = uint64_t(parts.header.width) * parts.header.height;
    size_t at = 0;
    for (uint64_t pixel = 0; pixel < total;) {
        starts.push_back({at, pixel});
        const uint8_t h = parts.data.at(at);
        const size_t count = size_t(h & 0x7F) + 1;
        at += 1 + ((h & 0x80) ? bytes : count * bytes);
        pixel += count;
    }
    starts.push_back({at, total});
    return starts;
}

struct CutCase {
    std::string name;
    Tga file;
    Pixels pixels;
    size_t every;  // the packet ends tried: every one, or fewer
};

// Every packet end of an image of a few packets; of one of many, some 64
// spread over them, with a stride that is odd, so that they fall at every
// place within a piece of 16 packets of 128 pixels (each cut decodes the
// whole image again).
size_t CutStride(const Tga& file) { return PacketStarts(Split(file)).size() / 64 | 1; }

std::vector<CutCase> CutCases() {
    std::vector<CutCase> cases;
    for (const DecodeCase& c : DecodeCases()) {
        if (c.file.imageType & 0x08) cases.push_back({c.name, c.file, c.pixels, CutStride(c.file)});
    }
    for (const auto& f : Formats()) {
        if (f.file.imageType & 0x08) cases.push_back({f.name, f.file, f.decoded, 1});
    }
    for (const ImageCase& c : ImageCases()) cases.push_back({c.name, c.file, c.pixels, 7});
    return cases;
}

class DecodeCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(DecodeCutTest, GivesThePixelsPieceByPiece) {
    const CutCase& c = GetParam();
    const Parts parts = Split(c.file);
    const auto starts = PacketStarts(parts);
    for (size_t k = 1; k + 1 < starts.size(); k += c.every) {
        SCOPED_TRACE("cut before packet " + std::to_string(k));
        // Each piece in an array of its own, so that a read past it is
        // one past an allocation.
        const Bytes before(parts.data.begin(), parts.data.begin() + long(starts[k].first));
        const Bytes after(parts.data.begin() + long(starts[k].first), parts.data.end());
        std::vector<CColor> pixels(c.pixels.size());
        EXPECT_EQ(TGADecodePackets(&parts.header, parts.map.data(), before.data(), before.size(), 0, pixels.data()),
                  TGAFit::kShort);
        EXPECT_EQ(TGADecodePackets(&parts.header, parts.map.data(), after.data(), after.size(), starts[k].second,
                                   pixels.data()),
                  TGAFit::kWhole);
        Pixels out;
        for (const CColor& p : pixels) out.push_back(p.Value());
        ASSERT_EQ(out, c.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(TGADecode, DecodeCutTest, testing::ValuesIn(CutCases()), testsupport::CaseName());

// ---------------------------------------------------------------------------
// Data that does not cover its image, and what the decoder says of it.

struct FitCase {
    const char* name;
    Tga file;
    TGAFit fit;
};

std::vector<FitCase> FitCases() {
    const Bytes pixel = Bgra({kSix[0]});
    return {
        {"UncompressedOneByteShort", Tga(2, 32, 2, 2).Data(Repeat({1}, 15)), TGAFit::kShort},
        {"UncompressedWhole", Tga(2, 32, 2, 2).Data(Repeat({1}, 16)), TGAFit::kWhole},
        {"TrueColor8OneByteShort", Tga(2, 8, 4, 1).Data({1, 2, 3}), TGAFit::kShort},
        {"NoPackets", Tga(10, 32, 2, 2), TGAFit::kShort},
        {"PacketsEndAtAPacketEnd", Tga(10, 32, 3, 1).Data(Bytes{0x81} + pixel), TGAFit::kShort},
        {"RawPacketCut", Tga(10, 32, 4, 1).Data(Bytes{0x03} + Repeat({9}, 15)), TGAFit::kShort},
        {"RunPixelCut", Tga(10, 32, 4, 1).Data({0x83, 1, 2, 3}), TGAFit::kShort},
        {"RunOfOneCut", Tga(10, 24, 2, 1).Data({0x80, 1, 2, 3, 0x80, 1, 2}), TGAFit::kShort},
        {"RawOfOneCut", Tga(10, 24, 2, 1).Data({0x00, 1, 2, 3, 0x00, 1, 2}), TGAFit::kShort},
        // The header alone shows a packet past the last pixel, before its bytes.
        {"RunPastTheEnd", Tga(11, 8, 2, 2).Data({0x84}), TGAFit::kOverrun},
        {"RawPastTheEnd", Tga(11, 8, 3, 1).Data({0x03, 1, 2, 3, 4}), TGAFit::kOverrun},
        {"SecondPacketPastTheEnd", Tga(11, 8, 3, 1).Data({0x81, 5, 0x81, 6}), TGAFit::kOverrun},
        {"RleTrueColor8PastTheEnd", Tga(10, 8, 3, 1).Data({0x81, 1, 0x81, 1}), TGAFit::kOverrun},
        {"RleTrueColor8Cut", Tga(10, 8, 3, 1).Data({0x81, 1, 0x00}), TGAFit::kShort},
        // Past the pieces of 2048 pixels the decoder works in.
        {"PastTheEndInASecondPiece", Tga(11, 8, 2100, 1).Data(Repeat({0xFF, 7}, 16) + Bytes{0xB4, 7}),
         TGAFit::kOverrun},
        {"CutInASecondPiece", Tga(11, 8, 2100, 1).Data(Repeat({0xFF, 7}, 16) + Bytes{0x30, 7}), TGAFit::kShort},
    };
}

class DecodeFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(DecodeFitTest, SaysWhyItCannot) {
    TGAFit fit;
    Decoded(Split(GetParam().file), &fit);
    EXPECT_EQ(fit, GetParam().fit);
}

INSTANTIATE_TEST_SUITE_P(TGADecode, DecodeFitTest, testing::ValuesIn(FitCases()), testsupport::CaseName());

// ---------------------------------------------------------------------------
// The walk over packet headers as bytes arrive, and the fewest bytes the
// image can still need, which is all the reader asks its input for.

struct WalkCase {
    const char* name;
    Tga file;
    size_t length;  // bytes that have come
    TGAFit fit;
    uint64_t left;    // pixels no whole packet covers
    size_t next;      // where the packet not whole yet starts
    uint64_t toCome;  // the fewest bytes that can complete the image
};

std::vector<WalkCase> WalkCases() {
    const Bytes raw3 = {0x02, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};  // 32-bit, 13 bytes
    const Tga grey300 = Tga(11, 8, 300, 1).Data({0xFF, 1, 0x02, 1, 2, 3, 0xFF, 4, 0xA8, 5});
    // clang-format off
    return {
        {"NothingYet", Tga(10, 32, 1, 1).Data({0x80, 1, 2, 3, 4}), 0, TGAFit::kShort, 1, 0, 5},
        // 300 pixels: three runs of at most 128 pixels, 2 bytes each.
        {"NothingYetOf300", grey300, 0, TGAFit::kShort, 300, 0, 6},
        {"RunHeaderIn", Tga(10, 32, 1, 1).Data({0x80, 1, 2, 3, 4}), 1, TGAFit::kShort, 1, 0, 4},
        {"RunWhole", Tga(10, 32, 1, 1).Data({0x80, 1, 2, 3, 4}), 5, TGAFit::kWhole, 0, 5, 0},
        {"RawOfThreeHalfIn", Tga(10, 32, 3, 1).Data(raw3), 6, TGAFit::kShort, 3, 0, 7},
        {"RawOfThreeThenMore", Tga(10, 32, 4, 1).Data(raw3 + Bytes{0x80, 7, 7, 7, 7}), 13, TGAFit::kShort, 1, 13,
         5},
        // A run of 128 whole and a raw packet begun: the rest of it, then the
        // remaining 169 pixels in two runs.
        {"RunThenRawBegun", grey300, 4, TGAFit::kShort, 172, 2, 2 + 4},
        {"AllOf300", grey300, 10, TGAFit::kWhole, 0, 10, 0},
        // Bytes after the packets that cover the image are not walked.
        {"BytesAfterTheImage", Tga(10, 32, 1, 1).Data({0x80, 1, 2, 3, 4, 0xFF, 0xFF}), 7, TGAFit::kWhole, 0, 5, 0},
        {"PastTheLastPixelByItsHeader", Tga(11, 8, 2, 1).Data({0x82}), 1, TGAFit::kOverrun, 2, 0, 0},
        {"SecondPacketPastTheLastPixel", Tga(11, 8, 2, 1).Data({0x80, 5, 0x81}), 3, TGAFit::kOverrun, 1, 2, 0},
        // With bytes for any packet in hand and 128 pixels or more to cover.
        {"PastTheLastPixelAmongManyBytes", Tga(11, 8, 200, 1).Data(Bytes{0xE3, 1, 0xFF, 2} + Bytes(200, 0)), 204,
         TGAFit::kOverrun, 100, 2, 0},
        {"AllOf128AmongManyBytes", Tga(11, 8, 128, 1).Data(Bytes{0xFF, 1} + Bytes(200, 0xFF)), 202, TGAFit::kWhole, 0,
         2, 0},
    };
    // clang-format on
}

class WalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, FollowsTheHeaders) {
    const WalkCase& c = GetParam();
    const Parts parts = Split(c.file);
    TGAPacketWalk walk = TGAStartWalk(&parts.header);
    EXPECT_EQ(TGAWalkPackets(&parts.header, parts.data.data(), c.length, &walk), c.fit);
    EXPECT_EQ(walk.left, c.left);
    EXPECT_EQ(walk.next, c.next);
    if (c.fit != TGAFit::kOverrun) {
        EXPECT_EQ(TGALeastBytesToCome(&parts.header, parts.data.data(), c.length, walk), c.toCome);
    }
}

INSTANTIATE_TEST_SUITE_P(TGADecode, WalkTest, testing::ValuesIn(WalkCases()), testsupport::CaseName());

// The walk fed every table's run-length image one byte after another: it
// stays short until the packets cover the image, on the byte they do, and
// never asks for more than the image still takes; a second walk that
// carries on from the first finds the same.
TEST(TGADecodeWalk, AsksForNoMoreThanTheImageTakes) {
    for (const CutCase& c : CutCases()) {
        if (c.every != 1) continue;
        SCOPED_TRACE(c.name);
        const Parts parts = Split(c.file);
        const size_t end = PacketStarts(parts).back().first;
        TGAPacketWalk walk = TGAStartWalk(&parts.header);
        for (size_t length = 0; length <= end; ++length) {
            const TGAFit fit = TGAWalkPackets(&parts.header, parts.data.data(), length, &walk);
            ASSERT_EQ(fit, length == end ? TGAFit::kWhole : TGAFit::kShort) << length << " bytes";
            const uint64_t toCome = TGALeastBytesToCome(&parts.header, parts.data.data(), length, walk);
            ASSERT_LE(toCome, end - length) << length << " bytes";
            ASSERT_EQ(toCome == 0, length == end) << length << " bytes";
        }
        EXPECT_EQ(walk.next, end);
    }
}

// ---------------------------------------------------------------------------
// 16-bit values, as pixels and as colour map entries.

TEST(TGAColor16, ShiftsEachChannelToTheTopOfItsByte) {
    const struct {
        uint16_t value;
        uint32_t word;
    } cases[] = {
        {0x7FFF, 0xFFF8F8F8}, {0x8000, 0xFF000000}, {0x7C00, 0xFFF80000},
        {0x03E0, 0xFF00F800}, {0x001F, 0xFF0000F8}, {0x8421, 0xFF080808},
    };
    for (const auto& c : cases) EXPECT_EQ(TGAColor16(c.value).Value(), c.word) << std::hex << c.value;
}

}  // namespace
