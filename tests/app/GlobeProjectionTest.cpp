#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Projection.h"
#include "support/Child.h"
#include "support/Hash.h"
#include "support/Memory.h"
#include "support/Python.h"

namespace {

// Builds the table for H x W into a vector and frees the global one.
std::vector<TexCoord> Table(int32_t H, int32_t W) {
    g_texHeight = H;
    g_texWidth = W;
    BuildProjection();
    std::vector<TexCoord> table(g_projection, g_projection + size_t(H) * size_t(H));
    free(g_projection);
    g_projection = nullptr;
    return table;
}

const TexCoord& At(const std::vector<TexCoord>& table, int32_t H, int32_t i, int32_t j) {
    return table[size_t(i) * size_t(H) + size_t(j)];
}

std::string Show(const TexCoord& t) { return "(" + std::to_string(t.u) + ", " + std::to_string(t.v) + ")"; }

TEST(Projection, EightByEightForAMapOfSixteen) {
    // u per pixel; -1 marks an outside pixel (0, 0); an inside one has v = row.
    // clang-format off
    const int expected[8][8] = {
        {-1, -1, -1, -1, 4, -1, -1, -1}, {-1, -1, 1, 3, 4, 4, 6, -1},
        {-1, 1, 2, 3, 4, 4, 5, 6},       {-1, 1, 2, 3, 4, 4, 5, 6},
        {0, 1, 2, 3, 4, 4, 5, 6},        {-1, 1, 2, 3, 4, 4, 5, 6},
        {-1, 1, 2, 3, 4, 4, 5, 6},       {-1, -1, 1, 3, 4, 4, 6, -1},
    };
    // clang-format on
    const std::vector<TexCoord> table = Table(8, 16);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            const TexCoord& t = At(table, 8, i, j);
            const int e = expected[i][j];
            EXPECT_EQ(t.u, e < 0 ? 0 : e) << "row " << i << " column " << j;
            EXPECT_EQ(t.v, e < 0 ? 0 : i) << "row " << i << " column " << j;
        }
    }
}

TEST(Projection, PixelsOnTheCircleOfTwentySix) {
    const std::vector<TexCoord> table = Table(26, 52);
    struct Case {
        int i, j;
        bool inside;
        int u;  // checked when >= 0
    };
    // clang-format off
    const Case cases[] = {
        {13, 0, true, 0},  // left limb of the middle row
        {8, 1, true, -1},   {8, 25, true, 26},  // r is exactly 12: x = -1 and 1
        {18, 1, true, -1},  {18, 25, true, 26},
        {1, 8, false, 0},   {1, 18, false, 0},  // r = 4.9999995: x just beyond 1
        {25, 8, false, 0},  {25, 18, false, 0},
        {0, 13, true, 13},  // the top row's one pixel
    };
    // clang-format on
    for (const Case& c : cases) {
        const TexCoord& t = At(table, 26, c.i, c.j);
        if (c.inside) {
            EXPECT_EQ(t.v, c.i) << "row " << c.i << " column " << c.j << " should be inside";
            if (c.u >= 0) {
                EXPECT_EQ(t.u, c.u) << "row " << c.i << " column " << c.j;
            }
        } else {
            EXPECT_EQ(t.u, 0) << "row " << c.i << " column " << c.j << " should be outside";
            EXPECT_EQ(t.v, 0) << "row " << c.i << " column " << c.j << " should be outside";
        }
    }
    // The pixels next to those on the circle, further out, are outside.
    for (const std::pair<int, int>& p : {std::pair<int, int>{8, 0}, {18, 0}, {7, 1}, {19, 1}}) {
        EXPECT_EQ(Show(At(table, 26, p.first, p.second)), "(0, 0)") << "row " << p.first;
    }
}

// The rim: even H holds one pixel of row 0 (column H/2) and one of column 0
// (row H/2), odd H none; the last row and column always hold some.
TEST(Projection, RimForEvenAndOddHeights) {
    for (int32_t H : {2, 3, 4, 5, 7, 8, 9, 26, 63, 64, 255, 256}) {
        const std::vector<TexCoord> table = Table(H, 2 * H);
        std::vector<int> top, left;
        int bottom = 0, right = 0;
        for (int32_t k = 0; k < H; ++k) {
            const TexCoord& t = At(table, H, 0, k);
            if (t.u != 0 || t.v != 0) top.push_back(k);
            if (At(table, H, k, 0).v != 0) left.push_back(k);
            if (At(table, H, H - 1, k).v != 0) ++bottom;
            if (At(table, H, k, H - 1).v != 0) ++right;
        }
        if (H % 2 == 0) {
            EXPECT_EQ(top, std::vector<int>{H / 2}) << "H = " << H;
            EXPECT_EQ(left, std::vector<int>{H / 2}) << "H = " << H;
            EXPECT_EQ(Show(At(table, H, 0, H / 2)), Show(TexCoord{uint16_t(H / 2), 0})) << "H = " << H;
            EXPECT_EQ(At(table, H, H / 2, 0).u, 0) << "H = " << H;
        } else {
            EXPECT_TRUE(top.empty()) << "H = " << H;
            EXPECT_TRUE(left.empty()) << "H = " << H;
        }
        EXPECT_GT(bottom, 0) << "H = " << H;
        EXPECT_GT(right, 0) << "H = " << H;
    }
}

// The table from its steps as they stand, one asin per pixel: the table's
// mirrored rows and shared arcsines rely on this maths library's asin being
// odd to the bit, and this holds them to it on every platform, Windows
// included, where the reference script cannot run.
std::vector<TexCoord> DirectTable(int32_t H, int32_t W) {
    std::vector<TexCoord> table(size_t(H) * size_t(H));
    const float half = float(double(H) * 0.5);
    for (int32_t i = 0; i < H; ++i) {
        const double y = (double(i) - double(half)) / double(half);
        const float a = float(std::asin(y));
        const float r = float(std::cos(double(a)) * double(half));
        for (int32_t j = 0; j < H; ++j) {
            const double x = (double(j) - double(half)) / double(r);
            TexCoord t{0, 0};
            if (x >= -1.0 && x <= 1.0) {
                const float s = float(std::asin(x) + 1.5707963267948966);
                const double q = ((double(W) * double(s)) * 0.5) / 3.141592653589793;
                t = TexCoord{uint16_t(int32_t(q)), uint16_t(i)};
            }
            table[size_t(i) * size_t(H) + size_t(j)] = t;
        }
    }
    return table;
}

// Rows mirrored about the middle share their columns. Odd H computes every
// row, so the two rows of a pair are held to each other; even H copies the
// rows below the middle from those above, so there the copies are held to
// their steps taken one pixel at a time.
TEST(Projection, RowsMirroredAboutTheMiddleShareTheirColumns) {
    for (int32_t H : {5, 8, 26, 101, 512}) {
        const int32_t W = 2 * H + 1;
        const std::vector<TexCoord> table = Table(H, W);
        const bool copied = H % 2 == 0;
        const std::vector<TexCoord> direct = copied ? DirectTable(H, W) : std::vector<TexCoord>();
        for (int32_t i = copied ? H / 2 + 1 : 1; i < H; ++i) {
            for (int32_t j = 0; j < H; ++j) {
                const TexCoord& a = At(table, H, i, j);
                if (copied) {
                    const TexCoord& d = At(direct, H, i, j);
                    ASSERT_EQ(Show(a), Show(d)) << "H = " << H << " row " << i << " column " << j;
                } else {
                    const TexCoord& b = At(table, H, H - i, j);
                    ASSERT_EQ(a.u, b.u) << "H = " << H << " rows " << i << " and " << H - i << " column " << j;
                    ASSERT_EQ(a.v == 0, b.v == 0) << "H = " << H << " rows " << i << " and " << H - i;
                }
            }
        }
    }
}

// Every column lies in 0..floor(W/2), the middle of the centre row takes
// floor(W/4) and its left end 0, whatever the width.
TEST(Projection, ColumnsForEveryWidth) {
    struct Case {
        int32_t H, W;
    };
    const Case cases[] = {{120, 240}, {8, 1},    {8, 2},   {8, 3},      {8, 7},     {26, 26},
                          {26, 78},   {64, 192}, {64, 64}, {10, 65535}, {256, 511}, {2, 65534}};
    for (const Case& c : cases) {
        const std::vector<TexCoord> table = Table(c.H, c.W);
        int maxU = 0;
        for (const TexCoord& t : table) maxU = std::max(maxU, int(t.u));
        EXPECT_LE(maxU, c.W / 2) << "H = " << c.H << ", W = " << c.W;
        EXPECT_EQ(At(table, c.H, c.H / 2, c.H / 2).u, c.W / 4) << "H = " << c.H << ", W = " << c.W;
        EXPECT_EQ(At(table, c.H, c.H / 2, c.H / 2).v, c.H / 2) << "H = " << c.H << ", W = " << c.W;
        EXPECT_EQ(Show(At(table, c.H, c.H / 2, 0)), Show(TexCoord{0, uint16_t(c.H / 2)}))
            << "H = " << c.H << ", W = " << c.W;
    }
}

TEST(Projection, WidthOneGivesColumnZeroEverywhere) {
    const std::vector<TexCoord> table = Table(33, 1);
    for (int32_t i = 0; i < 33; ++i)
        for (int32_t j = 0; j < 33; ++j) {
            const TexCoord& t = At(table, 33, i, j);
            EXPECT_EQ(t.u, 0) << "row " << i << " column " << j;
            EXPECT_TRUE(t.v == 0 || t.v == i) << "row " << i << " column " << j;
        }
    EXPECT_EQ(At(table, 33, 16, 16).v, 16);
}

TEST(Projection, HeightOneIsOnePixelOutside) {
    for (int32_t W : {1, 2, 5}) {
        const std::vector<TexCoord> table = Table(1, W);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(Show(table[0]), "(0, 0)") << "W = " << W;
    }
}

// ---------------------------------------------------------------------------
// Whole tables against the independent reference script
// ---------------------------------------------------------------------------

struct Size {
    int32_t H, W;
};

std::vector<Size> ReferenceSizes() {
    std::vector<Size> sizes;
    for (int32_t H = 1; H <= 64; ++H)
        for (int32_t W : {1, 2, 3, H, 2 * H, 2 * H + 1, 3 * H, 65535}) sizes.push_back({H, W});
    for (int32_t H : {255, 256, 511, 512, 1024})
        for (int32_t W : {1, 2 * H, 2 * H + 1}) sizes.push_back({H, W});
    sizes.push_back({1023, 65535});
    return sizes;
}

// One row of the script's output decoded into entries.
bool DecodeRow(const std::string& line, int32_t i, int32_t H, std::vector<TexCoord>* row) {
    row->clear();
    std::istringstream in(line);
    long token;
    while (in >> token) {
        if (token < 0) {
            row->insert(row->end(), size_t(-token), TexCoord{0, 0});
        } else {
            row->push_back(TexCoord{uint16_t(token), uint16_t(i)});
        }
    }
    return int32_t(row->size()) == H;
}

TEST(Projection, MatchesTheReferenceOverManySizes) {
    REQUIRE_PYTHON("");
    const std::vector<Size> sizes = ReferenceSizes();
    std::string args;
    for (const Size& s : sizes) args += " " + std::to_string(s.H) + " " + std::to_string(s.W);
    const std::string command = testsupport::PythonCommand("app/projection_reference.py", args);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);

    std::string line;
    auto readLine = [&]() {
        line.clear();
        int c;
        while ((c = fgetc(pipe)) != EOF && c != '\n') line.push_back(char(c));
        return c != EOF || !line.empty();
    };
    std::vector<TexCoord> row;
    int mismatches = 0;
    for (const Size& s : sizes) {
        ASSERT_TRUE(readLine()) << "reference ended before H = " << s.H << ", W = " << s.W;
        ASSERT_EQ(line, "size " + std::to_string(s.H) + " " + std::to_string(s.W));
        const std::vector<TexCoord> table = Table(s.H, s.W);
        for (int32_t i = 0; i < s.H; ++i) {
            ASSERT_TRUE(readLine()) << "H = " << s.H << ", W = " << s.W << ", row " << i;
            ASSERT_TRUE(DecodeRow(line, i, s.H, &row)) << "bad reference row " << i << ": " << line;
            for (int32_t j = 0; j < s.H && mismatches < 20; ++j) {
                const TexCoord& got = At(table, s.H, i, j);
                if (got.u != row[j].u || got.v != row[j].v) {
                    ADD_FAILURE() << "H = " << s.H << ", W = " << s.W << ": row " << i << " column " << j << " is "
                                  << Show(got) << ", reference " << Show(row[j]);
                    ++mismatches;
                    break;  // the first difference of each row is enough
                }
            }
        }
    }
    EXPECT_FALSE(readLine()) << "reference printed more: " << line;
    EXPECT_EQ(pclose(pipe), 0);
}

TEST(Projection, MatchesItsStepsTakenOnePixelAtATime) {
    std::vector<Size> sizes;
    for (int32_t H = 1; H <= 128; ++H)
        for (int32_t W : {2 * H, 2 * H + 1, 65535}) sizes.push_back({H, W});
    for (int32_t H : {255, 256, 511, 512, 1023, 1024, 2048}) sizes.push_back({H, 2 * H});
    for (const Size& s : sizes) {
        const std::vector<TexCoord> table = Table(s.H, s.W);
        const std::vector<TexCoord> direct = DirectTable(s.H, s.W);
        size_t k = 0;
        while (k < table.size() && table[k].u == direct[k].u && table[k].v == direct[k].v) ++k;
        if (k < table.size()) {
            FAIL() << "H = " << s.H << ", W = " << s.W << ": row " << k / size_t(s.H) << " column " << k % size_t(s.H)
                   << " is " << Show(table[k]) << ", its steps give " << Show(direct[k]);
        }
    }
}

// The same table on every build, to the bit: x86-64, 32-bit Windows and
// 64-bit ARM, whose compilers and maths libraries differ (fused multiply-adds,
// asin's code paths). The hashes are of each entry's bytes, u then v,
// little-endian; tests/app/same_pixels.py printed them from the reference
// script, which the test above holds the x86-64 build to. Odd and even
// heights, widths other than 2H, and a few of 2H.
TEST(Projection, SameTableOnEveryBuild) {
    struct Case {
        int32_t H, W;
        uint64_t hash;
    };
    const Case cases[] = {
        {1, 1, 0x4d25767f9dce13f5u},      {2, 5, 0xcf7bba439df01885u},      {3, 7, 0xc4565e3b355df4b5u},
        {7, 21, 0xc54db469eef04405u},     {8, 16, 0xcc22ed4387223df6u},     {26, 52, 0x8555fb2d777ca221u},
        {33, 65, 0x3859f97643b92a95u},    {64, 100, 0x2df70dd06202d4b4u},   {101, 202, 0xd38fe8a7154c4105u},
        {127, 64, 0xb27ed6ac7ab66995u},   {128, 383, 0xd9d6e1fbc346cbe0u},  {255, 511, 0xa726d2efa3d7dd85u},
        {256, 1000, 0xf0f2622e2fe5da25u}, {511, 1022, 0x66fe0a6403dee2c9u}, {512, 300, 0x49cf64934c0a540cu},
        {640, 1280, 0x0124c23377010b83u},
    };
    for (const Case& c : cases) {
        uint64_t hash = testsupport::kFnv1aStart;
        for (const TexCoord& t : Table(c.H, c.W))
            hash = testsupport::Fnv1aWord(uint32_t(t.u) | uint32_t(t.v) << 16, hash);
        EXPECT_EQ(hash, c.hash) << "H = " << c.H << ", W = " << c.W;
    }
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

#if defined(EARTH_MEMORY_CAP)
void BuildLargestUnderOneGiB() {
    testsupport::CapMemory(size_t(1) << 30);
    g_texHeight = 65535;
    g_texWidth = 131070;
    BuildProjection();
}
#endif

TEST(Projection, TableBeyondMemoryIsRefused) {
#ifdef EARTH_ASAN
    // ASan reserves terabytes of address space, so no address-space limit can
    // be set, and its allocator aborts rather than return null.
    GTEST_SKIP() << "address-space limit not usable under AddressSanitizer";
#elif defined(_WIN32)
    // The 32-bit refusal, which needs no limit, is in Win32SizeTest.
    GTEST_SKIP() << "no address-space limit on Windows";
#else
    // H = 65535 asks for 17 GB; with 1 GiB of address space malloc fails.
    EXPECT_CHILD_EXIT(BuildLargestUnderOneGiB(), 1, "BuildProjection : Out of memory\n");
#endif
}

}  // namespace
