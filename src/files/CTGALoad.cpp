#include "files/CTGA.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

CTGA g_tga;
uint8_t g_runPixel[4];

namespace {

// A 4096 x 2048 image is 8192 pages of 4 KiB, and faulting them in one by
// one costs more than decoding them. So a large buffer asks for 2 MiB pages
// where the system gives them on request; with `populate`, when every byte
// of it is about to be written, its pages are also put in place by one call
// rather than one fault each. Neither changes a byte, and where either is
// refused nothing changes at all.
void PrepareBuffer(void* buffer, size_t bytes, bool populate) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < (size_t(64) << 10)) return;
    // Whole pages: the first and last may also hold the allocator's header
    // or a neighbour, which neither hint touches.
    const uintptr_t page = 4096;
    void* begin = reinterpret_cast<void*>(uintptr_t(buffer) & ~(page - 1));
    const size_t length = size_t(((uintptr_t(buffer) + bytes + page - 1) & ~(page - 1)) - uintptr_t(begin));
    if (bytes >= (size_t(2) << 20)) madvise(begin, length, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    if (populate) madvise(begin, length, MADV_POPULATE_WRITE);
#else
    (void)populate;
#endif
#else
    (void)buffer;
    (void)bytes;
    (void)populate;
#endif
}

// The image data goes into a buffer sized by what the input is known to
// hold (kPackRatio times that for run-length data, which packs), or
// kFirstChunk when it cannot say (a pipe), and the buffer doubles as the data
// arrives, up to the image's size. So memory follows the bytes that are
// really there: a header announcing 65535 x 65535 pixels in a small file
// costs a small multiple of the file, seekable or not, and on systems that
// commit every allocation at once.
constexpr uint64_t kFirstChunk = 64 << 10;
// Most run-length images that pack at all pack less than four to one, so
// they decode into their first buffer; growing copies the data decoded so
// far (a fifth of a 32-bit run-length load's time when it started at the
// file's size).
constexpr uint64_t kPackRatio = 4;

// A data buffer of `bytes`, never more than the image's data, which
// ReadPixels has checked against SIZE_MAX. Memory the system will not give
// ends the load with "Not enough memory", a line of ours: the format's own
// messages have none for it.
uint8_t* NewData(FileHandle* handle, uint64_t bytes) {
    uint8_t* data = new (std::nothrow) uint8_t[size_t(bytes)];
    if (!data) g_tga.Fail("Not enough memory", handle);
    PrepareBuffer(data, size_t(bytes), false);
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

// The pixel as it is stored in a CColor array: 0xAARRGGBB, lowest byte first.
uint32_t Word(CColor c) { return c.Value(); }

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

template <int kBytes, typename Decode>
void DecodeRows(const TGAHeader* header, const uint8_t* data, CColor* pixels, Decode decode) {
    DecodeRows<kBytes>(header, data, pixels, decode, decode);
}

template <int kBytes>
void DecodeImage(const TGAHeader* header, const uint8_t* data, const CColor* colorMap, CColor* pixels) {
    switch (Kind(header)) {
        case kColorMapped: {
            const uint32_t origin = header->colorMapOrigin;
            const uint32_t length = header->colorMapLength;
            DecodeRows<kBytes>(header, data, pixels, [=](const uint8_t* p) {
                // A value below the origin wraps far past any map length, so
                // one test keeps every index inside the map.
                const uint32_t index = ValueAt<kBytes>(p) - origin;
                return index < length ? Word(colorMap[index]) : Word(CColor());
            });
            break;
        }
        case kGrey:
            // The grey level is the top byte of the value.
            DecodeRows<kBytes>(header, data, pixels, [](const uint8_t* p) {
                return uint32_t(p[kBytes - 1]) * 0x010101u | 0xFF000000u;
            });
            break;
        default:
            if constexpr (kBytes == 2) {
                DecodeRows<2>(header, data, pixels,
                              [](const uint8_t* p) { return Word(From16(ValueAt<2>(p))); });
            } else if constexpr (kBytes == 3) {
                // Blue, green, red: the low three bytes of the word. One
                // four-byte load a pixel, but not past the end of the data.
                DecodeRows<3>(
                    header, data, pixels,
                    [](const uint8_t* p) {
                        uint32_t v;
                        memcpy(&v, p, 4);
                        return v | 0xFF000000u;
                    },
                    [](const uint8_t* p) { return ValueAt<3>(p) | 0xFF000000u; });
            } else if constexpr (kBytes == 4) {
                // Stored bytes are blue, green, red, alpha: the layout of CColor.
                if (!header->rightToLeft) {
                    const size_t width = header->width;
                    const size_t height = header->height;
                    for (size_t i = 0; i < height; ++i, data += width * 4) {
                        memcpy(pixels + (header->bottomUp ? height - 1 - i : i) * width, data, width * 4);
                    }
                } else {
                    DecodeRows<4>(header, data, pixels, [](const uint8_t* p) { return ValueAt<4>(p); });
                }
            }
            if constexpr (kBytes == 1) {
                // 8-bit true colour carries no colour: the pixels are opaque black.
                std::fill(pixels, pixels + size_t(header->width) * header->height, CColor());
            }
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

void CTGA::ReadRLE(FileHandle* handle, const TGAHeader* header, uint8_t** buffer, size_t* capacity,
                   int bytesPerPixel) {
    uint8_t scratch[128 * 4];
    const uint64_t total = uint64_t(header->width) * header->height * unsigned(bytesPerPixel);
    uint64_t position = 0;
    while (position < total) {
        const uint8_t h = g_file.ReadU8(handle);
        const size_t count = size_t(h & 0x7F) + 1;
        const size_t size = count * size_t(bytesPerPixel);
        const uint64_t end = position + size;
        if (end > total) Fail("Wrong format", handle);
        if (buffer && end > *capacity) Grow(handle, buffer, capacity, size_t(position), end, total);
        uint8_t* out = buffer ? *buffer + size_t(position) : scratch;
        if (!(h & 0x80)) {
            g_file.Read(handle, out, size);
        } else {
            g_file.Read(handle, g_runPixel, size_t(bytesPerPixel));
            if (buffer) {
                switch (bytesPerPixel) {
                    case 1:
                        memset(out, g_runPixel[0], count);
                        break;
                    case 2:
                        for (size_t n = 0; n < count; ++n, out += 2) memcpy(out, g_runPixel, 2);
                        break;
                    case 3:
                        for (size_t n = 0; n < count; ++n, out += 3) memcpy(out, g_runPixel, 3);
                        break;
                    default:
                        for (size_t n = 0; n < count; ++n, out += 4) memcpy(out, g_runPixel, 4);
                        break;
                }
            }
        }
        position = end;
    }
}

CColor* CTGA::ReadPixels(FileHandle* handle, const TGAHeader* header, const CColor* colorMap) {
    const int bytesPerPixel = (header->pixelDepth + 7) / 8;
    const bool rle = (header->imageType & 0x08) != 0;
    const uint64_t count = uint64_t(header->width) * header->height;
    const uint64_t dataBytes = count * unsigned(bytesPerPixel);

    // A file too short for what its header announces fails now, before any
    // memory is spent on it, with the line its reads would give later (so
    // the reader prints the file layer's line itself). Run-length data whose
    // bytes cannot cover the image even in runs of 128 is still read, without
    // being stored, for a packet's "Wrong format" that would come first.
    const int64_t remaining = g_file.Remaining(handle);
    if (remaining >= 0) {
        if (!rle && uint64_t(remaining) < dataBytes) g_file.Fail("Error while reading file", handle);
        const uint64_t leastPackets = (count + 127) / 128 * (1 + unsigned(bytesPerPixel));
        if (rle && uint64_t(remaining) < leastPackets) {
            ReadRLE(handle, header, nullptr, nullptr, bytesPerPixel);
            g_file.Fail("Error while reading file", handle);
        }
    }

    // Sizes are checked in 64 bits so that a 32-bit build refuses, before
    // reading, an image whose result it cannot even count, rather than wrap.
    if (count > SIZE_MAX / sizeof(CColor)) Fail("Not enough memory", handle);

    // A file that holds its data gets one buffer of the data's size; other
    // input starts smaller and grows as the data comes (see kFirstChunk).
    const uint64_t known = uint64_t(std::max<int64_t>(remaining, 0)) * (rle ? kPackRatio : 1);
    const uint64_t first = std::min(dataBytes, std::max(kFirstChunk, known));
    uint8_t* data = NewData(handle, first);
    size_t capacity = size_t(first);
    if (rle) {
        ReadRLE(handle, header, &data, &capacity, bytesPerPixel);
    } else {
        // Uncompressed: one read when the buffer already holds the image.
        size_t filled = 0;
        while (filled < dataBytes) {
            if (filled == capacity) Grow(handle, &data, &capacity, filled, uint64_t(filled) + 1, dataBytes);
            g_file.Read(handle, data + filled, capacity - filled);
            filled = capacity;
        }
    }

    // The result is allocated only now that its data is in. It is not
    // filled: every decode path below writes every pixel, and filling first
    // would fault each page in before PrepareBuffer. Callers release it with
    // delete[] like any CColor array; with a trivial destructor that is the
    // same call to operator delete[], with no element count stored in front.
    static_assert(std::is_trivially_destructible<CColor>::value,
                  "delete[] must not look for an element count");
    CColor* pixels = static_cast<CColor*>(::operator new[](size_t(count) * sizeof(CColor), std::nothrow));
    if (!pixels) Fail("Not enough memory", handle);
    PrepareBuffer(pixels, size_t(count) * sizeof(CColor), true);

    switch (bytesPerPixel) {
        case 1:
            DecodeImage<1>(header, data, colorMap, pixels);
            break;
        case 2:
            DecodeImage<2>(header, data, colorMap, pixels);
            break;
        case 3:
            DecodeImage<3>(header, data, colorMap, pixels);
            break;
        default:
            DecodeImage<4>(header, data, colorMap, pixels);
            break;
    }
    delete[] data;
    return pixels;
}

void CTGA::Fail(const char* message, FileHandle* handle) {
    printf("TGA %s : %s\n", handle->path, message);
    g_file.Close(handle);
    exit(1);
}

