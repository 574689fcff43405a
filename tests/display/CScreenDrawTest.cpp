/*
 * Checks the shapes that CScreen draws by looking at the pixels they leave in memory. Most tests
 * draw one shape on a fresh Canvas, whose guard words reveal writes outside the buffer, and
 * collect the changed pixels as a set of points. Those sets are compared with hand-written
 * vectors, with geometric rules, with the same shape on a larger buffer, or with Model, a slow
 * loop that tests each point. One test opens a screen through the SDL fake to see that the drawing
 * reaches the upload at Present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/CScreen.h"
#include "support/FakeSDL.h"

namespace {

// A pixel counts as drawn when it differs from this value, so a test must not draw in this colour:
// the shape would look empty.
const CColor kPaper = CColor::FromValue(0x11223344);
const CColor kInk = CColor::FromValue(0xAABBCCDD);

using Point = std::pair<int, int>;  // (x, y)
using Points = std::set<Point>;

// The order matters: Describe uses the value as an index into its names, and the random clipping
// test casts numbers from 0 to 4 to this type.
enum class Op { DrawRect, FillRect, DrawLine, DrawCircle, FillCircle };

// One call: rectangles and lines use a, b, c, d as x0, y0, x1, y1; circles use
// a, b, c as cx, cy, radius.
struct Shape {
    Op op;
    // The default lets a circle be written with three numbers, as in {Op::DrawCircle, 5, 5, 1}.
    int a, b, c, d = 0;
};

// Builds the text that names a shape in failure messages. The unused d is left out for circles, so
// the example {Op::DrawCircle, 5, 5, 1} reads "DrawCircle(5, 5, 1)".
std::string Describe(const Shape& s) {
    static const char* names[] = {"DrawRect", "FillRect", "DrawLine", "DrawCircle", "FillCircle"};
    std::string text = std::string(names[int(s.op)]) + "(" + std::to_string(s.a) + ", " + std::to_string(s.b) + ", " +
                       std::to_string(s.c);
    if (s.op != Op::DrawCircle && s.op != Op::FillCircle) text += ", " + std::to_string(s.d);
    return text + ")";
}

// Maps a Shape to the CScreen method it stands for, passing the numbers through unclipped and
// unsorted so that the method itself meets reversed or far-off arguments.
void Draw(CScreen& screen, const Shape& s, CColor color) {
    switch (s.op) {
        case Op::DrawRect: screen.DrawRect(s.a, s.b, s.c, s.d, color); break;
        case Op::FillRect: screen.FillRect(s.a, s.b, s.c, s.d, color); break;
        case Op::DrawLine: screen.DrawLine(s.a, s.b, s.c, s.d, color); break;
        case Op::DrawCircle: screen.DrawCircle(s.a, s.b, s.c, color); break;
        case Op::FillCircle: screen.FillCircle(s.a, s.b, s.c, color); break;
    }
}

// The same shape moved by (dx, dy).
Shape Moved(Shape s, int dx, int dy) {
    s.a += dx;
    s.b += dy;
    // For circles c is a radius, so shifting it would change the size instead of the place.
    if (s.op != Op::DrawCircle && s.op != Op::FillCircle) {
        s.c += dx;
        s.d += dy;
    }
    return s;
}

// A screen over a buffer of our own, filled with kPaper, with guard words
// before and after it that no drawing may touch.
class Canvas {
public:
    // The buffer lies inside store with kGuard words on both sides. A 12 x 10 canvas holds 120 + 2
    // * 64 = 248 words, and pixels points at word 64. The store must not be resized afterwards,
    // since pixels points into it.
    Canvas(int width, int height) : store(size_t(width) * size_t(height) + 2 * kGuard, kPaper) {
        screen.width = width;
        screen.height = height;
        screen.pixels = store.data() + kGuard;
    }
    // A copied canvas would own a new store while its screen still pointed into the old one.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Reads without a bounds check, so callers must keep x and y inside the canvas.
    uint32_t At(int x, int y) const { return screen.pixels[size_t(y) * screen.width + x].Value(); }
    Points Inked() const {
        Points inked;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                if (At(x, y) != kPaper.Value()) inked.insert({x, y});
        return inked;
    }
    // Looks only at the words before and after the buffer. A write that runs off the side of a
    // middle row lands in a neighbouring row instead, and shows up only when the pixels are
    // compared.
    bool GuardsIntact() const {
        size_t count = size_t(screen.width) * size_t(screen.height);
        for (size_t i = 0; i < kGuard; ++i)
            if (store[i].Value() != kPaper.Value() || store[kGuard + count + i].Value() != kPaper.Value()) return false;
        return true;
    }

    CScreen screen;

private:
    static constexpr size_t kGuard = 64;
    std::vector<CColor> store;
};

// Draws on a canvas made for this one call, so earlier shapes cannot leak into the result. The
// guard check is an EXPECT, so the points are still returned when it fails.
Points Inked(const Shape& shape, int width, int height) {
    Canvas canvas(width, height);
    Draw(canvas.screen, shape, kInk);
    EXPECT_TRUE(canvas.GuardsIntact()) << Describe(shape);
    return canvas.Inked();
}

// The pixels of the box with corners (x0, y0) and (x1, y1), both included.
Points Box(int x0, int y0, int x1, int y1) {
    // Reversed corners give an empty set, because the loops then do not run.
    Points box;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) box.insert({x, y});
    return box;
}

// Pixels shared by several parts appear once, so the parts may overlap.
Points Join(std::initializer_list<Points> parts) {
    Points all;
    for (const Points& part : parts) all.insert(part.begin(), part.end());
    return all;
}

// The operations step by step as first written, with each point tested on its
// own: slow and plainly right, the reference for arguments far outside.
class Model {
public:
    // Keeps a reference to the canvas's screen, so the canvas must outlive the model.
    explicit Model(Canvas& canvas) : s(canvas.screen) {}

    void Run(const Shape& shape) {
        switch (shape.op) {
            case Op::DrawLine: Line(shape.a, shape.b, shape.c, shape.d); break;
            case Op::DrawCircle: Circle(shape.a, shape.b, shape.c, false); break;
            case Op::FillCircle: Circle(shape.a, shape.b, shape.c, true); break;
            // Rectangles have no step-by-step version here; asking for one fails the test instead
            // of comparing with an empty canvas.
            default: FAIL() << "no model for " << Describe(shape);
        }
    }

private:
    // Takes 64-bit coordinates and tests them before forming the index, so a point far outside is
    // dropped rather than wrapped to a pixel inside.
    void Put(int64_t x, int64_t y) {
        if (x >= 0 && x < s.width && y >= 0 && y < s.height) s.pixels[y * s.width + x] = kInk;
    }
    void Span(int64_t y, int64_t x0, int64_t x1) {  // spans of far discs are long
        // Clamps to one column beyond either side, which Put then drops. A span of any length
        // therefore costs at most width + 2 steps.
        for (int64_t x = std::max<int64_t>(x0, -1); x <= std::min<int64_t>(x1, s.width); ++x) Put(x, y);
    }
    static int64_t Sign(int64_t v) { return (v > 0) - (v < 0); }

    // Steps along the longer axis and lets err decide when the shorter one moves. For (0, 0) to
    // (2, 1), err starts at -2; after the first pixel it reaches 0, so y becomes 1 and err drops
    // to -4. The next pixels are (1, 1) and (2, 1).
    void Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        int64_t dx = x1 - x0, dy = y1 - y0, sx = Sign(dx), sy = Sign(dy);
        int64_t ax = dx * sx, ay = dy * sy;
        int64_t x = x0, y = y0;
        // Equal ends come here with sx 0, so the loop condition fails at once and nothing is
        // drawn. Exact diagonals also take this branch.
        if (ax >= ay) {
            for (int64_t err = -ax; x != x1 + sx; x += sx) {
                Put(x, y);
                err += 2 * ay;
                if (err >= 0) y += sy, err -= 2 * ax;
            }
        } else {
            // Here ay is greater than ax, so sy is not zero and the loop reaches its end.
            for (int64_t err = -ay; y != y1 + sy; y += sy) {
                Put(x, y);
                err += 2 * ax;
                if (err >= 0) x += sx, err -= 2 * ay;
            }
        }
    }

    // Walks one eighth of the circle from x = 0 until x passes y and mirrors it to the rest. For
    // radius 2 it visits (0, 2) with d = -3, then (1, 2) with d = 9, and stops at x = 2, y = 1.
    // The outline then has rows of 3, 2, 2, 2 and 3 pixels.
    void Circle(int64_t cx, int64_t cy, int64_t radius, bool fill) {
        if (radius < 0) return;
        int64_t x = 0, y = radius, d = 5 - 4 * radius;
        while (y >= x) {
            if (fill) {
                Span(cy - x, cx - y, cx + y);
                Span(cy + x, cx - y, cx + y);
                // The rows at distance y are filled only on the step that is about to leave them,
                // when x is widest. For radius 2 that is x = 1, which gives the outer rows 3
                // pixels.
                if (d > 0) {
                    Span(cy - y, cx - x, cx + x);
                    Span(cy + y, cx - x, cx + x);
                }
            } else {
                // Where x is 0 or equals y, some of the eight mirrored points coincide and are
                // simply written twice.
                for (int64_t sx : {-1, 1})
                    for (int64_t sy : {-1, 1}) {
                        Put(cx + sx * x, cy + sy * y);
                        Put(cx + sx * y, cy + sy * x);
                    }
            }
            if (d > 0) {
                // Both corrections use the new value: y is lowered before it enters d, and x is
                // raised before it does. Swapping either pair changes the shape.
                --y;
                d -= 8 * y;
            }
            ++x;
            d += 8 * x + 4;
        }
    }

    CScreen& s;
};

// Pixel counts of the rows that hold any pixel, top to bottom.
std::vector<int> RowCounts(const Points& points) {
    // An ordered map keeps the counts from top to bottom. Row numbers are lost and empty rows
    // leave no entry, so position has to be checked separately.
    std::map<int, int> rows;
    for (const Point& p : points) ++rows[p.second];
    std::vector<int> counts;
    for (const auto& row : rows) counts.push_back(row.second);
    return counts;
}

// A shape with the full set of pixels it may change, so a missing pixel and an extra one both
// fail.
struct Vector {
    Shape shape;
    Points expected;
};

// The vectors also pin down that reversed corners are not swapped: DrawRect(6, 1, 2, 4) leaves
// only its two sides in rows 2 and 3, and FillRect with the same numbers draws nothing.
TEST(DrawVectors, EachOperationWritesExactlyItsPixels) {
    const Vector vectors[] = {
        // Rectangles: outline reaches x1 and y1, fill stops one short.
        {{Op::DrawRect, 2, 1, 6, 4}, Join({Box(2, 1, 6, 1), Box(2, 4, 6, 4), Box(2, 2, 2, 3), Box(6, 2, 6, 3)})},
        {{Op::FillRect, 2, 1, 6, 4}, Box(2, 1, 5, 3)},
        {{Op::DrawRect, 3, 3, 3, 3}, {{3, 3}}},
        {{Op::FillRect, 3, 3, 3, 3}, {}},
        {{Op::FillRect, 3, 3, 4, 4}, {{3, 3}}},
        {{Op::DrawRect, 1, 2, 5, 2}, Box(1, 2, 5, 2)},
        {{Op::DrawRect, 2, 1, 2, 5}, Box(2, 1, 2, 5)},
        {{Op::DrawRect, 1, 2, 5, 3}, Box(1, 2, 5, 3)},
        {{Op::DrawRect, 6, 1, 2, 4}, Join({Box(2, 2, 2, 3), Box(6, 2, 6, 3)})},
        {{Op::DrawRect, 2, 4, 6, 1}, Join({Box(2, 1, 6, 1), Box(2, 4, 6, 4)})},
        {{Op::FillRect, 6, 1, 2, 4}, {}},
        {{Op::FillRect, 2, 4, 6, 1}, {}},
        // Lines, both directions; halves round away from the first end.
        {{Op::DrawLine, 0, 0, 7, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
        {{Op::DrawLine, 7, 3, 0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
        {{Op::DrawLine, 0, 0, 2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
        {{Op::DrawLine, 2, 1, 0, 0}, {{2, 1}, {1, 0}, {0, 0}}},
        {{Op::DrawLine, 0, 0, 3, 7}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}},
        {{Op::DrawLine, 0, 0, 1, 2}, {{0, 0}, {1, 1}, {1, 2}}},
        {{Op::DrawLine, 1, 2, 0, 0}, {{1, 2}, {0, 1}, {0, 0}}},
        {{Op::DrawLine, 5, 0, 0, 5}, {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}},
        {{Op::DrawLine, 0, 5, 5, 0}, {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}},
        {{Op::DrawLine, 0, 0, 6, 0}, Box(0, 0, 6, 0)},
        {{Op::DrawLine, 6, 0, 0, 0}, Box(0, 0, 6, 0)},
        {{Op::DrawLine, 0, 5, 0, 0}, Box(0, 0, 0, 5)},
        {{Op::DrawLine, 0, 0, 0, 5}, Box(0, 0, 0, 5)},
        {{Op::DrawLine, 4, 4, 4, 4}, {}},
        // Circles of the smallest radii, and negative radii.
        {{Op::DrawCircle, 5, 5, 0}, {{5, 5}}},
        {{Op::DrawCircle, 5, 5, 1}, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}},
        {{Op::FillCircle, 5, 5, 0}, {{5, 5}}},
        {{Op::FillCircle, 5, 5, 1}, {{4, 5}, {5, 5}, {6, 5}, {5, 4}, {5, 6}}},
        {{Op::DrawCircle, 5, 5, -1}, {}},
        {{Op::FillCircle, 5, 5, -1}, {}},
        {{Op::DrawCircle, 5, 5, -7}, {}},
        {{Op::FillCircle, 5, 5, INT_MIN}, {}},
    };
    for (const Vector& v : vectors) EXPECT_EQ(Inked(v.shape, 12, 10), v.expected) << Describe(v.shape);
}

// Centre (5, 5) on an 11 x 11 canvas leaves room for these radii, so no row is clipped.
TEST(DrawVectors, SmallCirclesHaveTheirRowCounts) {
    struct Case {
        Op op;
        int radius;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {Op::DrawCircle, 0, {1}},
        {Op::DrawCircle, 1, {1, 2, 1}},
        {Op::DrawCircle, 2, {3, 2, 2, 2, 3}},
        {Op::DrawCircle, 3, {3, 2, 2, 2, 2, 2, 3}},
        {Op::FillCircle, 0, {1}},
        {Op::FillCircle, 1, {1, 3, 1}},
        {Op::FillCircle, 2, {3, 5, 5, 5, 3}},
        {Op::FillCircle, 3, {3, 5, 7, 7, 7, 5, 3}},
    };
    for (const Case& c : cases) {
        Shape shape{c.op, 5, 5, c.radius, 0};
        Points inked = Inked(shape, 11, 11);
        EXPECT_EQ(RowCounts(inked), c.rows) << Describe(shape);
        // Stops here on an empty result, where the search below would leave top at INT_MAX.
        ASSERT_FALSE(inked.empty());
        int top = INT_MAX;
        for (const Point& p : inked) top = std::min(top, p.second);
        // RowCounts forgets where the rows lie, so the top row fixes the place: radius 3 must
        // begin at row 2.
        EXPECT_EQ(top, 5 - c.radius) << Describe(shape);
    }
}

// The colour has alpha 0, so blending it or skipping transparent pixels would show; the word must
// arrive unchanged.
TEST(DrawVectors, ColourIsStoredWithItsAlpha) {
    const CColor clear = CColor::FromValue(0x00ABCDEF);
    // clang-format off
    const Shape shapes[] = {
        {Op::DrawRect, 1, 1, 6, 5}, {Op::FillRect, 1, 1, 6, 5}, {Op::DrawLine, 0, 7, 7, 0},
        {Op::DrawCircle, 4, 4, 3}, {Op::FillCircle, 4, 4, 3},
    };
    // clang-format on
    for (const Shape& shape : shapes) {
        Canvas canvas(8, 8);
        Draw(canvas.screen, shape, clear);
        Points inked = canvas.Inked();
        // Without this check a shape that drew nothing would pass, as the loop after it would have
        // no pixel to look at.
        EXPECT_FALSE(inked.empty()) << Describe(shape);
        for (const Point& p : inked) EXPECT_EQ(canvas.At(p.first, p.second), 0x00ABCDEFu) << Describe(shape);
    }
}

// The size is set and the shapes reach into it, so clipping alone would not stop the writes; the
// null buffer has to be noticed.
TEST(DrawScreen, WithoutBufferNothingIsDrawn) {
    CScreen screen;
    screen.width = 16;
    screen.height = 16;
    for (Op op : {Op::DrawRect, Op::FillRect, Op::DrawLine, Op::DrawCircle, Op::FillCircle})
        Draw(screen, {op, 2, 3, 9, 12}, kInk);
    EXPECT_EQ(screen.pixels, nullptr);
    EXPECT_EQ(screen.width, 16);
    EXPECT_EQ(screen.height, 16);
}

TEST(DrawScreen, DrawingOnAnOpenScreenShowsAtPresent) {
    fakesdl::Reset();
    CScreen screen;
    screen.Open("Shapes", 6, 4);
    screen.CreateBuffer();
    // Counted after the window and buffer exist, so that only calls made by the drawing itself
    // could raise it.
    size_t callsBefore = fakesdl::Calls().size();
    screen.FillRect(1, 1, 3, 3, kInk);
    screen.DrawLine(0, 3, 5, 3, kInk);
    EXPECT_EQ(fakesdl::Calls().size(), callsBefore);  // drawing touches only the buffer
    screen.Present();
    ASSERT_EQ(fakesdl::Uploads().size(), 1u);
    // Pixels that no shape touched are expected to be 0. FillRect(1, 1, 3, 3) covers columns and
    // rows 1 to 2, while the line reaches both of its ends and fills row 3.
    const uint32_t o = 0, X = kInk.Value();
    const std::vector<uint32_t> expected = {
        o, o, o, o, o, o,  //
        o, X, X, o, o, o,  //
        o, X, X, o, o, o,  //
        X, X, X, X, X, X,  //
    };
    EXPECT_EQ(fakesdl::Uploads()[0].pixels, expected);
    screen.Close();
}

// Rows of a set of points: row -> sorted columns.
std::map<int, std::vector<int>> Rows(const Points& points) {
    std::map<int, std::vector<int>> rows;
    // The set is ordered by x first, so columns arrive in rising order within a row and need no
    // sorting.
    for (const Point& p : points) rows[p.second].push_back(p.first);
    return rows;
}

// With centre 90 and radius up to 85 the shapes span 5 to 175 on a 181 x 181 canvas, so clipping
// plays no part in these rules.
TEST(DrawProperties, DiscIsTheOutlineAndWhatLiesBetweenItsSides) {
    const int c = 90;
    for (int radius = 0; radius <= 85; ++radius) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        Points outline = Inked({Op::DrawCircle, c, c, radius, 0}, 2 * c + 1, 2 * c + 1);
        Points disc = Inked({Op::FillCircle, c, c, radius, 0}, 2 * c + 1, 2 * c + 1);
        auto outlineRows = Rows(outline);
        auto discRows = Rows(disc);
        // A circle touches 2 * radius + 1 rows, and with the first row at c - radius this fixes
        // its height and place.
        ASSERT_EQ(outlineRows.size(), size_t(2 * radius + 1));
        ASSERT_EQ(discRows.size(), size_t(2 * radius + 1));
        EXPECT_EQ(outlineRows.begin()->first, c - radius);
        for (const auto& row : outlineRows) {
            const std::vector<int>& xs = row.second;
            const std::vector<int>& span = discRows[row.first];
            // One unbroken span from the outline's leftmost to its rightmost pixel.
            EXPECT_EQ(span.front(), xs.front()) << "row " << row.first;
            EXPECT_EQ(span.back(), xs.back()) << "row " << row.first;
            // Columns within a row are distinct, so the count matches the distance between the
            // ends only when there is no gap: 4, 5, 6 gives 3 = 6 - 4 + 1.
            EXPECT_EQ(span.size(), size_t(span.back() - span.front() + 1)) << "row " << row.first;
        }
        // Both shapes are symmetric about the centre; the outline also about the diagonal.
        for (const Points* shape : {&outline, &disc}) {
            for (const Point& p : *shape) {
                EXPECT_TRUE(shape->count({2 * c - p.first, p.second})) << p.first << "," << p.second;
                EXPECT_TRUE(shape->count({p.first, 2 * c - p.second})) << p.first << "," << p.second;
            }
        }
        // Swapping x and y is a reflection of the circle only because both coordinates of the
        // centre are equal.
        for (const Point& p : outline) EXPECT_TRUE(outline.count({p.second, p.first}));
    }
}

TEST(DrawProperties, LinePixelsFollowTheIdealLine) {
    // The fixed seed makes a failing case come back on the next run with the same library.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> coordinate(0, 47);
    for (int i = 0; i < 1000; ++i) {
        int x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
        // Random ends seldom coincide, so every tenth line is forced to a single point.
        if (i % 10 == 0) x1 = x0, y1 = y0;
        Shape shape{Op::DrawLine, x0, y0, x1, y1};
        Points line = Inked(shape, 48, 48);
        int dx = x1 - x0, dy = y1 - y0;
        int major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
        // A line between equal ends draws nothing, and leaving here also avoids dividing by zero
        // in the steps below.
        if (major == 0) {
            EXPECT_TRUE(line.empty()) << Describe(shape);
            continue;
        }
        // The steps below name major + 1 different points, so this size together with finding them
        // all means the line has no other pixels.
        ASSERT_EQ(line.size(), size_t(major + 1)) << Describe(shape);
        // After j steps the other coordinate has moved j * minor / major,
        // rounded to nearest, halves away from the first end.
        bool alongX = std::abs(dx) >= std::abs(dy);
        int sa = alongX ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
        int sb = alongX ? (dy > 0) - (dy < 0) : (dx > 0) - (dx < 0);
        for (int j = 0; j <= major; ++j) {
            // Adding major before dividing by 2 * major rounds to nearest. For (0, 0) to (7, 3),
            // step 1 gives (6 + 7) / 14 = 0 and step 2 gives (12 + 7) / 14 = 1, so the pixels are
            // (1, 0) and (2, 1).
            int moved = (2 * j * minor + major) / (2 * major);
            Point p = alongX ? Point{x0 + sa * j, y0 + sb * moved} : Point{x0 + sb * moved, y0 + sa * j};
            EXPECT_TRUE(line.count(p)) << Describe(shape) << " step " << j;
        }
        EXPECT_TRUE(line.count({x0, y0}) && line.count({x1, y1})) << Describe(shape);
    }
}

TEST(DrawClipping, SmallBufferShowsWhatALargeOneHoldsThere) {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> coordinate(-30, 50), radius(0, 40), side(1, 20), pick(0, 4);
    // Moves the shapes clear of the large canvas's edges: coordinates from -30 to 50 become 50 to
    // 130, and a radius of up to 40 keeps circles within 10 to 170 of its 200 pixels. The large
    // copy is thus unclipped.
    const int offset = 80;
    for (int i = 0; i < 3000; ++i) {
        Op op = Op(pick(random));
        Shape shape{op, coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
        // Replaces the random coordinate, which could be negative and would then draw no circle.
        if (op == Op::DrawCircle || op == Op::FillCircle) shape.c = radius(random);
        int width = side(random), height = side(random);
        Canvas small(width, height), large(200, 200);
        Draw(small.screen, shape, kInk);
        Draw(large.screen, Moved(shape, offset, offset), kInk);
        ASSERT_TRUE(small.GuardsIntact()) << Describe(shape);
        // Compares every pixel, paper included, so a clipped shape may neither lose a pixel nor
        // gain one.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(small.At(x, y), large.At(x + offset, y + offset))
                    << Describe(shape) << " on " << width << "x" << height << " at " << x << "," << y;
    }
}

TEST(DrawClipping, FarArgumentsGiveThePixelsOfTheStepByStepLoop) {
    std::mt19937 random(777);
    std::uniform_int_distribution<int> far(-150000, 150000), inside(0, 23), jitter(-3, 3);
    int visible = 0;
    // Kept small because the model walks far shapes step by step; one of these lines can take
    // about 300,000 steps.
    const int cases = 60;
    for (int i = 0; i < cases; ++i) {
        // Lines through or near a pixel of the buffer, from far away.
        int px = inside(random), py = inside(random), x0 = far(random), y0 = far(random);
        // The far end mirrors the near one about (px, py), which puts the middle of the line on
        // that pixel, moved by at most 1.5 in x and y by the jitter.
        Shape line{Op::DrawLine, x0, y0, 2 * px - x0 + jitter(random), 2 * py - y0 + jitter(random)};
        // Circles whose outline passes near that pixel.
        int cx = far(random), cy = far(random);
        // The distance from the centre to the pixel, rounded, makes the outline pass close to it;
        // the jitter varies where it crosses.
        int radius = int(std::lround(std::hypot(double(px - cx), double(py - cy)))) + jitter(random);
        for (Shape shape : {line, Shape{Op::DrawCircle, cx, cy, radius, 0}, Shape{Op::FillCircle, cx, cy, radius, 0}}) {
            Canvas fast(24, 24), model(24, 24);
            Draw(fast.screen, shape, kInk);
            Model(model).Run(shape);
            ASSERT_TRUE(fast.GuardsIntact()) << Describe(shape);
            Points expected = model.Inked();
            ASSERT_EQ(fast.Inked(), expected) << Describe(shape);
            visible += !expected.empty();
        }
    }
    // More than 90 of the 180 shapes must leave pixels, or the comparison would mostly be one
    // empty canvas against another.
    EXPECT_GT(visible, cases * 3 / 2);  // most shapes cross the buffer
}

// Differences such as INT_MAX - INT_MIN do not fit an int, and walking every step would take far
// too long. From (INT_MIN, 0) to (INT_MAX, 3) the buffer lies just past the middle, where y has
// moved slightly over 1.5 and rounds to 2, hence row 2. In reverse it has moved slightly under
// 1.5, rounds to 1, and 3 - 1 is again 2.
TEST(DrawClipping, ExtremeArgumentsStayInsideAndFinish) {
    // clang-format off
    const Vector vectors[] = {
        {{Op::DrawLine, INT_MIN, 0, INT_MAX, 3}, Box(0, 2, 15, 2)},
        {{Op::DrawLine, INT_MAX, 3, INT_MIN, 0}, Box(0, 2, 15, 2)},
        {{Op::DrawLine, 0, INT_MIN, 3, INT_MAX}, Box(2, 0, 2, 15)},
        {{Op::DrawLine, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
          {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}}},
        {{Op::DrawLine, INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {}},  // x + y == -1 throughout
        {{Op::DrawLine, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {}},
        {{Op::DrawRect, INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}},
        {{Op::DrawRect, INT_MIN, 0, INT_MAX, 15}, Join({Box(0, 0, 15, 0), Box(0, 15, 15, 15)})},
        {{Op::DrawRect, 0, INT_MIN, 15, INT_MAX}, Join({Box(0, 0, 0, 15), Box(15, 0, 15, 15)})},
        {{Op::DrawRect, INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {}},
        {{Op::FillRect, INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Box(0, 0, 15, 15)},
        {{Op::FillRect, INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {}},
        {{Op::FillRect, INT_MIN, 3, 2, 5}, Box(0, 3, 1, 4)},
        {{Op::DrawCircle, 8, INT_MAX, INT_MAX}, Box(0, 0, 15, 0)},  // the flat top of the circle
        {{Op::FillCircle, 8, INT_MAX, INT_MAX}, Box(0, 0, 15, 15)},
        {{Op::DrawCircle, INT_MIN, INT_MIN, INT_MAX}, {}},
        {{Op::FillCircle, INT_MIN, INT_MIN, INT_MAX}, {}},
        {{Op::DrawCircle, 0, 0, INT_MAX}, {}},
        {{Op::FillCircle, 0, 0, INT_MAX}, Box(0, 0, 15, 15)},
        {{Op::DrawCircle, INT_MAX, INT_MAX, INT_MAX}, {}},
        {{Op::FillCircle, INT_MIN, 8, 1000000000}, {}},
    };
    // clang-format on
    for (const Vector& v : vectors) EXPECT_EQ(Inked(v.shape, 16, 16), v.expected) << Describe(v.shape);
}

TEST(DrawClipping, HugeCircleCrossingAtItsDiagonalsMeetsItsDisc) {
    // The buffer sits where the circle of radius INT_MAX crosses 45 degrees,
    // so the outline is entered far into its loop. Its pixels must be the
    // ends of the disc's rows wherever a row ends inside the buffer.
    const int64_t r = INT_MAX;
    // The distance along each axis from the centre to the 45-degree point, about 1518500249, which
    // still fits an int when the centre is computed from it.
    const int64_t along = int64_t(std::llround(double(r) / std::sqrt(2.0)));
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            // Puts the 45-degree point at (8, 8), the middle of the buffer; the signs choose which
            // of the four diagonals is tested.
            int cx = int(8 - sx * along), cy = int(8 - sy * along);
            Points outline = Inked({Op::DrawCircle, cx, cy, INT_MAX, 0}, 16, 16);
            Points disc = Inked({Op::FillCircle, cx, cy, INT_MAX, 0}, 16, 16);
            SCOPED_TRACE(std::to_string(cx) + ", " + std::to_string(cy));
            ASSERT_FALSE(outline.empty());
            for (const Point& p : outline) EXPECT_TRUE(disc.count(p)) << p.first << "," << p.second;
            for (const auto& row : Rows(disc)) {
                const std::vector<int>& xs = row.second;
                EXPECT_EQ(xs.size(), size_t(xs.back() - xs.front() + 1));
                // A row that starts at column 0 may really begin further left, outside the buffer,
                // so only an end strictly inside has to be an outline pixel.
                if (xs.front() > 0) {
                    EXPECT_TRUE(outline.count({xs.front(), row.first})) << "row " << row.first;
                }
                // The same holds at the right edge, where column 15 may only be the place the
                // buffer cuts the row.
                if (xs.back() < 15) {
                    EXPECT_TRUE(outline.count({xs.back(), row.first})) << "row " << row.first;
                }
            }
        }
}

}  // namespace
