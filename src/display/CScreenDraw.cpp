// The drawing primitives of CScreen, into its pixel buffer.

#include "display/CScreen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

// Every operation clips to width x height and writes nothing without a
// buffer. Coordinates are widened to 64 bits first, so that sums such as
// cx + radius or x1 - x0 cannot overflow for any int arguments.
//
// Departures from the plain integer loops, kept for that clipping: the loops
// as designed test nothing and use no division or square root. Here a line
// or circle far outside the buffer is entered at the buffer's edge instead of
// walked to it, which takes one division (DrawLine) and exact integer square
// roots (the circles' closed forms); the pixels written are the same.

namespace {

int Sign(int64_t a) { return (a > 0) - (a < 0); }

bool CanDraw(const CScreen& screen) { return screen.pixels && screen.width > 0 && screen.height > 0; }

// Columns x0..x1 (both included) of row y, clipped to the buffer.
void FillSpan(CScreen& screen, int64_t y, int64_t x0, int64_t x1, CColor color) {
    if (y < 0 || y >= screen.height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, int64_t(screen.width) - 1);
    if (x0 > x1) return;
    CColor* row = screen.pixels + y * screen.width;
    for (int64_t x = x0; x <= x1; ++x) row[x] = color;
}

// Rows y0..y1 (both included) of column x, clipped to the buffer.
void FillColumn(CScreen& screen, int64_t x, int64_t y0, int64_t y1, CColor color) {
    if (x < 0 || x >= screen.width) return;
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, int64_t(screen.height) - 1);
    if (y0 > y1) return;
    CColor* row = screen.pixels + y0 * screen.width;
    for (int64_t y = y0; y <= y1; ++y, row += screen.width) row[x] = color;
}

// One point of a line or circle outline, when it lies inside the buffer.
void Plot(CScreen& screen, int64_t x, int64_t y, CColor color) {
    if (x < 0 || x >= screen.width || y < 0 || y >= screen.height) return;
    screen.pixels[y * screen.width + x] = color;
}

// floor(sqrt(n)), exactly, for every 64-bit n. (A departure: see the top.)
uint64_t ISqrt(uint64_t n) {
    uint64_t root = 0;
    uint64_t bit = uint64_t(1) << 62;
    while (bit > n) bit >>= 2;
    for (; bit != 0; bit >>= 2) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

// The midpoint circle of radius r >= 1 visits x while 2x^2 - x < r^2, and its
// y at such an x is the largest y with 4x^2 + (2y - 1)^2 <= 4r^2 (the
// decision value keeps the midpoint below y inside). These closed forms let
// the circles start at any x instead of stepping there from x = 0.
// All squares stay below 2^64 because r < 2^31.
bool MidpointVisits(uint64_t x, uint64_t r) { return x <= r && 2 * x * x - x < r * r; }
uint64_t MidpointY(uint64_t x, uint64_t r) { return (ISqrt(4 * (r * r - x * x)) + 1) / 2; }

// Half the width of the disc's row at distance t (0..r) from its centre: the
// loop's y in the rows it visits as x, else the last x it takes at y == t.
int64_t DiscHalfWidth(uint64_t t, uint64_t r) {
    if (t == 0) return int64_t(r);
    if (MidpointVisits(t, r)) return int64_t(MidpointY(t, r));
    return int64_t(ISqrt(r * r - t * t + t - 1));
}

}  // namespace

void CScreen::DrawRect(int x0, int y0, int x1, int y1, CColor color) {
    if (!CanDraw(*this)) return;
    if (x0 <= x1) {
        FillSpan(*this, y0, x0, x1, color);
        if (y1 != y0) FillSpan(*this, y1, x0, x1, color);
    }
    FillColumn(*this, x0, int64_t(y0) + 1, int64_t(y1) - 1, color);
    if (x1 != x0) FillColumn(*this, x1, int64_t(y0) + 1, int64_t(y1) - 1, color);
}

void CScreen::FillRect(int x0, int y0, int x1, int y1, CColor color) {
    if (!CanDraw(*this)) return;
    int64_t left = std::max<int64_t>(x0, 0);
    int64_t right = std::min<int64_t>(x1, width);  // exclusive
    int64_t top = std::max<int64_t>(y0, 0);
    int64_t bottom = std::min<int64_t>(y1, height);  // exclusive
    if (left >= right || top >= bottom) return;
    CColor* row = pixels + top * width;
    for (int64_t y = top; y < bottom; ++y, row += width) {
        for (int64_t x = left; x < right; ++x) row[x] = color;
    }
}

void CScreen::DrawLine(int x0, int y0, int x1, int y1, CColor color) {
    if (!CanDraw(*this)) return;
    int64_t dx = int64_t(x1) - x0;
    int64_t dy = int64_t(y1) - y0;
    int sx = Sign(dx);
    int sy = Sign(dy);
    bool alongX = std::abs(dx) >= std::abs(dy);
    int64_t major = alongX ? std::abs(dx) : std::abs(dy);
    int64_t minor = alongX ? std::abs(dy) : std::abs(dx);
    if (major == 0) return;  // both ends the same pixel: nothing, as the loop's test gives

    // Step j of the line sits at main coordinate start + step * j, j = 0..major.
    // Only the steps whose main coordinate lies in the buffer are walked, so
    // the loop is never longer than the buffer, whatever the end points.
    int64_t start = alongX ? x0 : y0;
    int step = alongX ? sx : sy;
    int64_t size = alongX ? width : height;
    int64_t first = step > 0 ? -start : start - (size - 1);
    int64_t last = step > 0 ? size - 1 - start : start;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, major);
    if (first > last) return;

    // State of the error term after `first` steps: the minor coordinate has
    // moved k = round(first * minor / major) with halves away from the start,
    // and err = 2 * first * minor - 2 * major * k - major. first * minor is
    // below 2^64, so the division runs in unsigned 64 bits. (The one
    // division, a departure kept for clipping: see the top.)
    uint64_t product = uint64_t(first) * uint64_t(minor);
    int64_t quotient = int64_t(product / uint64_t(major));
    int64_t remainder = int64_t(product % uint64_t(major));
    bool roundUp = 2 * remainder >= major;
    int64_t k = quotient + roundUp;
    int64_t err = 2 * remainder - major - (roundUp ? 2 * major : 0);

    int64_t x = x0, y = y0;
    int mainX = alongX ? sx : 0, mainY = alongX ? 0 : sy;  // one step along the line
    int sideX = alongX ? 0 : sx, sideY = alongX ? sy : 0;  // one step across it
    x += mainX * first + sideX * k;
    y += mainY * first + sideY * k;
    for (int64_t j = first; j <= last; ++j) {
        Plot(*this, x, y, color);
        err += 2 * minor;
        if (err >= 0) {
            x += sideX;
            y += sideY;
            err -= 2 * major;
        }
        x += mainX;
        y += mainY;
    }
}

void CScreen::DrawCircle(int cx, int cy, int radius, CColor color) {
    if (!CanDraw(*this) || radius < 0) return;
    if (radius == 0) {
        Plot(*this, cx, cy, color);
        return;
    }
    // At step x the loop writes columns cx +- x and rows cy +- x (besides the
    // points at distance y). A step can only touch the buffer when x falls in
    // one of these four ranges, so the loop walks just their union, entering
    // each run of it from the closed form of its state.
    // Sorted by start; the order of ranges with the same start does not
    // matter, since the walk skips what an earlier range covered.
    std::array<std::array<int64_t, 2>, 4> ranges = {{
        {-int64_t(cx), int64_t(width) - 1 - cx},
        {int64_t(cx) - (width - 1), cx},
        {-int64_t(cy), int64_t(height) - 1 - cy},
        {int64_t(cy) - (height - 1), cy},
    }};
    std::sort(ranges.begin(), ranges.end());
    uint64_t r = uint64_t(radius);
    int64_t next = 0;  // the first x not walked yet
    for (const auto& range : ranges) {
        int64_t x = std::max<int64_t>(range[0], next);
        int64_t end = range[1];
        if (x > end) continue;
        next = end + 1;
        if (!MidpointVisits(uint64_t(x), r)) break;  // the loop ended before x
        int64_t y = int64_t(MidpointY(uint64_t(x), r));
        // d = 4(x + 1)^2 + (2y - 1)^2 - 4r^2, taken as 8x + 4 minus the
        // slack of the midpoint inside the circle, which is under 8y.
        uint64_t slack = 4 * (r * r - uint64_t(x) * uint64_t(x)) - uint64_t(2 * y - 1) * uint64_t(2 * y - 1);
        int64_t d = 8 * x + 4 - int64_t(slack);
        for (; x <= end && y >= x; ++x) {
            Plot(*this, int64_t(cx) + x, int64_t(cy) + y, color);
            Plot(*this, int64_t(cx) + x, int64_t(cy) - y, color);
            Plot(*this, int64_t(cx) - x, int64_t(cy) + y, color);
            Plot(*this, int64_t(cx) - x, int64_t(cy) - y, color);
            Plot(*this, int64_t(cx) + y, int64_t(cy) + x, color);
            Plot(*this, int64_t(cx) + y, int64_t(cy) - x, color);
            Plot(*this, int64_t(cx) - y, int64_t(cy) + x, color);
            Plot(*this, int64_t(cx) - y, int64_t(cy) - x, color);
            if (d > 0) {
                --y;
                d -= 8 * y;
            }
            d += 8 * (x + 1) + 4;
        }
    }
}

void CScreen::FillCircle(int cx, int cy, int radius, CColor color) {
    if (!CanDraw(*this) || radius < 0) return;
    // Each row of the disc spans the outline's leftmost to rightmost pixel;
    // its half width comes from the closed form, so only the visible rows
    // are visited, however large the radius.
    int64_t top = std::max<int64_t>(int64_t(cy) - radius, 0);
    int64_t bottom = std::min<int64_t>(int64_t(cy) + radius, int64_t(height) - 1);
    for (int64_t y = top; y <= bottom; ++y) {
        int64_t half = DiscHalfWidth(uint64_t(std::abs(y - cy)), uint64_t(radius));
        FillSpan(*this, y, int64_t(cx) - half, int64_t(cx) + half, color);
    }
}
