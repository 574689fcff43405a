#pragma once

#include <cstdint>

// One pixel: bytes blue, green, red, alpha in memory, so that read as a
// little-endian 32-bit word it is 0xAARRGGBB (SDL_PIXELFORMAT_ARGB8888).
class CColor {
public:
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;

    // Red, green, blue, alpha in that order; the default is opaque black.
    CColor(uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0, uint8_t alpha = 255)
        : b(blue), g(green), r(red), a(alpha) {}

    // The pixel as the 32-bit word 0xAARRGGBB.
    uint32_t Value() const { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }

    // The pixel whose 32-bit word is `value` (0xAARRGGBB).
    static CColor FromValue(uint32_t value) {
        return CColor(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), uint8_t(value >> 24));
    }
};

static_assert(sizeof(CColor) == 4, "CColor must be exactly four bytes");
