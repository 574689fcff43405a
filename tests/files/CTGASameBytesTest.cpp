#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/CColor.h"
#include "files/CTGA.h"
#include "support/Hash.h"
#include "support/TempFile.h"

// The same bytes on every build, to the bit: x86-64, 32-bit Windows and
// 64-bit ARM (where char is unsigned and loads are stricter about alignment).
// The literal hashes are FNV-1a of the bytes; tests/files/same_bytes.py
// printed them, encoding and decoding from the format's rules, not through
// the code under test.

namespace {

enum class Kind { kMixed, kEqual, kDistinct };

// Pixel (x, y) of a test image: in columns of 40, runs of equal pixels, all
// different ones and equal pairs, the kind changing from row to row; or one
// value throughout, or all different.
uint32_t Pixel(Kind kind, uint32_t x, uint32_t y) {
    if (kind == Kind::kEqual) return 0x80112233u;
    if (kind == Kind::kDistinct) return x * 2654435761u + y * 40503u;
    const uint32_t segment = x / 40;
    switch ((segment + y) % 3) {
        case 0: return 0xFF000000u | (segment * 0x010101u + y);
        case 1: return x * 2654435761u + y * 40503u;
        default: return (x / 2) * 2654435761u + y * 7u + 1u;
    }
}

std::vector<CColor> Image(Kind kind, int width, int height) {
    std::vector<CColor> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(CColor::FromValue(Pixel(kind, uint32_t(x), uint32_t(y))));
    return pixels;
}

uint64_t HashPixels(const CColor* pixels, size_t count) {
    uint64_t hash = testsupport::kFnv1aStart;
    for (size_t n = 0; n < count; ++n) hash = testsupport::Fnv1aWord(pixels[n].Value(), hash);
    return hash;
}

// Raw and run-length files of the five images, and those files read back:
// the pixels the image holds.
TEST(CTGASameBytes, WriterAndReaderOverTestImages) {
    struct Case {
        int width, height;
        Kind kind;
        uint64_t raw, rle;
    };
    const Case cases[] = {
        {300, 7, Kind::kMixed, 0xaf85bda24043ff0au, 0x812dfb98bd4f4206u},
        {61, 37, Kind::kMixed, 0x7450482602204771u, 0x76fc93fdad9bef79u},
        {131, 2, Kind::kEqual, 0x030a97763bac19feu, 0x702a20eff18b000au},
        {129, 1, Kind::kDistinct, 0x4a8a6a4fd7fceeccu, 0x9ddef8d08b1a3887u},
        {1, 3, Kind::kMixed, 0x7b86095fa283a652u, 0x0ec653b203b0d9f2u},
    };
    for (const Case& c : cases) {
        const std::vector<CColor> image = Image(c.kind, c.width, c.height);
        for (bool rle : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (rle ? ", run-length" : ", raw"));
            const std::string path = testsupport::TempPath(rle ? "rle.tga" : "raw.tga");
            g_tga.Save(path.c_str(), c.width, c.height, image.data(), rle);
            const std::vector<uint8_t> file = testsupport::ReadBytes(path);
            EXPECT_EQ(testsupport::Fnv1a(file.data(), file.size()), rle ? c.rle : c.raw);

            int32_t width = 0, height = 0;
            CColor* loaded = g_tga.Load(path.c_str(), &width, &height);
            ASSERT_EQ(width, c.width);
            ASSERT_EQ(height, c.height);
            EXPECT_EQ(HashPixels(loaded, image.size()), HashPixels(image.data(), image.size()));
            delete[] loaded;
            std::remove(path.c_str());
        }
    }
}

// The shipped map, a 24-bit image stored bottom row first.
TEST(CTGASameBytes, ReaderOverTheShippedMap) {
    int32_t width = 0, height = 0;
    CColor* map = g_tga.Load(EARTH_SHIPPED_MAP, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 512);
    EXPECT_EQ(HashPixels(map, size_t(width) * size_t(height)), 0x3d13073c5f2b1d31u);
    delete[] map;
}

}  // namespace
