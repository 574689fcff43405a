#pragma once
// TGA images for the reader's tests, as tables of cases that run both in
// memory, on the decoder, and from files, through CTGA::Load: a file
// assembled field by field, and the pixels its image decodes to.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/CColor.h"
#include "files/TGADecode.h"
#include "support/CaseName.h"

namespace tgafixture {

using testsupport::operator<<;  // cases print as their names

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Repeat(const Bytes& unit, int times) {
    Bytes out;
    out.reserve(unit.size() * size_t(times));
    for (int n = 0; n < times; ++n) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// A TGA file assembled field by field: header, image ID, colour map, data,
// and whatever trails it.
struct Tga {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType;
    uint16_t colorMapOrigin = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth;
    uint8_t descriptor = 0x20;  // top row first, left to right
    Bytes id, colorMap, data, tail;

    Tga(uint8_t type, uint8_t depth, uint16_t w, uint16_t h)
        : imageType(type), width(w), height(h), pixelDepth(depth) {}
    Tga& Descriptor(uint8_t d) { return descriptor = d, *this; }
    Tga& Id(const Bytes& bytes) { return idLength = uint8_t(bytes.size()), id = bytes, *this; }
    Tga& Map(uint8_t type, uint16_t origin, uint16_t length, uint8_t entrySize, const Bytes& entries) {
        colorMapType = type, colorMapOrigin = origin, colorMapLength = length, colorMapEntrySize = entrySize;
        colorMap = entries;
        return *this;
    }
    Tga& Data(const Bytes& bytes) { return data = bytes, *this; }
    Tga& Tail(const Bytes& bytes) { return tail = bytes, *this; }

    Bytes Header() const {
        // The origins hold noise: the reader must ignore them.
        // clang-format off
        return {idLength, colorMapType, imageType, uint8_t(colorMapOrigin), uint8_t(colorMapOrigin >> 8),
                uint8_t(colorMapLength), uint8_t(colorMapLength >> 8), colorMapEntrySize, 0x34, 0x12, 0xCD, 0xAB,
                uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), pixelDepth,
                descriptor};
        // clang-format on
    }
    Bytes File() const { return Header() + id + colorMap + data + tail; }
};

// Stored forms of 0xAARRGGBB pixel values.
inline Bytes Bgra(const Pixels& values) {
    Bytes out;
    for (uint32_t v : values) out = out + Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return out;
}

inline Bytes Bgr(const Pixels& values) {
    Bytes out;
    for (uint32_t v : values) out = out + Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    return out;
}

inline Bytes Le16(const std::vector<uint16_t>& values) {
    Bytes out;
    for (uint16_t v : values) out = out + Bytes{uint8_t(v), uint8_t(v >> 8)};
    return out;
}

inline Pixels Opaque(Pixels values) {
    for (uint32_t& v : values) v |= 0xFF000000u;
    return values;
}

// Six distinct pixels with distinct alpha, the stored order of a 3 x 2 image.
const Pixels kSix = {0x80102030, 0x81405060, 0x82708090, 0x83A0B0C0, 0x84D0E0F0, 0x85010203};

// A named file and the pixels it must decode to, top row first.
struct ImageCase {
    std::string name;
    Tga file;
    Pixels pixels;
};

// ---------------------------------------------------------------------------
// Orientation: every pixel format, each of the four descriptor layouts.

// A 3 x 2 image of six distinct stored pixels in one pixel format.
struct Format {
    const char* name;
    Tga file;        // header, colour map and data for the stored order
    Pixels decoded;  // the six stored pixels as decoded
};

inline std::vector<Format> Formats() {
    const Bytes greys = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const Pixels greysDecoded = {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444, 0xFF555555, 0xFF666666};
    // Six map entries of 24 bits, stored pixels index them backwards.
    const Bytes map = Bgr(kSix);
    const Pixels mapDecoded = Opaque({kSix[5], kSix[4], kSix[3], kSix[2], kSix[1], kSix[0]});
    // clang-format off
    return {
        {"TrueColor32", Tga(2, 32, 3, 2).Data(Bgra(kSix)), kSix},
        {"TrueColor24", Tga(2, 24, 3, 2).Data(Bgr(kSix)), Opaque(kSix)},
        {"TrueColor16", Tga(2, 16, 3, 2).Data(Le16({0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x8421, 0x8000})),
         {0xFFF80000, 0xFF00F800, 0xFF0000F8, 0xFFF8F8F8, 0xFF080808, 0xFF000000}},
        {"Grey8", Tga(3, 8, 3, 2).Data(greys), greysDecoded},
        {"ColorMapped8", Tga(1, 8, 3, 2).Map(1, 0, 6, 24, map).Data({5, 4, 3, 2, 1, 0}), mapDecoded},
        // Run-length: a raw packet of two, then one of four across the row end.
        {"Rle32", Tga(10, 32, 3, 2).Data(Bytes{0x01} + Bgra({kSix[0], kSix[1]}) + Bytes{0x03} +
                                         Bgra({kSix[2], kSix[3], kSix[4], kSix[5]})),
         kSix},
        {"Rle24", Tga(10, 24, 3, 2).Data(Bytes{0x01} + Bgr({kSix[0], kSix[1]}) + Bytes{0x03} +
                                         Bgr({kSix[2], kSix[3], kSix[4], kSix[5]})),
         Opaque(kSix)},
        {"RleGrey8", Tga(11, 8, 3, 2).Data({0x01, 0x11, 0x22, 0x03, 0x33, 0x44, 0x55, 0x66}), greysDecoded},
        {"RleColorMapped8", Tga(9, 8, 3, 2).Map(1, 0, 6, 24, map).Data({0x01, 5, 4, 0x03, 3, 2, 1, 0}),
         mapDecoded},
    };
    // clang-format on
}

// Descriptor layouts and where stored pixels 0..5 appear, top row first.
struct Layout {
    const char* name;
    uint8_t descriptor;
    int order[6];
};

const Layout kLayouts[] = {
    {"BottomUp", 0x00, {3, 4, 5, 0, 1, 2}},
    {"TopDown", 0x20, {0, 1, 2, 3, 4, 5}},
    {"BottomUpRightToLeft", 0x10, {5, 4, 3, 2, 1, 0}},
    {"TopDownRightToLeft", 0x30, {2, 1, 0, 5, 4, 3}},
};

// Each format in each layout, named "<format>_<layout>".
inline std::vector<ImageCase> OrientationCases() {
    std::vector<ImageCase> cases;
    for (const Format& format : Formats()) {
        for (const Layout& layout : kLayouts) {
            ImageCase c{std::string(format.name) + "_" + layout.name, format.file, {}};
            c.file.Descriptor(uint8_t(layout.descriptor | (c.file.pixelDepth == 32 ? 8 : 0)));
            for (int k : layout.order) c.pixels.push_back(format.decoded[k]);
            cases.push_back(c);
        }
    }
    return cases;
}

// ---------------------------------------------------------------------------
// Decoding rules, colour maps, packets and skipped parts; all top row first.

struct DecodeCase {
    const char* name;
    Tga file;
    int32_t width;
    int32_t height;
    Pixels pixels;
};

// `n` run packets of 128 grey pixels, the k-th of level k mod 256.
inline Bytes Runs(int n) {
    Bytes out;
    for (int k = 0; k < n; ++k) out.push_back(0xFF), out.push_back(uint8_t(k));
    return out;
}

inline Pixels RunsDecoded(int n) {
    Pixels out;
    for (int k = 0; k < n; ++k) out.insert(out.end(), 128, 0xFF000000u | 0x010101u * uint8_t(k));
    return out;
}

inline std::vector<DecodeCase> DecodeCases() {
    const Bytes map16 = Le16({0x7C00, 0x03E0, 0x801F});  // bit 15 is ignored
    const Pixels mapped3 = {0xFFF80000, 0xFF00F800, 0xFF0000F8};
    // Values 10, 11, 12 take entries 0, 1, 2 of a map at origin 10; 9, 13 and
    // 255 lie outside it and come out opaque black.
    const Bytes indices = {10, 11, 12, 9, 13, 255};
    const Pixels outside = {0xFF000000, 0xFF000000, 0xFF000000};
    const Pixels rgbMapped = {kSix[0] | 0xFF000000, kSix[1] | 0xFF000000, kSix[2] | 0xFF000000};
    const Bytes pixel = {0x30, 0x20, 0x10, 0x80};
    const Pixels three = {kSix[0], kSix[1], kSix[2]};

    Bytes ramp;  // 128 distinct grey levels
    Pixels rampDecoded;
    for (int n = 0; n < 128; ++n) ramp.push_back(uint8_t(n)), rampDecoded.push_back(0xFF000000u | 0x010101u * n);

    // clang-format off
    return {
        {"AlphaKeptWithAlphaBitsZero", Tga(2, 32, 1, 1).Descriptor(0x20).Data(pixel), 1, 1, {0x80102030}},
        {"AlphaBitsOne", Tga(2, 24, 1, 1).Descriptor(0x21).Data({1, 2, 3}), 1, 1, {0xFF030201}},
        {"TrueColor8IsBlackButRead", Tga(2, 8, 2, 1).Data({0x12, 0x34}), 2, 1, {0xFF000000, 0xFF000000}},
        {"Grey8", Tga(3, 8, 1, 1).Data({0x80}), 1, 1, {0xFF808080}},
        {"Grey16TakesSecondByte", Tga(3, 16, 1, 1).Data({0x12, 0x34}), 1, 1, {0xFF343434}},
        {"Grey24TakesTopByte", Tga(3, 24, 1, 1).Data({0x12, 0x34, 0x56}), 1, 1, {0xFF565656}},
        {"Grey32TakesTopByte", Tga(3, 32, 1, 1).Data({0x12, 0x34, 0x56, 0x78}), 1, 1, {0xFF787878}},

        {"Map15", Tga(1, 8, 3, 2).Map(1, 10, 3, 15, map16).Data(indices), 3, 2, mapped3 + outside},
        {"Map16", Tga(1, 8, 3, 2).Map(1, 10, 3, 16, map16).Data(indices), 3, 2, mapped3 + outside},
        {"Map24", Tga(1, 8, 3, 2).Map(1, 10, 3, 24, Bgr(three)).Data(indices), 3, 2, rgbMapped + outside},
        {"Map32KeepsAlpha", Tga(1, 8, 3, 2).Map(1, 10, 3, 32, Bgra(three)).Data(indices), 3, 2,
         {kSix[0], kSix[1], kSix[2], 0xFF000000, 0xFF000000, 0xFF000000}},
        {"Map16BitIndices", Tga(1, 16, 4, 1).Map(1, 300, 3, 16, map16).Data(Le16({301, 299, 303, 302})), 4,
         1, {0xFF00F800, 0xFF000000, 0xFF000000, 0xFF0000F8}},
        {"Map32BitIndices", Tga(1, 32, 4, 1).Map(1, 1, 3, 16, map16).Data(Bgra({1, 0xFFFFFFFF, 3, 0})), 4, 1,
         {0xFFF80000, 0xFF000000, 0xFF0000F8, 0xFF000000}},
        {"Map24BitIndices", Tga(1, 24, 2, 1).Map(1, 0, 3, 16, map16).Data({1, 0, 0, 0, 0, 1}), 2, 1,
         {0xFF00F800, 0xFF000000}},
        {"MapWithoutMapType", Tga(1, 8, 2, 1).Map(0, 0, 3, 24, Bgr(three)).Data({2, 0}), 2, 1,
         {kSix[2] | 0xFF000000, kSix[0] | 0xFF000000}},
        // Without a map type the entry size is not checked; such entries hold
        // no bytes and stay black, so the indices follow the header at once.
        {"MapOfUncheckedEntrySize", Tga(1, 8, 2, 1).Map(0, 0, 2, 8, {}).Data({0, 1}), 2, 1,
         {0xFF000000, 0xFF000000}},

        {"MapOfTrueColorSkipped", Tga(2, 24, 1, 1).Map(1, 0, 256, 24, Repeat({0xEE}, 768)).Data({1, 2, 3}), 1,
         1, {0xFF030201}},
        // 15-bit entries take two bytes each, like 16-bit ones.
        {"Map15OfGreySkipped", Tga(3, 8, 2, 1).Map(1, 0, 3, 15, Repeat({0xEE}, 6)).Data({7, 8}), 2, 1,
         {0xFF070707, 0xFF080808}},
        {"MapBytesSkippedWithoutMapType", Tga(3, 8, 1, 1).Map(0, 0, 3, 16, Repeat({0xEE}, 6)).Data({7}), 1, 1,
         {0xFF070707}},
        {"EmptyMapAnyEntrySize", Tga(2, 24, 1, 1).Map(1, 5, 0, 7, {}).Data({1, 2, 3}), 1, 1, {0xFF030201}},
        {"ImageIdSkipped", Tga(3, 8, 1, 1).Id({9, 9, 9, 9, 9}).Data({0x42}), 1, 1, {0xFF424242}},
        {"FooterIgnored", Tga(10, 32, 1, 1).Data(Bytes{0x80} + pixel).Tail(Repeat({0xFF}, 40)), 1, 1,
         {0x80102030}},

        {"WidthZeroReadsNothing", Tga(2, 32, 0, 5), 0, 5, {}},
        {"HeightZeroReadsNoPacket", Tga(10, 32, 7, 0), 7, 0, {}},
        {"RleWidthZeroRightToLeft", Tga(10, 32, 0, 3).Descriptor(0x10), 0, 3, {}},

        {"RawPacketOfOne", Tga(10, 32, 2, 1).Data(Bytes{0x00} + pixel + Bytes{0x00} + Bgra({kSix[1]})), 2, 1,
         {0x80102030, kSix[1]}},
        {"RawPacketOf128", Tga(11, 8, 16, 8).Data(Bytes{0x7F} + ramp), 16, 8, rampDecoded},
        // Raw 32-bit pixels up to the data's last byte.
        {"RawPacketsToTheEnd", Tga(10, 32, 16, 1).Data(Bytes{0x00} + pixel + Bytes{0x0E} + Bgra(Pixels(15, kSix[3]))),
         16, 1, Pixels{0x80102030} + Pixels(15, kSix[3])},
        {"RunOfOne", Tga(10, 32, 2, 1).Data(Bytes{0x80} + pixel + Bytes{0x80} + Bgra({kSix[1]})), 2, 1,
         {0x80102030, kSix[1]}},
        {"RunOf128AcrossRows", Tga(11, 8, 16, 8).Data({0xFF, 0x42}), 16, 8, Pixels(128, 0xFF424242)},
        {"RunOfFourOnTwoRows", Tga(10, 32, 2, 2).Data(Bytes{0x83} + pixel), 2, 2, Pixels(4, 0x80102030)},
        {"Run16", Tga(10, 16, 3, 1).Data({0x82, 0x1F, 0x00}), 3, 1, Pixels(3, 0xFF0000F8)},
        {"Run24", Tga(10, 24, 3, 1).Data({0x82, 0x01, 0x02, 0x03}), 3, 1, Pixels(3, 0xFF030201)},
        {"RleTrueColor8IsBlackButRead", Tga(10, 8, 3, 1).Data({0x82, 0x55}), 3, 1, Pixels(3, 0xFF000000)},
        {"RleGrey16", Tga(11, 16, 2, 1).Data({0x81, 0x12, 0x34}), 2, 1, Pixels(2, 0xFF343434)},
        {"RunColorMapped16", Tga(9, 16, 3, 1).Map(1, 0, 3, 16, map16).Data({0x82, 0x02, 0x00}), 3, 1,
         Pixels(3, 0xFF0000F8)},
        {"RunThenRawAcrossRow", Tga(11, 8, 3, 2).Data({0x81, 7, 0x03, 1, 2, 3, 4}), 3, 2,
         {0xFF070707, 0xFF070707, 0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}},
        {"RunsInTheFewestBytes", Tga(11, 8, 256, 1).Data({0xFF, 1, 0xFF, 2}), 256, 1,
         Pixels(128, 0xFF010101) + Pixels(128, 0xFF020202)},
        // 4 KiB of packets for 256 KiB of data: the buffer grows as it fills.
        {"RunsOutgrowTheFile", Tga(11, 8, 1024, 256).Data(Runs(2048)), 1024, 256, RunsDecoded(2048)},
    };
    // clang-format on
}

// ---------------------------------------------------------------------------
// Rows long enough for the decoder's blocks of 16 pixels and its pieces of
// 2048: runs and raw packets of 1 to 20 pixels, and one across every row
// and piece end, in every layout, 32-bit and colour-mapped (one byte a
// pixel, an index into a map of 200 entries).

inline std::vector<ImageCase> ImageCases() {
    std::vector<ImageCase> cases;
    Pixels map;
    for (int k = 0; k < 200; ++k) map.push_back(0x80000000u | uint32_t(k) * 0x010305u);
    for (const auto& size : {std::pair<int, int>{40, 3}, {2049, 2}, {4100, 1}}) {
        const int width = size.first, height = size.second;
        Bytes rle32, mapped;
        std::vector<int> stored;  // per stored pixel: its value's number
        for (int k = 0; stored.size() < size_t(width * height); ++k) {
            // Within 31 pixels of a row's or a piece's end, a packet of up to
            // 35 pixels that crosses it: short packets go in blocks of 32.
            const int x = int(stored.size()) % width;
            const int toEnd = std::min(width - x, 2048 - x % 2048);
            const bool crossing = toEnd <= 31;
            const int n =
                std::min<int>(crossing ? toEnd + 1 + k % 4 : 1 + k * 7 % 20, width * height - int(stored.size()));
            // Runs and raw packets take turns across the ends.
            const bool run = crossing ? (stored.size() / size_t(width) + size_t(x / 2048)) % 2 == 0 : k % 3 == 0;
            rle32.push_back(uint8_t((run ? 0x80 : 0) | (n - 1)));
            mapped.push_back(uint8_t((run ? 0x80 : 0) | (n - 1)));
            for (int m = 0; m < (run ? 1 : n); ++m) {
                const int value = int(stored.size()) + m;
                rle32 = rle32 + Bgra({0x01000001u * uint32_t(value + 1)});
                mapped.push_back(uint8_t(value % 200));
            }
            for (int m = 0; m < n; ++m) stored.push_back(int(stored.size()) - (run ? m : 0));
        }
        for (const Layout& layout : kLayouts) {
            const bool rightToLeft = layout.descriptor & 0x10, bottomUp = !(layout.descriptor & 0x20);
            Pixels expected32(stored.size()), expectedMapped(stored.size());
            for (size_t k = 0; k < stored.size(); ++k) {
                const size_t i = k / size_t(width), j = k % size_t(width);
                const size_t at =
                    (bottomUp ? size_t(height) - 1 - i : i) * size_t(width) + (rightToLeft ? size_t(width) - 1 - j : j);
                expected32[at] = 0x01000001u * uint32_t(stored[k] + 1);
                expectedMapped[at] = map[size_t(stored[k] % 200)];
            }
            const std::string name = std::to_string(width) + "x" + std::to_string(height) + "_" + layout.name;
            cases.push_back(
                {"Rle32_" + name,
                 Tga(10, 32, uint16_t(width), uint16_t(height)).Descriptor(layout.descriptor | 8).Data(rle32),
                 expected32});
            cases.push_back({"RleColorMapped_" + name,
                             Tga(9, 8, uint16_t(width), uint16_t(height))
                                 .Descriptor(layout.descriptor)
                                 .Map(1, 0, 200, 32, Bgra(map))
                                 .Data(mapped),
                             expectedMapped});
        }
    }
    return cases;
}

// ---------------------------------------------------------------------------
// Uncompressed rows wide enough for the decoder's vector loops and its
// pieces of 2048 pixels, of every pixel format, in every layout: stored
// pixels that count up, each format's rule giving their words.

inline std::vector<ImageCase> WideRowsCases() {
    struct Kind {
        const char* name;
        uint8_t type, depth;
        uint32_t (*word)(uint32_t value);  // a stored value's word
    };
    // clang-format off
    const Kind kinds[] = {
        {"TrueColor24", 2, 24, [](uint32_t v) { return v | 0xFF000000u; }},
        {"TrueColor32", 2, 32, [](uint32_t v) { return v; }},
        {"TrueColor16", 2, 16,
         [](uint32_t v) {
             return ((v >> 10) & 0x1F) << 19 | ((v >> 5) & 0x1F) << 11 | (v & 0x1F) << 3 | 0xFF000000u;
         }},
        {"Grey8", 3, 8, [](uint32_t v) { return v * 0x010101u | 0xFF000000u; }},
        {"Grey16", 3, 16, [](uint32_t v) { return (v >> 8) * 0x010101u | 0xFF000000u; }},
        // A map of 256 entries, each its index three times over with alpha 0x80.
        {"ColorMapped8", 1, 8, [](uint32_t v) { return v * 0x010101u | 0x80000000u; }},
    };
    // clang-format on
    Pixels map;
    for (uint32_t k = 0; k < 256; ++k) map.push_back(k * 0x010101u | 0x80000000u);
    std::vector<ImageCase> cases;
    for (const Kind& kind : kinds) {
        for (const auto& size : {std::pair<int, int>{37, 3}, {2050, 2}}) {
            const size_t width = size_t(size.first), height = size_t(size.second);
            const size_t bytes = kind.depth / 8;
            Bytes data;
            Pixels words;
            for (size_t k = 0; k < width * height; ++k) {
                const uint32_t value = uint32_t(k * 0x9E3779B1u >> 3) & uint32_t((uint64_t(1) << (8 * bytes)) - 1);
                for (size_t b = 0; b < bytes; ++b) data.push_back(uint8_t(value >> (8 * b)));
                words.push_back(kind.word(value));
            }
            for (const Layout& layout : kLayouts) {
                const bool rightToLeft = layout.descriptor & 0x10, bottomUp = !(layout.descriptor & 0x20);
                Pixels expected(words.size());
                for (size_t k = 0; k < words.size(); ++k) {
                    const size_t i = k / width, j = k % width;
                    expected[(bottomUp ? height - 1 - i : i) * width + (rightToLeft ? width - 1 - j : j)] = words[k];
                }
                Tga file = Tga(kind.type, kind.depth, uint16_t(width), uint16_t(height))
                               .Descriptor(uint8_t(layout.descriptor | (kind.depth == 32 ? 8 : 0)))
                               .Data(data);
                if (kind.type == 1) file.Map(1, 0, 256, 32, Bgra(map));
                cases.push_back({std::string(kind.name) + "_" + std::to_string(width) + "x" + std::to_string(height) +
                                     "_" + layout.name,
                                 file, expected});
            }
        }
    }
    return cases;
}

// ---------------------------------------------------------------------------
// What the reader's steps hand the decoder for a file: the header's fields,
// the colour map's entries (decoded as the format says, for a colour-mapped
// image) and the image data.

struct Parts {
    TGAHeader header;
    std::vector<CColor> map;
    Bytes data;
};

inline Parts Split(const Tga& file) {
    Parts parts{};
    TGAHeader& h = parts.header;
    h.idLength = file.idLength;
    h.colorMapType = file.colorMapType;
    h.imageType = file.imageType;
    h.colorMapOrigin = file.colorMapOrigin;
    h.colorMapLength = file.colorMapLength;
    h.colorMapEntrySize = file.colorMapEntrySize;
    h.width = file.width;
    h.height = file.height;
    h.pixelDepth = file.pixelDepth;
    h.alphaBits = file.descriptor & 0x0F;
    h.rightToLeft = (file.descriptor & 0x10) ? 1 : 0;
    h.bottomUp = (file.descriptor & 0x20) ? 0 : 1;
    if (TGAKind(&h) == kTGAColorMapped) {
        const Bytes& e = file.colorMap;
        for (size_t n = 0; n < file.colorMapLength; ++n) {
            switch (file.colorMapEntrySize) {
                case 15:
                case 16: parts.map.push_back(TGAColor16(uint16_t(e.at(2 * n) | e.at(2 * n + 1) << 8))); break;
                case 24: parts.map.push_back(CColor(e.at(3 * n + 2), e.at(3 * n + 1), e.at(3 * n))); break;
                case 32:
                    parts.map.push_back(CColor(e.at(4 * n + 2), e.at(4 * n + 1), e.at(4 * n), e.at(4 * n + 3)));
                    break;
                default: parts.map.push_back(CColor());
            }
        }
    }
    parts.data = file.data;
    return parts;
}

}  // namespace tgafixture
