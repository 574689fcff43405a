#pragma once

#include <cstdint>

// The header of a TGA file as the reader keeps it, field by field.
struct TGAHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapOrigin;
    uint16_t colorMapLength;
    uint8_t colorMapEntrySize;
    int16_t xOrigin;
    int16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t pixelDepth;
    uint8_t alphaBits;    // bits 0-3 of the image descriptor
    int32_t rightToLeft;  // 1 when descriptor bit 4 is set
    int32_t bottomUp;     // 1 when descriptor bit 5 is clear
};

// Image kinds: the image type with its run-length bit (bit 3) cleared.
constexpr int kTGAColorMapped = 1;
constexpr int kTGATrueColor = 2;
constexpr int kTGAGrey = 3;

// The image's kind: kTGAColorMapped, kTGATrueColor or kTGAGrey once checked.
inline int TGAKind(const TGAHeader* header) { return header->imageType & 0xF7; }
// True for the run-length encoded types (9, 10, 11).
inline bool TGARunLength(const TGAHeader* header) { return (header->imageType & 0x08) != 0; }
// Bytes of one stored pixel: 1 to 4 for the accepted depths.
inline int TGABytesPerPixel(const TGAHeader* header) { return (header->pixelDepth + 7) / 8; }
