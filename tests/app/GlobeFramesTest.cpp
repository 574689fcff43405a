#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Globe.h"
#include "display/CInput.h"
#include "display/CScreen.h"
#include "support/FakeSDL.h"

namespace {

constexpr uint32_t kSentinel = 0x5EE0DEADu;

// A W x H map on the fake screen: texels distinct in all four bytes, the
// table built, the buffer filled with a value no texel has.
class Frames : public ::testing::Test {
protected:
    std::vector<CColor> texels;
    size_t callsBefore = 0;

    void Start(int32_t H, int32_t W) {
        fakesdl::Reset();
        g_input = CInput();
        g_texHeight = H;
        g_texWidth = W;
        g_screen.Open("Earth", H, H);
        g_screen.CreateBuffer();
        texels.clear();
        for (uint32_t n = 0; n < uint32_t(W) * uint32_t(H); ++n) {
            texels.push_back(CColor::FromValue(n * 2654435761u + 0x01020304u));  // odd factor: distinct
        }
        BuildProjection();
        Fill(kSentinel);
        callsBefore = fakesdl::Calls().size();  // Reset would forget the texture's size
    }

    // The calls since Start.
    std::vector<std::string> FrameCalls() const {
        return std::vector<std::string>(fakesdl::Calls().begin() + long(callsBefore), fakesdl::Calls().end());
    }

    void TearDown() override {
        if (g_screen.pixels) g_screen.Close();
        free(g_projection);
        g_projection = nullptr;
    }

    static void Fill(uint32_t value) {
        for (int32_t n = 0; n < g_screen.width * g_screen.height; ++n)
            g_screen.pixels[n] = CColor::FromValue(value);
    }

    // The frame for `offset`, straight from the table.
    std::vector<uint32_t> Expected(int offset) const {
        const int32_t H = g_texHeight, W = g_texWidth;
        std::vector<uint32_t> frame;
        for (int32_t n = 0; n < H * H; ++n) {
            const TexCoord t = g_projection[n];
            frame.push_back(texels[size_t(t.v) * size_t(W) + (t.u + offset) % W].Value());
        }
        return frame;
    }

    static std::vector<uint32_t> Buffer() {
        std::vector<uint32_t> frame;
        for (int32_t n = 0; n < g_screen.width * g_screen.height; ++n)
            frame.push_back(g_screen.pixels[n].Value());
        return frame;
    }
};

TEST_F(Frames, DrawGlobeWritesEveryPixelFromTheTable) {
    struct Case {
        int32_t H, W;
    };
    for (const Case c :
         {Case{8, 16}, Case{26, 52}, Case{7, 21}, Case{9, 9}, Case{8, 1}, Case{1, 2}, Case{40, 81}}) {
        Start(c.H, c.W);
        for (int offset = 0; offset < c.W; ++offset) {
            Fill(kSentinel);
            DrawGlobe(texels.data(), offset);
            ASSERT_EQ(Buffer(), Expected(offset))
                << "H = " << c.H << ", W = " << c.W << ", offset " << offset;
        }
        // Outside the disc every pixel shows the top row at the offset.
        DrawGlobe(texels.data(), c.W - 1);
        EXPECT_EQ(g_screen.pixels[0].Value(), texels[size_t(c.W - 1)].Value()) << "H = " << c.H;
        TearDown();
    }
}

// The rotation: offsets 0, W - 1, ..., 1, then 0 again; one event per frame.
TEST_F(Frames, OneColumnPerFrameAndAFullTurnInWFrames) {
    struct Case {
        int32_t H, W;
    };
    for (const Case c : {Case{8, 16}, Case{8, 24}, Case{9, 9}, Case{8, 1}}) {
        const int32_t W = c.W;
        Start(c.H, W);
        for (int n = 0; n < W; ++n) fakesdl::QueueMouseMotion(n, n);
        fakesdl::QueueQuit();
        RunFrames(texels.data());

        const std::vector<fakesdl::Upload>& uploads = fakesdl::Uploads();
        ASSERT_EQ(uploads.size(), size_t(W) + 1) << "W = " << W;
        for (size_t f = 0; f < uploads.size(); ++f) {
            const int offset = int((W - int(f) % W) % W);
            EXPECT_EQ(uploads[f].pixels, Expected(offset))
                << "W = " << W << ", frame " << f << ", offset " << offset;
        }
        EXPECT_EQ(uploads[0].pixels[0], texels[0].Value()) << "W = " << W;  // background: the top-left texel
        EXPECT_EQ(uploads[1].pixels[0], texels[size_t(W - 1)].Value()) << "W = " << W;
        EXPECT_EQ(uploads[size_t(W)].pixels, uploads[0].pixels) << "W = " << W;
        EXPECT_EQ(g_input.mouseX, W - 1) << "W = " << W;
        TearDown();
    }
}

TEST_F(Frames, HeightOneAlternatesBetweenTheTopRowTexels) {
    Start(1, 2);
    for (int n = 0; n < 3; ++n) fakesdl::QueueKeyDown(SDLK_a);
    fakesdl::QueueQuit();
    RunFrames(texels.data());
    std::vector<uint32_t> shown;
    for (const fakesdl::Upload& u : fakesdl::Uploads()) shown.push_back(u.pixels.at(0));
    EXPECT_EQ(shown, (std::vector<uint32_t>{texels[0].Value(), texels[1].Value(), texels[0].Value(),
                                            texels[1].Value()}));
}

// Each frame is exactly: upload, show, one poll, 16 ms; the quit test comes
// after the delay, so events ahead of the quit cost one frame each.
TEST_F(Frames, CallsPerFrameUntilTheQuitIsTaken) {
    struct Case {
        const char* name;
        std::vector<int> events;  // 0 mouse motion, 1 key
    };
    const Case cases[] = {
        {"quit first", {}}, {"one motion", {0}}, {"one key", {1}}, {"motion, key, motion", {0, 1, 0}}};
    for (const Case& c : cases) {
        Start(8, 16);
        for (int e : c.events) {
            if (e == 0) {
                fakesdl::QueueMouseMotion(3, 4);
            } else {
                fakesdl::QueueKeyDown(SDLK_ESCAPE);
            }
        }
        fakesdl::QueueQuit();
        RunFrames(texels.data());

        const std::string pixels = fakesdl::Ptr(g_screen.pixels);
        const std::vector<std::string> frame = {
            "SDL_UpdateTexture(texture, null, " + pixels + ", 32)",
            "SDL_RenderCopy(renderer, texture, null, null)",
            "SDL_RenderPresent(renderer)",
            "SDL_PollEvent(event)",
            "SDL_Delay(16)",
        };
        std::vector<std::string> expected;
        for (size_t n = 0; n <= c.events.size(); ++n)
            expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(FrameCalls(), expected) << c.name;
        EXPECT_TRUE(g_input.IsQuit()) << c.name;
        ASSERT_EQ(fakesdl::Uploads().size(), c.events.size() + 1) << c.name;
        EXPECT_EQ(fakesdl::Uploads()[0].pixels, Expected(0)) << c.name << ": the first frame is complete";
        TearDown();
    }
}

// DrawGlobe follows a plan made from the table once: the processor-specific
// loop over it (where the processor has one), the portable loop over it, and
// the loop over the table itself (for a table without a plan) write the frame
// the table says. Built tables, and tables that break the patterns the plan
// looks for: scattered entries, rows in any order, one entry everywhere,
// rows of columns spread wide (u up to W itself), spreads at the limits of
// the plan's blocks, the wrap anywhere.
TEST_F(Frames, EveryLoopWritesTheFrameTheTableSays) {
    struct Case {
        const char* name;
        int32_t H, W;
        // 0 built, 1 built with one entry in 16 scattered, 2 random, 3 last
        // texel, 4 rows of columns, 5 spreads at the limits
        int table;
    };
    const Case cases[] = {{"built 64", 64, 128, 0},
                          {"built 40 x 81", 40, 81, 0},
                          {"built 33 x 66", 33, 66, 0},
                          {"built 24 x 3", 24, 3, 0},
                          {"built 16 x 1000", 16, 1000, 0},
                          {"scattered", 64, 128, 1},
                          {"scattered 37 x 200", 37, 200, 1},
                          {"random", 48, 96, 2},
                          {"last texel", 32, 64, 3},
                          {"rows of columns", 24, 700, 4},
                          {"spreads at the limits", 48, 600, 5}};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (const Case& c : cases) {
        Start(c.H, c.W);
        const size_t count = size_t(c.H) * size_t(c.H);
        for (size_t n = 0; n < count; ++n) {
            TexCoord& t = g_projection[n];
            if (c.table == 3) t = TexCoord{uint16_t(c.W - 1), uint16_t(c.H - 1)};
            if (c.table == 2 || (c.table == 1 && next(16) == 0)) {
                t = TexCoord{uint16_t(next(uint32_t(c.W))), uint16_t(next(uint32_t(c.H)))};
            }
            // Runs of one column, steps of up to 300 columns: every kind of
            // block, and entries no block can hold.
            // Two runs, then blocks whose columns spread over exactly 7, 8,
            // 15, 16, 255 or 256: each side of each limit the plan has.
            if (c.table == 5) {
                const uint32_t i = uint32_t(n / size_t(c.H)), j = uint32_t(n % size_t(c.H));
                const uint32_t spreads[] = {7, 8, 15, 16, 255, 256};
                const uint32_t block = j / 8, lane = j % 8;
                const uint32_t spread = spreads[(i + block) % 6];
                const uint32_t base = (37 * block + 11 * i) % uint32_t(c.W - 256);
                t = TexCoord{uint16_t(j < 16 ? 1 + j / 8 : base + (lane == 7 ? spread : lane)), uint16_t(i)};
            }
            if (c.table == 4) {
                const uint16_t previous = n % size_t(c.H) == 0 ? 0 : g_projection[n - 1].u;
                const uint32_t step = next(4) == 0 ? next(300) : next(3);
                t = TexCoord{uint16_t((previous + step) % uint32_t(c.W + 1)), uint16_t(n / size_t(c.H))};
            }
        }
        if (c.table != 0) PlanFrames();  // the table changed in place
        // A table at another address has no plan: here the rows reversed.
        TexCoord* planned = g_projection;
        TexCoord* other = static_cast<TexCoord*>(malloc(count * sizeof(TexCoord)));
        ASSERT_NE(other, nullptr);
        for (size_t n = 0; n < count; ++n)
            other[n] = planned[n - n % size_t(c.H) + size_t(c.H) - 1 - n % size_t(c.H)];
        for (int offset = 0; offset < c.W; ++offset) {
            const std::vector<uint32_t> expected = Expected(offset);
            for (DrawPath path : {DrawPath::kBest, DrawPath::kPortable}) {
                g_drawPath = path;
                Fill(kSentinel);
                DrawGlobe(texels.data(), offset);
                ASSERT_EQ(Buffer(), expected)
                    << c.name << ", offset " << offset
                    << (path == DrawPath::kBest ? ", best loop" : ", portable loop");
            }
            g_drawPath = DrawPath::kBest;
            g_projection = other;
            Fill(kSentinel);
            DrawGlobe(texels.data(), offset);
            const std::vector<uint32_t> reversed = Expected(offset);
            g_projection = planned;
            ASSERT_EQ(Buffer(), reversed) << c.name << ", offset " << offset << ", table loop";
        }
        free(other);
        TearDown();
    }
}

}  // namespace
