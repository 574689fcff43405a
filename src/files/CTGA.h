#pragma once

#include <cstdint>

#include "display/CColor.h"
#include "files/CFile.h"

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

// Scratch for the pixel of a run packet; makes the reader non-reentrant.
extern uint8_t g_runPixel[4];

// TGA reader (types 1, 2, 3, 9, 10, 11) and writer (32-bit, types 2 and 10).
// A malformed file ends the process with "TGA <path> : Wrong format" and
// status 1; file failures end it through CFile.
class CTGA {
public:
    // Reads the image at `path`; returns a new[] array of width x height
    // pixels, top row first, and stores the size through the out-pointers.
    CColor* Load(const char* path, int32_t* width, int32_t* height);
    // Reads and checks the 18 header bytes, refusing at the first bad field.
    void ReadHeader(FileHandle* handle, TGAHeader* header);
    // A new[] array of the colour map for colour-mapped images, else skips
    // the map's bytes and returns null.
    CColor* ReadColorMap(FileHandle* handle, const TGAHeader* header);
    // Decodes the run-length packets into the new[] array *buffer of
    // *capacity bytes, replacing it by a larger one as the data outgrows it;
    // it then holds width x height x bytesPerPixel bytes. Packets may cross
    // row ends but not the image end. With a null `buffer` the packets are
    // read and checked, and nothing is stored.
    void ReadRLE(FileHandle* handle, const TGAHeader* header, uint8_t** buffer, size_t* capacity,
                 int bytesPerPixel);
    // Reads the image data and returns the new[] array of decoded pixels.
    CColor* ReadPixels(FileHandle* handle, const TGAHeader* header, const CColor* colorMap);
    // Prints "TGA <path> : <message>", closes the handle and exits with 1.
    [[noreturn]] void Fail(const char* message, FileHandle* handle);

    // Writes width x height pixels (top row first) as a 32-bit TGA file,
    // run-length encoded when `rle` is set. A size outside 0..65535 ends the
    // process with "TGA <path> : Wrong image size" before the file is opened.
    void Save(const char* path, int width, int height, const CColor* pixels, bool rle);
    // The 18 header bytes of a 32-bit, bottom-up image of type 10 or 2.
    void WriteHeader(FileHandle* handle, int width, int height, bool rle);
    // All rows, bottom row first, raw or run-length encoded.
    void WritePixels(FileHandle* handle, int width, int height, const CColor* pixels, bool rle);
    // The packets of one row of `count` pixels, in one pass; a count of 0 or
    // less writes nothing.
    void WriteRLELine(FileHandle* handle, const CColor* row, int count);
    // The four bytes of one pixel word 0xAARRGGBB, lowest byte first.
    void WritePixel(FileHandle* handle, uint32_t pixel);
};

extern CTGA g_tga;
