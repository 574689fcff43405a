// Sizes whose byte counts pass what a 32-bit size_t holds: on a 32-bit build
// the arithmetic itself must refuse them, before any allocation could wrap
// to a small block. On 64-bit builds these sizes fit the address space and
// are tested elsewhere under a memory limit.

#include <cstdint>

#include "app/Globe.h"
#include "display/CScreen.h"
#include "support/Child.h"
#include "support/FakeSDL.h"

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

}  // namespace
