#include "files/CTGA.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/FailLine.h"

CTGA g_tga;

namespace {

// Data whose size the input does not tell starts in a buffer of 64 KiB that
// grows as it arrives: a pipe's uncompressed or run-length data (a regular
// file's run-length data gets one buffer of the file's size; see ReadRLE).
constexpr uint64_t kFirstChunk = 64 << 10;

// A data buffer of `bytes`, which a 32-bit build may not be able to count.
// Memory the system will not give ends the load with "Not enough memory", a
// line of ours: the format's own messages have none for it.
uint8_t* NewData(FileHandle* handle, uint64_t bytes) {
    if (uint64_t(size_t(bytes)) != bytes) g_tga.Fail("Not enough memory", handle);
    uint8_t* data = new (std::nothrow) uint8_t[size_t(bytes)];
    if (!data) g_tga.Fail("Not enough memory", handle);
    return data;
}

// Makes room for `needed` bytes in *buffer, whose first `filled` bytes are
// data: at least doubles its capacity, but never past `limit`.
void Grow(FileHandle* handle, uint8_t** buffer, size_t* capacity, size_t filled, uint64_t needed, uint64_t limit) {
    const uint64_t next = std::min(limit, std::max(needed, uint64_t(*capacity) * 2));
    uint8_t* grown = NewData(handle, next);
    memcpy(grown, *buffer, filled);
    delete[] *buffer;
    *buffer = grown;
    *capacity = size_t(next);
}

// Image kinds: the image type with its run-length bit (bit 3) cleared.
constexpr int kColorMapped = 1;
constexpr int kTrueColor = 2;
constexpr int kGrey = 3;

int Kind(const TGAHeader* header) { return header->imageType & 0xF7; }

// Channels of five bits, blue lowest; bit 15 is ignored.
CColor From16(uint32_t v) {
    return CColor(uint8_t(((v >> 10) & 0x1F) << 3), uint8_t(((v >> 5) & 0x1F) << 3), uint8_t((v & 0x1F) << 3),
                  255);
}

// The little-endian value of one stored pixel.
template <int kBytes>
uint32_t ValueAt(const uint8_t* p) {
    uint32_t v = p[0];
    if constexpr (kBytes > 1) v |= uint32_t(p[1]) << 8;
    if constexpr (kBytes > 2) v |= uint32_t(p[2]) << 16;
    if constexpr (kBytes > 3) v |= uint32_t(p[3]) << 24;
    return v;
}

// One pass over the stored rows; each lands on its destination row through
// one row pointer, walked forwards or backwards. `decode` maps a stored pixel
// to its word; the very last stored pixel goes through `decodeLast`, so that
// `decode` may read a little past its own bytes everywhere else.
template <int kBytes, typename Decode, typename DecodeLast>
void DecodeRows(const TGAHeader* header, const uint8_t* data, CColor* pixels, Decode decode,
                DecodeLast decodeLast) {
    const size_t width = header->width;
    const size_t height = header->height;
    if (width == 0 || height == 0) return;
    const ptrdiff_t step = header->rightToLeft ? -1 : 1;
    for (size_t i = 0; i < height; ++i, data += width * kBytes) {
        uint8_t* row = reinterpret_cast<uint8_t*>(pixels + (header->bottomUp ? height - 1 - i : i) * width);
        if (step < 0) row += (width - 1) * 4;
        const size_t n = i + 1 < height ? width : width - 1;
        for (size_t j = 0; j < n; ++j) {
            const uint32_t v = decode(data + j * kBytes);
            memcpy(row + ptrdiff_t(j) * step * 4, &v, 4);
        }
        if (n < width) {
            const uint32_t v = decodeLast(data + n * kBytes);
            memcpy(row + ptrdiff_t(n) * step * 4, &v, 4);
        }
    }
}

// The same pass over run-length packets that ReadRLE has found to cover the
// image exactly, `end` being the end of their bytes: a packet may run on from
// one stored row into the next, so each row takes what is left of the packet
// it starts in, then whole ones. Pixels go out in blocks of 16 wherever 16
// fit in the row (and, for raw pixels, can be read): a block may pass the
// packet's last pixel, and the packets after it write over what it put there.
template <int kBytes, int kStep, typename Decode>
void DecodePackets(const TGAHeader* header, const uint8_t* packet, const uint8_t* end, CColor* pixels,
                   Decode decode) {
    const size_t width = header->width;
    const size_t height = header->height;
    if (width == 0 || height == 0) return;
    size_t left = 0;  // pixels of the current packet not yet stored
    bool run = false;
    uint32_t value = 0;
    for (size_t i = 0; i < height; ++i) {
        uint8_t* row = reinterpret_cast<uint8_t*>(pixels + (header->bottomUp ? height - 1 - i : i) * width);
        if (kStep < 0) row += (width - 1) * 4;
        for (size_t x = 0; x < width;) {
            uint8_t* out = row + ptrdiff_t(x) * kStep * 4;
            if (left == 0) {
                const uint8_t h = *packet++;
                left = size_t(h & 0x7F) + 1;
                run = (h & 0x80) != 0;
                if (run) value = decode(packet), packet += kBytes;
                // Most packets are short: one block of 16 each.
                if (left <= 16 && width - x >= 16 && (run || size_t(end - packet) >= 16 * kBytes + 4)) {
                    if (run) {
                        for (int j = 0; j < 16; ++j) memcpy(out + j * kStep * 4, &value, 4);
                    } else {
                        for (int j = 0; j < 16; ++j) {
                            const uint32_t v = decode(packet + j * kBytes);
                            memcpy(out + j * kStep * 4, &v, 4);
                        }
                        packet += left * kBytes;
                    }
                    x += left;
                    left = 0;
                    continue;
                }
            }
            const size_t n = std::min(left, width - x);
            size_t k = 0;
            if (run) {
                for (; k < n && width - x - k >= 16; k += 16) {
                    for (int j = 0; j < 16; ++j) memcpy(out + ptrdiff_t(k + j) * kStep * 4, &value, 4);
                }
                for (; k < n; ++k) memcpy(out + ptrdiff_t(k) * kStep * 4, &value, 4);
            } else {
                // A decode may read four bytes at the last pixel.
                for (; k < n && width - x - k >= 16 && size_t(end - packet) >= (k + 16) * kBytes + 4; k += 16) {
                    for (int j = 0; j < 16; ++j) {
                        const uint32_t v = decode(packet + (k + j) * kBytes);
                        memcpy(out + ptrdiff_t(k + j) * kStep * 4, &v, 4);
                    }
                }
                for (; k < n; ++k) {
                    const uint32_t v = decode(packet + k * kBytes);
                    memcpy(out + ptrdiff_t(k) * kStep * 4, &v, 4);
                }
                packet += n * kBytes;
            }
            x += n;
            left -= n;
        }
    }
}

// Stored rows or packets, by the image type; `decodeLast` as in DecodeRows.
template <int kBytes, typename Decode, typename DecodeLast>
void DecodeData(const TGAHeader* header, const uint8_t* data, const uint8_t* end, CColor* pixels, Decode decode,
                DecodeLast decodeLast) {
    if (!(header->imageType & 0x08)) {
        DecodeRows<kBytes>(header, data, pixels, decode, decodeLast);
    } else if (header->rightToLeft) {
        DecodePackets<kBytes, -1>(header, data, end, pixels, decodeLast);
    } else {
        DecodePackets<kBytes, 1>(header, data, end, pixels, decodeLast);
    }
}

template <int kBytes, typename Decode>
void DecodeData(const TGAHeader* header, const uint8_t* data, const uint8_t* end, CColor* pixels, Decode decode) {
    DecodeData<kBytes>(header, data, end, pixels, decode, decode);
}

template <int kBytes>
void DecodeImage(const TGAHeader* header, const uint8_t* data, const uint8_t* end, const CColor* colorMap,
                 CColor* pixels) {
    switch (Kind(header)) {
        case kColorMapped:
            DecodeData<kBytes>(header, data, end, pixels,
                               [colorMap, origin = uint32_t(header->colorMapOrigin),
                                length = uint32_t(header->colorMapLength)](const uint8_t* p) {
                                   // A value below the origin wraps far past any map length,
                                   // so one test keeps every index inside the map.
                                   const uint32_t index = ValueAt<kBytes>(p) - origin;
                                   return index < length ? colorMap[index].Value() : CColor().Value();
                               });
            break;
        case kGrey:
            // The grey level is the top byte of the value.
            DecodeData<kBytes>(header, data, end, pixels, [](const uint8_t* p) {
                return uint32_t(p[kBytes - 1]) * 0x010101u | 0xFF000000u;
            });
            break;
        default:
            if constexpr (kBytes == 2) {
                DecodeData<2>(header, data, end, pixels,
                              [](const uint8_t* p) { return From16(ValueAt<2>(p)).Value(); });
            } else if constexpr (kBytes == 3) {
                // Blue, green, red: the low three bytes of the word. One
                // four-byte load a pixel, but not past the end of the data
                // (packets take three bytes each time).
                DecodeData<3>(header, data, end, pixels,
                    [](const uint8_t* p) {
                        uint32_t v;
                        memcpy(&v, p, 4);
                        return v | 0xFF000000u;
                    },
                    [](const uint8_t* p) { return ValueAt<3>(p) | 0xFF000000u; });
            } else if constexpr (kBytes == 4) {
                // Stored bytes are blue, green, red, alpha: the layout of CColor.
                if (!header->rightToLeft && !(header->imageType & 0x08)) {
                    const size_t width = header->width;
                    const size_t height = header->height;
                    for (size_t i = 0; i < height; ++i, data += width * 4) {
                        memcpy(pixels + (header->bottomUp ? height - 1 - i : i) * width, data, width * 4);
                    }
                } else {
                    DecodeData<4>(header, data, end, pixels, [](const uint8_t* p) { return ValueAt<4>(p); });
                }
            }
            // 8-bit true colour carries no colour: its pixels stay the opaque
            // black that the array was made of.
            break;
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
    const int kind = Kind(header);
    if (kind != kColorMapped && kind != kTrueColor && kind != kGrey) Fail("Wrong format", handle);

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
    if (header->alphaBits != 0 && header->alphaBits != 1 && header->alphaBits != 8)
        Fail("Wrong format", handle);
    header->rightToLeft = (descriptor & 0x10) ? 1 : 0;
    header->bottomUp = (descriptor & 0x20) ? 0 : 1;

    // A colour-mapped image needs a map, whatever the map type says.
    if (kind == kColorMapped && header->colorMapLength == 0) Fail("Wrong format", handle);
}

CColor* CTGA::ReadColorMap(FileHandle* handle, const TGAHeader* header) {
    const int entrySize = header->colorMapEntrySize;
    if (Kind(header) != kColorMapped) {
        g_file.Seek(handle, int32_t(header->colorMapLength) * ((entrySize + 7) / 8), SEEK_CUR);
        return nullptr;
    }
    CColor* colorMap = new (std::nothrow) CColor[header->colorMapLength];
    if (!colorMap) Fail("Not enough memory", handle);
    for (size_t n = 0; n < header->colorMapLength; ++n) {
        if (entrySize == 15 || entrySize == 16) {
            colorMap[n] = From16(g_file.ReadU16(handle));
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

uint8_t* CTGA::ReadRLE(FileHandle* handle, const TGAHeader* header, int64_t known, int bytesPerPixel,
                       size_t* length) {
    const uint64_t bytes = unsigned(bytesPerPixel);
    uint64_t left = uint64_t(header->width) * header->height;  // pixels no packet has covered yet
    // Raw packets of one pixel take the most room: 1 + bytesPerPixel a pixel.
    // A file's buffer is taken at once (its pages cost nothing until read
    // into); from a pipe it starts small and doubles as the data comes.
    const uint64_t most = left * (1 + bytes);
    const uint64_t first = known >= 0 ? std::min(uint64_t(known), most) : std::min(kFirstChunk, most);
    uint8_t* data = NewData(handle, first);
    size_t capacity = size_t(first);
    size_t filled = 0;
    size_t position = 0;  // the next packet header
    for (;;) {
        // The packets that have arrived, up to one that has not arrived whole.
        while (left > 0 && position < filled) {
            const uint8_t h = data[position];
            const uint64_t count = uint64_t(h & 0x7F) + 1;
            // A packet past the last pixel is refused before its pixels are read.
            if (count > left) Fail("Wrong format", handle);
            const size_t size = 1 + size_t((h & 0x80) ? bytes : count * bytes);
            if (size > filled - position) break;
            position += size;
            left -= count;
        }
        if (left == 0) break;
        if (filled == capacity) {
            // A file ends where it says it does.
            if (known >= 0) g_file.Fail("Error while reading file", handle);
            Grow(handle, &data, &capacity, filled, uint64_t(filled) + 1, most);
        }
        // As much again as has arrived, so that what lies in memory unwalked
        // never passes what has been walked (and the first 64 KiB), and never
        // more than the pixels left could take.
        const uint64_t wanted = std::min<uint64_t>(std::max<uint64_t>(kFirstChunk, filled),
                                                   left * (1 + bytes) - (filled - position));
        const size_t chunk = size_t(std::min<uint64_t>(wanted, capacity - filled));
        const size_t got = g_file.ReadSome(handle, data + filled, chunk);
        if (got == 0) g_file.Fail("Error while reading file", handle);
        filled += got;
    }
    *length = position;
    return data;
}

CColor* CTGA::ReadPixels(FileHandle* handle, const TGAHeader* header, const CColor* colorMap) {
    const int bytesPerPixel = (header->pixelDepth + 7) / 8;
    const bool rle = (header->imageType & 0x08) != 0;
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

    uint8_t* data;
    size_t length = size_t(dataBytes);
    if (rle) {
        data = ReadRLE(handle, header, remaining, bytesPerPixel, &length);
    } else {
        // One read where the file holds the data; from a pipe, chunks that
        // double as they come.
        const uint64_t first = remaining >= 0 ? dataBytes : std::min(kFirstChunk, dataBytes);
        data = NewData(handle, first);
        size_t capacity = size_t(first);
        size_t filled = 0;
        while (filled < dataBytes) {
            if (filled == capacity) Grow(handle, &data, &capacity, filled, uint64_t(filled) + 1, dataBytes);
            g_file.Read(handle, data + filled, capacity - filled);
            filled = capacity;
        }
    }

    // The result is allocated only now that its data is in.
    CColor* pixels = new (std::nothrow) CColor[count];
    if (!pixels) Fail("Not enough memory", handle);

    switch (bytesPerPixel) {
        case 1:
            DecodeImage<1>(header, data, data + length, colorMap, pixels);
            break;
        case 2:
            DecodeImage<2>(header, data, data + length, colorMap, pixels);
            break;
        case 3:
            DecodeImage<3>(header, data, data + length, colorMap, pixels);
            break;
        default:
            DecodeImage<4>(header, data, data + length, colorMap, pixels);
            break;
    }
    delete[] data;
    return pixels;
}

void CTGA::Fail(const char* message, FileHandle* handle) {
    PrintTGALine(handle->path, message);
    g_file.Close(handle);
    exit(1);
}

