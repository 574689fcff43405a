#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Globe.h"
#include "app/Projection.h"
#include "app/RunFrames.h"
#include "display/CInput.h"
#include "display/CScreen.h"
#include "support/FakeSDL.h"
#include "support/Hash.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr uint32_t kSentinel = 0x5EE0DEADu;

// The kernel DrawGlobe runs when asked for `kernel` on a small map.
CopyKernel KernelThatRuns(CopyKernel kernel) { return KernelRuns(kernel) ? kernel : CopyKernel::kPortable; }

// Every kernel, asked for on every build: those a build lacks fall back.
const CopyKernel kKernels[] = {CopyKernel::kAvx2, CopyKernel::kNeon, CopyKernel::kPortable};

// A W x H map on the fake screen: texels distinct in all four bytes, the
// table built, the buffer filled with a value no texel has. Closes the
// screen and frees the table when it goes.
struct Scene {
    std::vector<CColor> texels;
    size_t callsBefore = 0;

    Scene(int32_t H, int32_t W) {
        fakesdl::Reset();
        g_input = CInput();
        g_texHeight = H;
        g_screen.Open("Earth", H, H);
        g_screen.CreateBuffer();
        SetMap(W);
        BuildProjection();
        Fill(kSentinel);
        callsBefore = fakesdl::Calls().size();  // Reset would forget the texture's size
    }
    ~Scene() {
        if (g_screen.pixels) g_screen.Close();
        free(g_projection);
        g_projection = nullptr;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A map of width W and the current height, in a block of exactly W x H
    // texels, so that the sanitizer sees any read past its end.
    void SetMap(int32_t W) {
        g_texWidth = W;
        std::vector<CColor> map(size_t(W) * size_t(g_texHeight));
        for (size_t n = 0; n < map.size(); ++n)
            map[n] = CColor::FromValue(uint32_t(n) * 2654435761u + 0x01020304u);  // odd factor: distinct
        texels.swap(map);
    }

    // The calls since the scene was made.
    std::vector<std::string> FrameCalls() const {
        return std::vector<std::string>(fakesdl::Calls().begin() + long(callsBefore), fakesdl::Calls().end());
    }

    static void Fill(uint32_t value) {
        for (int32_t n = 0; n < g_screen.width * g_screen.height; ++n) g_screen.pixels[n] = CColor::FromValue(value);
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

    // DrawGlobe over the program's globals and the screen's buffer, as the
    // frame loop calls it; returns the kernel that ran.
    CopyKernel Run(int offset, CopyKernel kernel = kVectorKernel, const CColor* map = nullptr) const {
        return DrawGlobe(g_projection, g_texHeight, map ? map : texels.data(), g_texWidth, offset, g_screen.pixels,
                         g_screen.width, kernel);
    }

    // The frame one kernel writes over the sentinel, from the scene's map or
    // a copy of it at `map`.
    std::vector<uint32_t> Draw(int offset, CopyKernel kernel, const CColor* map = nullptr) const {
        Fill(kSentinel);
        EXPECT_EQ(Run(offset, kernel, map), KernelThatRuns(kernel));
        std::vector<uint32_t> frame;
        for (int32_t n = 0; n < g_screen.width * g_screen.height; ++n) frame.push_back(g_screen.pixels[n].Value());
        return frame;
    }
};

// A copy of a map that ends where an inaccessible page begins, so that a
// kernel reading past the map's last texel faults. (The sanitizer does not
// see the vector kernels' loads.)
class GuardedMap {
public:
    explicit GuardedMap(const std::vector<CColor>& map) {
        const size_t bytes = map.size() * sizeof(CColor);
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
#else
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
#endif
        span = (bytes + page - 1) / page * page + page;
#if defined(_WIN32)
        base = static_cast<char*>(VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous;
        const bool guarded = base && VirtualProtect(base + span - page, page, PAGE_NOACCESS, &previous);
#else
        void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
        const bool guarded = base && mprotect(base + span - page, page, PROT_NONE) == 0;
#endif
        EXPECT_TRUE(guarded) << "no guard page";
        if (!guarded) return;
        texels = reinterpret_cast<CColor*>(base + span - page - bytes);
        if (bytes > 0) memcpy(texels, map.data(), bytes);
    }
    ~GuardedMap() {
        if (!base) return;
#if defined(_WIN32)
        VirtualFree(base, 0, MEM_RELEASE);
#else
        munmap(base, span);
#endif
    }
    GuardedMap(const GuardedMap&) = delete;
    GuardedMap& operator=(const GuardedMap&) = delete;

    // The copy, or null when the guard could not be set.
    const CColor* Texels() const { return texels; }

private:
    char* base = nullptr;
    size_t span = 0;
    CColor* texels = nullptr;
};

// The kernel asked for runs where the build has it and the processor can
// run it, else the portable one; the program's frames take the build's
// vector kernel. A build has at most one vector kernel.
TEST(Frames, TheVectorLoopRunsWhereTheProcessorHasIt) {
    Scene scene(8, 16);
    for (CopyKernel kernel : kKernels) EXPECT_EQ(scene.Run(3, kernel), KernelThatRuns(kernel)) << KernelName(kernel);
    EXPECT_EQ(scene.Run(0), KernelThatRuns(kVectorKernel));
    EXPECT_TRUE(KernelRuns(CopyKernel::kPortable));
    for (CopyKernel kernel : {CopyKernel::kAvx2, CopyKernel::kNeon}) {
        if (kernel != kVectorKernel) {
            EXPECT_FALSE(KernelRuns(kernel)) << KernelName(kernel) << " is not this build's";
        }
    }
}

// DrawGlobe reads only its arguments: with the program's table freed and
// its sizes 0, from a table and map of the caller's own, into rows `stride`
// pixels apart, it writes each row's first `side` pixels and nothing between
// the rows (the buffer ends with the last row's last pixel).
TEST(Frames, DrawGlobeReadsOnlyItsArguments) {
    struct Case {
        int32_t H, W, gap;
    };
    for (const Case c : {Case{8, 16, 0}, Case{13, 27, 1}, Case{26, 52, 7}, Case{33, 66, 16}, Case{1, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "H = " << c.H << ", W = " << c.W << ", stride H + " << c.gap);
        const std::vector<int> offsets = {0, 1, c.W - 1};
        std::vector<TexCoord> table;
        std::vector<CColor> map;
        std::vector<std::vector<uint32_t>> expected;
        {
            Scene scene(c.H, c.W);
            table.assign(g_projection, g_projection + size_t(c.H) * size_t(c.H));
            map = scene.texels;
            for (int offset : offsets) expected.push_back(scene.Expected(offset));
        }
        ASSERT_EQ(g_projection, nullptr);
        g_texWidth = 0;
        g_texHeight = 0;
        const int32_t stride = c.H + c.gap;
        for (CopyKernel kernel : kKernels) {
            for (size_t n = 0; n < offsets.size(); ++n) {
                std::vector<CColor> frame(size_t(c.H - 1) * size_t(stride) + size_t(c.H), CColor::FromValue(kSentinel));
                EXPECT_EQ(DrawGlobe(table.data(), c.H, map.data(), c.W, offsets[n], frame.data(), stride, kernel),
                          KernelThatRuns(kernel));
                std::vector<uint32_t> shown, between;
                for (size_t k = 0; k < frame.size(); ++k)
                    (int32_t(k % size_t(stride)) < c.H ? shown : between).push_back(frame[k].Value());
                EXPECT_EQ(shown, expected[n]) << "offset " << offsets[n] << ", " << KernelName(kernel);
                EXPECT_EQ(between, std::vector<uint32_t>(size_t(c.H - 1) * size_t(c.gap), kSentinel))
                    << "offset " << offsets[n] << ", " << KernelName(kernel);
            }
        }
    }
}

TEST(Frames, DrawGlobeWritesEveryPixelFromTheTable) {
    struct Case {
        int32_t H, W;
    };
    for (const Case c : {Case{8, 16}, Case{26, 52}, Case{7, 21}, Case{9, 9}, Case{8, 1}, Case{1, 2}, Case{40, 81}}) {
        SCOPED_TRACE(testing::Message() << "H = " << c.H << ", W = " << c.W);
        Scene scene(c.H, c.W);
        for (int offset = 0; offset < c.W; ++offset) {
            for (CopyKernel kernel : kKernels)
                ASSERT_EQ(scene.Draw(offset, kernel), scene.Expected(offset))
                    << "offset " << offset << ", " << KernelName(kernel);
        }
        // Outside the disc every pixel shows the top row at the offset.
        scene.Run(c.W - 1);
        EXPECT_EQ(g_screen.pixels[0].Value(), scene.texels[size_t(c.W - 1)].Value());
    }
}

// The rotation: offsets 0, W - 1, ..., 1, then 0 again; one event per frame.
TEST(Frames, OneColumnPerFrameAndAFullTurnInWFrames) {
    struct Case {
        int32_t H, W;
    };
    for (const Case c : {Case{8, 16}, Case{8, 24}, Case{9, 9}, Case{8, 1}}) {
        const int32_t W = c.W;
        SCOPED_TRACE(testing::Message() << "W = " << W);
        Scene scene(c.H, W);
        for (int n = 0; n < W; ++n) fakesdl::QueueMouseMotion(n, n);
        fakesdl::QueueQuit();
        RunFrames(scene.texels.data());

        const std::vector<fakesdl::Upload>& uploads = fakesdl::Uploads();
        ASSERT_EQ(uploads.size(), size_t(W) + 1);
        for (size_t f = 0; f < uploads.size(); ++f) {
            const int offset = int((W - int(f) % W) % W);
            EXPECT_EQ(uploads[f].pixels, scene.Expected(offset)) << "frame " << f << ", offset " << offset;
        }
        EXPECT_EQ(uploads[0].pixels[0], scene.texels[0].Value());  // background: the top-left texel
        EXPECT_EQ(uploads[1].pixels[0], scene.texels[size_t(W - 1)].Value());
        EXPECT_EQ(uploads[size_t(W)].pixels, uploads[0].pixels);
        EXPECT_EQ(g_input.mouseX, W - 1);
    }
}

TEST(Frames, HeightOneAlternatesBetweenTheTopRowTexels) {
    Scene scene(1, 2);
    for (int n = 0; n < 3; ++n) fakesdl::QueueKeyDown(SDLK_a);
    fakesdl::QueueQuit();
    RunFrames(scene.texels.data());
    std::vector<uint32_t> shown;
    for (const fakesdl::Upload& u : fakesdl::Uploads()) shown.push_back(u.pixels.at(0));
    const std::vector<CColor>& t = scene.texels;
    EXPECT_EQ(shown, (std::vector<uint32_t>{t[0].Value(), t[1].Value(), t[0].Value(), t[1].Value()}));
}

// Each frame is exactly: upload, show, one poll, 16 ms; the quit test comes
// after the delay, so events ahead of the quit cost one frame each.
TEST(Frames, CallsPerFrameUntilTheQuitIsTaken) {
    enum class Event { kMotion, kKey };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    const Case cases[] = {{"quit first", {}},
                          {"one motion", {Event::kMotion}},
                          {"one key", {Event::kKey}},
                          {"motion, key, motion", {Event::kMotion, Event::kKey, Event::kMotion}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(8, 16);
        for (Event e : c.events) {
            if (e == Event::kMotion) {
                fakesdl::QueueMouseMotion(3, 4);
            } else {
                fakesdl::QueueKeyDown(SDLK_ESCAPE);
            }
        }
        fakesdl::QueueQuit();
        RunFrames(scene.texels.data());

        const std::string pixels = fakesdl::Ptr(g_screen.pixels);
        const std::vector<std::string> frame = {
            "SDL_UpdateTexture(texture, null, " + pixels + ", 32)",
            "SDL_RenderCopy(renderer, texture, null, null)",
            "SDL_RenderPresent(renderer)",
            "SDL_PollEvent(event)",
            "SDL_Delay(16)",
        };
        std::vector<std::string> expected;
        for (size_t n = 0; n <= c.events.size(); ++n) expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(scene.FrameCalls(), expected);
        EXPECT_TRUE(g_input.IsQuit());
        ASSERT_EQ(fakesdl::Uploads().size(), c.events.size() + 1);
        EXPECT_EQ(fakesdl::Uploads()[0].pixels, scene.Expected(0)) << "the first frame is complete";
    }
}

// What a caller may write into the table (u <= W, v < H), beyond what
// BuildProjection makes.
enum class Table {
    kBuilt,          // as built
    kScattered,      // built, one entry in 16 anywhere in the map
    kRandom,         // every entry anywhere
    kLastTexel,      // every entry the map's last texel
    kRightLimb,      // every entry u = W, the largest a caller may write
    kRowsOfColumns,  // columns stepping by 0-2 or up to 300, wrapping past W
    kSpreads,        // eight columns spread over 7, 15, 16, 17 or 255, or falling
    kSpreadsOfFour,  // four columns spread over 3, 15, 16, 17 or 255, or falling
    kTexelByTexel,   // the map in reading order, across row ends and past its end
    kMapEnd,         // runs of the map's last texels, ending 8 before to 8 past its end
};

// Fills the scene's table as `kind` says; `next(n)` gives 0..n-1.
void WriteTable(Table kind, const std::function<uint32_t(uint32_t)>& next) {
    const int32_t H = g_texHeight, W = g_texWidth;
    const size_t count = size_t(H) * size_t(H);
    for (size_t n = 0; n < count; ++n) {
        const uint32_t i = uint32_t(n / size_t(H)), j = uint32_t(n % size_t(H));
        TexCoord& t = g_projection[n];
        switch (kind) {
            case Table::kBuilt: break;
            case Table::kScattered:
                if (next(16) == 0) t = TexCoord{uint16_t(next(uint32_t(W) + 1)), uint16_t(next(uint32_t(H)))};
                break;
            case Table::kRandom: t = TexCoord{uint16_t(next(uint32_t(W) + 1)), uint16_t(next(uint32_t(H)))}; break;
            case Table::kLastTexel: t = TexCoord{uint16_t(W - 1), uint16_t(H - 1)}; break;
            case Table::kRightLimb: t = TexCoord{uint16_t(W), uint16_t(i)}; break;
            case Table::kRowsOfColumns: {
                const uint16_t previous = j == 0 ? 0 : g_projection[n - 1].u;
                const uint32_t step = next(4) == 0 ? next(300) : next(3);
                t = TexCoord{uint16_t((previous + step) % uint32_t(W + 1)), uint16_t(i)};
                break;
            }
            case Table::kSpreads:
            case Table::kSpreadsOfFour: {
                // In blocks of eight (AVX2) or four (NEON) entries: all lanes
                // but the last one column apart, the last at the spread from
                // lane 0 (each side of the sixteen the vector kernels load), or
                // lane 0 right of the rest.
                const uint32_t lanes = kind == Table::kSpreads ? 8 : 4;
                const int32_t spreads[] = {int32_t(lanes) - 1, 15, 16, 17, 255, -1};
                const uint32_t block = j / lanes, lane = j % lanes;
                const int32_t spread = spreads[(i + block) % 6];
                const int32_t base = 1 + int32_t((37 * block + 11 * i) % uint32_t(W - 257));
                const int32_t u = lane == lanes - 1         ? base + spread
                                  : spread < 0 && lane == 0 ? base + 9
                                                            : base + int32_t(lane);
                t = TexCoord{uint16_t(u), uint16_t(i)};
                break;
            }
            case Table::kTexelByTexel: {
                const size_t texel = (n + 3 * size_t(i)) % (size_t(W) * size_t(H));
                t = TexCoord{uint16_t(texel % size_t(W)), uint16_t(texel / size_t(W))};
                break;
            }
            case Table::kMapEnd: {
                // Row i starts at 24 - i % 17 texels before the end; what
                // would lie past it is the last texel.
                const size_t last = size_t(W) * size_t(H) - 1;
                size_t texel = last + 1 - 24 + j + i % 17;
                texel = texel > last ? last : texel;
                t = TexCoord{uint16_t(texel % size_t(W)), uint16_t(texel / size_t(W))};
                break;
            }
        }
    }
}

// Every kernel writes the frame the table says, at every offset: the built
// disc (runs, near and far columns, the wrap anywhere), odd heights, heights
// below eight and not a multiple of it, one column, and tables written by
// the caller. Each reads from a map that an inaccessible page follows, so
// that reading past its end, even for texels a kernel then drops, faults.
TEST(Frames, BothLoopsWriteTheFrameTheTableSays) {
    struct Case {
        const char* name;
        int32_t H, W;
        Table table;
    };
    const Case cases[] = {{"built 64", 64, 128, Table::kBuilt},
                          {"built 40 x 81", 40, 81, Table::kBuilt},
                          {"built 33 x 66", 33, 66, Table::kBuilt},
                          {"built 13 x 27", 13, 27, Table::kBuilt},
                          {"built 5 x 11", 5, 11, Table::kBuilt},
                          {"built 24 x 3", 24, 3, Table::kBuilt},
                          {"built 17 x 1", 17, 1, Table::kBuilt},
                          {"built 16 x 1000", 16, 1000, Table::kBuilt},
                          {"scattered", 64, 128, Table::kScattered},
                          {"scattered 37 x 200", 37, 200, Table::kScattered},
                          {"random", 48, 96, Table::kRandom},
                          {"random 7 x 1", 7, 1, Table::kRandom},
                          {"random 11 x 5", 11, 5, Table::kRandom},
                          {"last texel", 32, 64, Table::kLastTexel},
                          {"right limb", 19, 38, Table::kRightLimb},
                          {"rows of columns", 24, 700, Table::kRowsOfColumns},
                          {"spreads", 48, 600, Table::kSpreads},
                          {"spreads of four", 48, 600, Table::kSpreadsOfFour},
                          {"spreads of four 23 x 300", 23, 300, Table::kSpreadsOfFour},
                          {"texel by texel", 24, 20, Table::kTexelByTexel},
                          {"texel by texel 21 x 5", 21, 5, Table::kTexelByTexel},
                          {"map end", 34, 9, Table::kMapEnd}};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.H, c.W);
        WriteTable(c.table, next);
        const GuardedMap guarded(scene.texels);
        ASSERT_NE(guarded.Texels(), nullptr);
        for (int offset = 0; offset < c.W; ++offset) {
            const std::vector<uint32_t> expected = scene.Expected(offset);
            for (CopyKernel kernel : kKernels)
                ASSERT_EQ(scene.Draw(offset, kernel, guarded.Texels()), expected)
                    << "offset " << offset << ", " << KernelName(kernel);
        }
    }
}

// The same frame on every build, from every kernel: the hashes are of each
// pixel's bytes (blue, green, red, alpha) over the built table and the
// scene's map; tests/app/same_pixels.py printed them from the reference
// table, which GlobeProjectionTest holds the x86-64 build to.
TEST(Frames, SameFrameOnEveryBuild) {
    struct Case {
        int32_t H, W;
        int offset;
        uint64_t hash;
    };
    const Case cases[] = {
        {8, 16, 0, 0x1902adaf311685e8u},      {26, 52, 51, 0x2a3c8c08f8b47924u},  {33, 65, 7, 0xff4a71e1fd71f405u},
        {100, 333, 200, 0x6be65b92976fc9a5u}, {255, 511, 1, 0x2ba59f181faf20b4u}, {512, 1024, 300, 0xead1810ff2628e29u},
    };
    for (const Case& c : cases) {
        Scene scene(c.H, c.W);
        for (CopyKernel kernel : kKernels) {
            uint64_t hash = testsupport::kFnv1aStart;
            for (uint32_t pixel : scene.Draw(c.offset, kernel)) hash = testsupport::Fnv1aWord(pixel, hash);
            EXPECT_EQ(hash, c.hash) << "H = " << c.H << ", W = " << c.W << ", offset " << c.offset << ", "
                                    << KernelName(kernel);
        }
    }
}

// DrawGlobe keeps nothing from one frame to the next: whatever the caller
// does to the table or the map's width between two frames, the next frame
// is the one the table says now.
TEST(Frames, AFrameFollowsTheTableAsItIsNow) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
    };
    // clang-format off
    const Case cases[] = {
        {"entries rewritten in place",
         [](Scene&) {
             for (int32_t n = 0; n < g_texHeight * g_texHeight; ++n)
                 g_projection[n] = TexCoord{uint16_t(n % (g_texWidth + 1)), uint16_t(n % g_texHeight)};
         }},
        // The allocator mostly hands back the same address for a table of
        // the same size; the new one holds the rows in reverse.
        {"freed, and another of the same size built and filled",
         [](Scene&) {
             const int32_t H = g_texHeight;
             free(g_projection);
             BuildProjection();
             for (int32_t i = 0; i < H / 2; ++i) {
                 for (int32_t j = 0; j < H; ++j)
                     std::swap(g_projection[i * H + j], g_projection[(H - 1 - i) * H + j]);
             }
         }},
        {"the map made wider", [](Scene& scene) { scene.SetMap(2 * g_texWidth + 5); }},
        {"the map made narrower, the table built for it",
         [](Scene& scene) {
             scene.SetMap(7);
             free(g_projection);
             BuildProjection();
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(16, 32);
        for (CopyKernel kernel : kKernels) ASSERT_EQ(scene.Draw(5, kernel), scene.Expected(5));
        c.change(scene);
        for (int offset : {0, 5, g_texWidth - 1}) {
            const std::vector<uint32_t> expected = scene.Expected(offset);
            for (CopyKernel kernel : kKernels)
                ASSERT_EQ(scene.Draw(offset, kernel), expected) << "offset " << offset << ", " << KernelName(kernel);
        }
    }
}

}  // namespace
