#include "files/CTGA.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/FailLine.h"
#include "files/TGADecode.h"

CTGA g_tga;

namespace {

// Data that is not known to be there starts in a chunk of 64 KiB, and the
// memory for it grows with what has come: run-length data from any input,
// uncompressed data from a pipe.
constexpr uint64_t kFirstChunk = 64 << 10;

// Chunks of run-length data double what came before them, so a few hold
// the most any image can take: raw packets of one 4-byte pixel each.
static_assert(uint64_t(65535) * 65535 * 5 <= kFirstChunk << (TGAPackets::kMaxChunks - 1),
              "too few chunks for the largest run-length data");

// A data buffer of `bytes`, which a 32-bit build may not be able to count.
// Memory the system will not give ends the load with "Not enough memory", a
// line of ours: the format's own messages have none for it.
uint8_t* NewData(FileHandle* handle, uint64_t bytes) {
    if (uint64_t(size_t(bytes)) != bytes) g_tga.Fail("Not enough memory", handle);
    uint8_t* data = new (std::nothrow) uint8_t[size_t(bytes)];
    if (!data) g_tga.Fail("Not enough memory", handle);
    return data;
}

// The result, `count` opaque black pixels; ReadPixels has checked that a
// 32-bit build can count their bytes.
CColor* NewPixels(FileHandle* handle, uint64_t count) {
    CColor* pixels = new (std::nothrow) CColor[size_t(count)];
    if (!pixels) g_tga.Fail("Not enough memory", handle);
    return pixels;
}

// The line for data that the decoder does not find whole.
void Refuse(FileHandle* handle, TGAFit fit) {
    if (fit == TGAFit::kOverrun) g_tga.Fail("Wrong format", handle);
    if (fit == TGAFit::kShort) g_file.Fail("Error while reading file", handle);
}

// Uncompressed data from input that does not tell its size: a buffer that
// doubles as the data comes, each read asking for no more than is missing.
uint8_t* ReadGrowing(FileHandle* handle, uint64_t dataBytes) {
    size_t capacity = size_t(std::min(kFirstChunk, dataBytes));
    uint8_t* data = NewData(handle, capacity);
    size_t filled = 0;
    for (;;) {
        g_file.Read(handle, data + filled, capacity - filled);
        filled = capacity;
        if (filled == dataBytes) return data;
        const uint64_t next = std::min(dataBytes, uint64_t(capacity) * 2);
        uint8_t* grown = NewData(handle, next);
        memcpy(grown, data, filled);
        delete[] data;
        data = grown;
        capacity = size_t(next);
    }
}

}  // namespace

CColor* CTGA::Load(const char* path, int32_t* width, int32_t* height) {
    FileHandle* handle = g_file.Open(path, "rb");
    TGAHeader header;
    ReadHeader(handle, &header);
    if (header.idLength != 0) g_file.Seek(handle, header.idLength, SEEK_CUR);
    CColor* colorMap = ReadColorMap(handle, &header);
    CColor* pixels = ReadPixels(handle, &header, colorMap);
    *width = header.width;
    *height = header.height;
    delete[] colorMap;
    g_file.Close(handle);
    return pixels;
}

void CTGA::ReadHeader(FileHandle* handle, TGAHeader* header) {
    header->idLength = g_file.ReadU8(handle);
    header->colorMapType = g_file.ReadU8(handle);
    if (header->colorMapType > 1) Fail("Wrong format", handle);
    header->imageType = g_file.ReadU8(handle);
    const int kind = TGAKind(header);
    if (kind != kTGAColorMapped && kind != kTGATrueColor && kind != kTGAGrey) Fail("Wrong format", handle);

    header->colorMapOrigin = g_file.ReadU16(handle);
    header->colorMapLength = g_file.ReadU16(handle);
    header->colorMapEntrySize = g_file.ReadU8(handle);
    const int entrySize = header->colorMapEntrySize;
    if (header->colorMapType == 1 && header->colorMapLength != 0 && entrySize != 15 && entrySize != 16 &&
        entrySize != 24 && entrySize != 32) {
        Fail("Wrong format", handle);
    }

    header->xOrigin = int16_t(g_file.ReadU16(handle));
    header->yOrigin = int16_t(g_file.ReadU16(handle));
    header->width = g_file.ReadU16(handle);
    header->height = g_file.ReadU16(handle);
    header->pixelDepth = g_file.ReadU8(handle);
    const int depth = header->pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) Fail("Wrong format", handle);

    const uint8_t descriptor = g_file.ReadU8(handle);
    if (descriptor & 0xC0) Fail("Wrong format", handle);
    header->alphaBits = descriptor & 0x0F;
    if (header->alphaBits != 0 && header->alphaBits != 1 && header->alphaBits != 8) Fail("Wrong format", handle);
    header->rightToLeft = (descriptor & 0x10) ? 1 : 0;
    header->bottomUp = (descriptor & 0x20) ? 0 : 1;

    // A colour-mapped image needs a map, whatever the map type says.
    if (kind == kTGAColorMapped && header->colorMapLength == 0) Fail("Wrong format", handle);
}

CColor* CTGA::ReadColorMap(FileHandle* handle, const TGAHeader* header) {
    const int entrySize = header->colorMapEntrySize;
    if (TGAKind(header) != kTGAColorMapped) {
        g_file.Seek(handle, int32_t(header->colorMapLength) * ((entrySize + 7) / 8), SEEK_CUR);
        return nullptr;
    }
    CColor* colorMap = new (std::nothrow) CColor[header->colorMapLength];
    if (!colorMap) Fail("Not enough memory", handle);
    for (size_t n = 0; n < header->colorMapLength; ++n) {
        if (entrySize == 15 || entrySize == 16) {
            colorMap[n] = TGAColor16(g_file.ReadU16(handle));
        } else if (entrySize == 24 || entrySize == 32) {
            const uint8_t b = g_file.ReadU8(handle);
            const uint8_t g = g_file.ReadU8(handle);
            const uint8_t r = g_file.ReadU8(handle);
            const uint8_t a = entrySize == 32 ? g_file.ReadU8(handle) : 255;
            colorMap[n] = CColor(r, g, b, a);
        }
        // Other sizes pass the header only without a map type; the entry
        // stays opaque black and nothing is read.
    }
    return colorMap;
}

TGAPackets CTGA::ReadRLE(FileHandle* handle, const TGAHeader* header, int bytesPerPixel) {
    const uint64_t bytes = unsigned(bytesPerPixel);
    const uint64_t total = uint64_t(header->width) * header->height;
    TGAPackets packets;
    packets.count = 0;
    TGAPacketWalk walk = TGAStartWalk(header);
    if (walk.left == 0) return packets;
    // Raw packets of one pixel take the most room, 1 + bytesPerPixel a
    // pixel: no chunk is larger than what the pixels left could take.
    uint64_t reserved = 0;  // the bytes of the chunks before this one
    size_t capacity = size_t(std::min(kFirstChunk, total * (1 + bytes)));
    uint8_t* chunk = NewData(handle, capacity);
    size_t filled = 0;
    uint64_t first = 0;  // the pixel where the chunk's first packet starts
    for (;;) {
        // The packets that have come, up to one that has not come whole.
        const TGAFit fit = TGAWalkPackets(header, chunk, filled, &walk);
        if (fit == TGAFit::kOverrun) Fail("Wrong format", handle);
        if (fit == TGAFit::kWhole) break;
        if (filled == capacity) {
            // The chunk keeps its whole packets; the next one, as large as
            // those before it together, starts with the packet that has begun.
            packets.chunks[packets.count++] = {chunk, walk.next, first};
            reserved += capacity;
            const size_t begun = filled - walk.next;
            const uint64_t next = std::min(reserved, walk.left * (1 + bytes));
            uint8_t* following = NewData(handle, next);
            memcpy(following, chunk + walk.next, begun);
            chunk = following;
            capacity = size_t(next);
            filled = begun;
            first = total - walk.left;
            walk.next = 0;
            continue;
        }
        // Never more than the image can still need at the least, so that a
        // read ends with the image's data even where the input goes on.
        const uint64_t least = TGALeastBytesToCome(header, chunk, filled, walk);
        const size_t wanted = size_t(std::min<uint64_t>(least, capacity - filled));
        const size_t got = g_file.ReadSome(handle, chunk + filled, wanted);
        if (got == 0) g_file.Fail("Error while reading file", handle);
        filled += got;
    }
    packets.chunks[packets.count++] = {chunk, walk.next, first};
    return packets;
}

CColor* CTGA::ReadPixels(FileHandle* handle, const TGAHeader* header, const CColor* colorMap) {
    const int bytesPerPixel = TGABytesPerPixel(header);
    const bool rle = TGARunLength(header);
    const uint64_t count = uint64_t(header->width) * header->height;
    const uint64_t dataBytes = count * unsigned(bytesPerPixel);

    // A file too short for what its header announces fails now, before any
    // memory is spent on it, with the line its reads would give later (so
    // the reader prints the file layer's line itself). Run-length data whose
    // bytes cannot cover the image even in runs of 128 is still read, for a
    // packet's "Wrong format" that would come first.
    const int64_t remaining = g_file.Remaining(handle);
    if (!rle && remaining >= 0 && uint64_t(remaining) < dataBytes) g_file.Fail("Error while reading file", handle);
    const uint64_t leastPackets = (count + 127) / 128 * (1 + unsigned(bytesPerPixel));
    const bool shortPackets = rle && remaining >= 0 && uint64_t(remaining) < leastPackets;

    // Sizes are checked in 64 bits so that a 32-bit build refuses, before
    // reading, an image whose result it cannot even count, rather than wrap;
    // a file too short for it fails as such.
    if (!shortPackets && count > SIZE_MAX / sizeof(CColor)) Fail("Not enough memory", handle);

    if (rle) {
        const TGAPackets packets = ReadRLE(handle, header, bytesPerPixel);
        // The result is allocated only now that its data is in.
        CColor* pixels = NewPixels(handle, count);
        // The packets cover the image: every chunk but the last ends short of
        // its end, and the last reaches it.
        TGAFit fit = TGAFit::kWhole;
        for (int k = 0; k < packets.count; ++k) {
            const TGAPackets::Chunk& chunk = packets.chunks[k];
            fit = TGADecodePackets(header, colorMap, chunk.bytes, chunk.length, chunk.first, pixels);
            delete[] chunk.bytes;
        }
        Refuse(handle, fit);
        return pixels;
    }

    CColor* pixels;
    uint8_t* data;
    if (remaining >= 0) {
        // The file holds the data, so the result is made before it is read:
        // a lack of memory shows at once. The data's buffer comes first, as
        // nothing is written into it until the read.
        data = NewData(handle, dataBytes);
        pixels = NewPixels(handle, count);
        g_file.Read(handle, data, size_t(dataBytes));
    } else {
        data = ReadGrowing(handle, dataBytes);
        pixels = NewPixels(handle, count);
    }
    Refuse(handle, TGADecodeImage(header, colorMap, data, size_t(dataBytes), pixels));
    delete[] data;
    return pixels;
}

void CTGA::Fail(const char* message, FileHandle* handle) {
    PrintTGALine(handle->path, message);
    g_file.Close(handle);
    exit(1);
}
