#pragma once

// Decoding TGA image data that is already in memory into pixels. These
// functions read no file, print nothing and never exit: they say what the
// bytes amount to, and the reader (CTGA::Load) turns that into its line.

#include <cstddef>
#include <cstdint>

#include "display/CColor.h"
#include "files/TGAHeader.h"

// What image data amounts to for its header.
enum class TGAFit {
    kWhole,    // it covers the image; any bytes after its end are not looked at
    kOverrun,  // a run-length packet would end past the image's last pixel
    kShort,    // it ends before the image does
};

// Five bits a channel, blue lowest, alpha 255; bit 15 is ignored.
CColor TGAColor16(uint16_t value);

// Decodes the image data data[0, length) of a checked header into pixels,
// width x height, top row first. colorMap holds the header's colorMapLength
// entries for a colour-mapped image (a value outside it gives opaque black)
// and is not read otherwise. The pixels must come opaque black, as
// new CColor[] makes them: 8-bit true colour carries no colour and leaves
// them so. kWhole with every pixel in place; otherwise some pixels may be
// written and the rest are as they came.
TGAFit TGADecodeImage(const TGAHeader* header, const CColor* colorMap, const uint8_t* data, size_t length,
                      CColor* pixels);

// The same for run-length packets data[0, length) that start at stored
// pixel `first` (row after row in the file's order) and run on from there:
// kWhole once a packet reaches the last pixel, kShort when the data ends
// before (at a packet's end, or inside one), kOverrun as TGADecodeImage.
// Packets cut at packet ends into pieces decode piece by piece.
TGAFit TGADecodePackets(const TGAHeader* header, const CColor* colorMap, const uint8_t* data, size_t length,
                        uint64_t first, CColor* pixels);

// A walk over run-length packet headers as the bytes arrive, before any of
// them is decoded.
struct TGAPacketWalk {
    uint64_t left;  // pixels that no packet walked so far covers
    size_t next;    // where the next packet starts in the bytes walked
};

// The walk of an image that no packet has covered yet.
TGAPacketWalk TGAStartWalk(const TGAHeader* header);

// Walks on from walk->next over the packets whole in data[0, length):
// kWhole once they cover the image (walk->next is then their end), kOverrun
// at a header whose packet would pass the last pixel, which its header
// alone shows, else kShort: walk->next is where the packet that is not whole
// yet starts, or length.
TGAFit TGAWalkPackets(const TGAHeader* header, const uint8_t* data, size_t length, TGAPacketWalk* walk);

// The fewest bytes after data[0, length) that can still complete the image,
// for a walk that has ended kShort there: the rest of a packet whose header
// is in, then runs of 128 pixels for the pixels after it. 0 once covered.
uint64_t TGALeastBytesToCome(const TGAHeader* header, const uint8_t* data, size_t length, const TGAPacketWalk& walk);
