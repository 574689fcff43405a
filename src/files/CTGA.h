#pragma once

#include <cstddef>
#include <cstdint>

#include "display/CColor.h"
#include "files/CFile.h"
#include "files/TGAHeader.h"

// Run-length image data as CTGA::ReadRLE reads it: chunks of whole packets
// in the file's order, each a new[] array, that together cover the image.
// A chunk is at most as large as those before it together (the first 64
// KiB), so that memory follows the data that has come; 24 of them hold more
// than any image can take.
struct TGAPackets {
    static constexpr int kMaxChunks = 24;
    struct Chunk {
        uint8_t* bytes;
        size_t length;   // the bytes of its whole packets
        uint64_t first;  // the stored pixel where its first packet starts
    };
    Chunk chunks[kMaxChunks];
    int count;
};

// TGA reader (types 1, 2, 3, 9, 10, 11) and writer (32-bit, types 2 and 10).
// Every failure prints one line on standard output and exits with status 1.
class CTGA {
public:
    // Reads the image at `path`; returns a new[] array of width x height
    // pixels, top row first, and stores the size through the out-pointers.
    // It reads the input once, forwards, and takes memory only for data that
    // is there: the result once the data is known to cover the image (for
    // uncompressed data in a regular file, from the file's size, before the
    // data is read; otherwise once it has arrived). A load
    // that does not return ends with one of these lines, the first fault in
    // the input deciding:
    //   "<path> : Error while opening file": the file cannot be opened.
    //   "TGA <path> : Wrong format": a header field the format has no use for
    //     (map type above 1; image type other than 1, 2, 3, 9, 10, 11; map
    //     entries of a size other than 15, 16, 24, 32 under map type 1;
    //     depth other than 8, 16, 24, 32; descriptor bits 6-7 set or alpha
    //     bits other than 0, 1, 8; a colour-mapped type without entries),
    //     or a run-length packet that would end past the last pixel.
    //   "<path> : Error while seeking file": input that cannot seek (a pipe)
    //     carrying an image ID, or any image that is not colour-mapped (its
    //     colour map, even of length 0, is skipped by a seek).
    //   "<path> : Error while reading file": the input ends or fails before
    //     the header, the map or the image data is whole; uncompressed data
    //     that a regular file's size shows to be short, before it is read.
    //   "TGA <path> : Not enough memory": the colour map, the data or the
    //     result cannot be allocated, or not even counted (a 32-bit build;
    //     before the data is read, unless the file is too short for it).
    //   "<path> : Error while closing file": follows any line above when
    //     closing the input fails too.
    CColor* Load(const char* path, int32_t* width, int32_t* height);
    // Reads and checks the 18 header bytes, refusing at the first bad field.
    void ReadHeader(FileHandle* handle, TGAHeader* header);
    // A new[] array of the colour map for colour-mapped images, else skips
    // the map's bytes and returns null.
    CColor* ReadColorMap(FileHandle* handle, const TGAHeader* header);
    // Reads the run-length packets and returns them once their headers show
    // that they cover the image exactly (packets may cross row ends, not the
    // image's end); nothing is decoded. Every read asks for no more than the
    // image can still need at the least, so an input that stays open past
    // the image, as a pipe may, is not waited for. A packet that would end
    // past the last pixel is refused as soon as its header is in.
    TGAPackets ReadRLE(FileHandle* handle, const TGAHeader* header, int bytesPerPixel);
    // Reads the image data (run-length data through ReadRLE), decodes it into
    // a new[] array of width x height pixels and returns that array.
    CColor* ReadPixels(FileHandle* handle, const TGAHeader* header, const CColor* colorMap);
    // Prints "TGA <path> : <message>", closes the handle and exits with 1.
    [[noreturn]] void Fail(const char* message, FileHandle* handle);
    // Prints "TGA <path> : <message>" and exits with 1: for a path not opened.
    [[noreturn]] void Fail(const char* message, const char* path);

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
