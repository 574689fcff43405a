// Sizes whose byte counts pass what a 32-bit size_t holds: on a 32-bit build
// the arithmetic itself must refuse them, before any allocation could wrap
// to a small block, and a map whose data is missing must fail on the read.
// On 64-bit builds these sizes fit the address space and are tested
// elsewhere under a memory limit.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Projection.h"
#include "display/CScreen.h"
#include "files/CTGA.h"
#include "support/Child.h"
#include "support/FakeSDL.h"
#include "support/TempFile.h"

namespace {

struct Size {
    int width;
    int height;
};

// 65535 x 65535 is the largest header; 32768 x 32768 x 4 bytes is exactly
// 2^32; 65535 x 16385 x 4 passes 2^32 by less than one row.
const Size kSizes[] = {{65535, 65535}, {32768, 32768}, {65535, 16385}};

class Win32SizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (sizeof(size_t) > 4) GTEST_SKIP() << "sizes fit a 64-bit size_t";
        fakesdl::Reset();
    }
};

TEST_F(Win32SizeTest, ProjectionTableIsRefused) {
    for (int32_t side : {65535, 32768}) {
        SCOPED_TRACE(side);
        g_texWidth = 2 * side;
        g_texHeight = side;
        EXPECT_CHILD_EXIT(BuildProjection(), 1, "BuildProjection : Out of memory\n");
    }
}

TEST_F(Win32SizeTest, PixelBufferIsRefused) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        EXPECT_CHILD_EXIT(
            {
                g_screen.Open("Earth", size.width, size.height);
                g_screen.CreateBuffer();
            },
            1, "Error in CScreen::CreateBuffer : Out of memory\n");
    }
}

// An 18-byte TGA header, top row first.
std::vector<uint8_t> Header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = type;
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = depth;
    bytes[17] = 0x20;
    return bytes;
}

TEST_F(Win32SizeTest, HugeMapIsRefused) {
    // 32768 x 32768 grey texels in runs of 128: a 16 MiB file whose pixels
    // take 4 GiB, one byte more than a 32-bit size_t counts.
    std::vector<uint8_t> greyRuns = Header(11, 32768, 32768, 8);
    for (uint32_t packet = 0; packet < 32768u * 32768u / 128; ++packet) {
        greyRuns.push_back(0xFF);
        greyRuns.push_back(0x80);
    }
    std::vector<uint8_t> rawShort = Header(2, 65535, 65535, 32);
    rawShort.resize(rawShort.size() + 64, 0x11);
    std::vector<uint8_t> runsShort = Header(10, 65535, 65535, 32);
    for (int packet = 0; packet < 8; ++packet) runsShort.insert(runsShort.end(), {0xFF, 1, 2, 3, 4});

    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool outOfMemory;  // else the data is missing
    };
    const Case cases[] = {
        {"grey runs, 32768 x 32768", greyRuns, true},
        {"raw, 65535 x 65535, 64 bytes of data", rawShort, false},
        {"runs, 65535 x 65535, 8 packets", runsShort, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFile file(c.bytes, "huge.tga");
        const std::string expected = c.outOfMemory ? "TGA " + file.Path() + " : Not enough memory\n"
                                                   : file.Path() + " : Error while reading file\n";
        int32_t width = 0, height = 0;
        EXPECT_CHILD_EXIT(g_tga.Load(file.c_str(), &width, &height), 1, expected);
    }
}

}  // namespace
