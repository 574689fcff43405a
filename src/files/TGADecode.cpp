#include "files/TGADecode.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define EARTH_TGA_SSSE3 1
#include <tmmintrin.h>
#else
#define EARTH_TGA_SSSE3 0
#endif

namespace {

// The word of a 16-bit value: five bits a channel, each shifted to the top
// of its byte.
uint32_t Word16(uint32_t v) { return (v & 0x7C00u) << 9 | (v & 0x03E0u) << 6 | (v & 0x001Fu) << 3 | 0xFF000000u; }

// The little-endian value of one stored pixel.
template <int kBytes>
uint32_t ValueAt(const uint8_t* p) {
    uint32_t v = p[0];
    if constexpr (kBytes > 1) v |= uint32_t(p[1]) << 8;
    if constexpr (kBytes > 2) v |= uint32_t(p[2]) << 16;
    if constexpr (kBytes > 3) v |= uint32_t(p[3]) << 24;
    return v;
}

// Pixels are written as words through bytes: CColor is four of them.
void Put(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }

void Fill(uint8_t* at, size_t n, uint32_t value) {
    for (size_t k = 0; k < n; ++k) Put(at + 4 * k, value);
}

// Short packets are stored a block at a time. Blocks of 32 pixels hold 92%
// of a 32-bit map's packets and 83% of a colour-mapped one's, where 16 held
// 86% and 75%; a packet past its block takes the longer way, whose branches
// cost more than the stores a block adds to a run of one.
constexpr size_t kBlock = 32;

void FillBlock(uint8_t* at, uint32_t value) { Fill(at, kBlock, value); }

// Pixels are decoded a piece of a row at a time into a buffer that stays in
// the first-level cache, and each piece then goes out to the result with
// stores that pass the caches where the processor has them. Most files
// store their rows bottom up, so the result fills from its end, row after
// row downwards, each row upwards; ordinary stores in that order took
// twice as long as the same stores row after row upwards, while these take
// the same time either way.
constexpr size_t kPiece = 2048;

void StreamOut(uint8_t* to, const uint8_t* from, size_t bytes) {
#if defined(__SSE2__)
    const size_t head = std::min(bytes, size_t(-uintptr_t(to) & 15));
    memcpy(to, from, head);
    size_t k = head;
    for (; k + 16 <= bytes; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + k), v);
    }
    memcpy(to + k, from + k, bytes - k);
#else
    memcpy(to, from, bytes);
#endif
}

void EndStreaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// What stored pixels are, where more than their decode says how to treat
// them fast: CColor's own bytes (32-bit true colour), or its first three
// (24-bit true colour).
enum class Stored { kOther, kCColor, kBgr };

#if EARTH_TGA_SSSE3
// 24-bit true colour, four pixels at a time: one byte shuffle puts each
// pixel's three bytes in a lane of its own, under an opaque alpha. Every
// x86 processor of the last fifteen years has the shuffle; it is asked for
// at run time all the same. Reads 16 bytes for every 12 it uses, so it
// leaves the last pixels to the plain loop; returns how many it did.
__attribute__((target("ssse3"))) size_t ExpandBgr(const uint8_t* from, uint8_t* to, size_t n) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    size_t k = 0;
    for (; k + 6 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * k), _mm_or_si128(_mm_shuffle_epi8(v, lanes), alpha));
    }
    return k;
}

bool CanExpandBgr() { return __builtin_cpu_supports("ssse3"); }
#endif

// Uncompressed data, whole: the stored rows in order, each in pieces, in
// the row's direction fixed at compile time so that the loop over a piece
// vectorises; rows of CColor's own bytes left to right go out as they are.
// `decode` maps a stored pixel to its word; the very last stored pixel goes
// through `decodeLast`, so that `decode` may read a little past its own
// bytes everywhere else.
template <int kBytes, int kStep, Stored kStored, typename Decode, typename DecodeLast>
void DecodeRows(const TGAHeader* header, const uint8_t* data, CColor* pixels, Decode decode, DecodeLast decodeLast) {
    const size_t width = header->width;
    const size_t height = header->height;
    if (width == 0 || height == 0) return;
#if EARTH_TGA_SSSE3
    const bool expandBgr = kStored == Stored::kBgr && CanExpandBgr();
#endif
    alignas(16) uint8_t piece[kPiece * 4];
    for (size_t i = 0; i < height; ++i, data += width * kBytes) {
        uint8_t* row = reinterpret_cast<uint8_t*>(pixels + (header->bottomUp ? height - 1 - i : i) * width);
        if constexpr (kStored == Stored::kCColor && kStep > 0) {
            StreamOut(row, data, width * 4);
            continue;
        }
        const size_t n = i + 1 < height ? width : width - 1;
        for (size_t j0 = 0; j0 < width; j0 += kPiece) {
            const size_t j1 = std::min(width, j0 + kPiece);
            const size_t m = std::min(j1, n);
            const uint8_t* from = data + j0 * kBytes;
            uint8_t* base = kStep > 0 ? piece : piece + (j1 - j0 - 1) * 4;
            const size_t c = m - j0;
            if constexpr (kStep > 0) {
                size_t k = 0;
#if EARTH_TGA_SSSE3
                if (kStored == Stored::kBgr && expandBgr) k = ExpandBgr(from, base, c);
#endif
                for (; k < c; ++k) Put(base + 4 * k, decode(from + k * kBytes));
            } else {
                for (size_t k = 0; k < c; ++k) Put(base - 4 * k, decode(from + k * kBytes));
            }
            if (m < j1) Put(base + ptrdiff_t(c) * kStep * 4, decodeLast(from + c * kBytes));
            StreamOut(row + (kStep > 0 ? j0 : width - j1) * 4, piece, (j1 - j0) * 4);
        }
    }
}

// `n` stored pixels from `from`, decoded into the piece at `to` in the
// row's direction.
template <int kBytes, int kStep, typename Decode>
void DecodeRun(uint8_t* to, const uint8_t* from, size_t n, Decode decode) {
    if constexpr (kStep > 0) {
        for (size_t k = 0; k < n; ++k) Put(to + 4 * k, decode(from + k * kBytes));
    } else {
        for (size_t k = 0; k < n; ++k) Put(to + 4 * (n - 1 - k), decode(from + k * kBytes));
    }
}

// Run-length packets from stored pixel `first` on, up to the end of the
// data or the image. A stored row is decoded a piece at a time, as for
// uncompressed rows, and a packet may run on from one piece, or row, into
// the next. In the piece, a run is stored in blocks of kBlock pixels, and so
// is a short raw packet whose pixels are CColor's own bytes, where
// the piece has room: the pixels past the packet's end belong to the
// packets after it, which store them again, or lie past the part of the
// piece that goes out. Packets may end anywhere in the data, so `decode`
// reads only the pixel's own bytes.
template <int kBytes, int kStep, Stored kStored, typename Decode>
TGAFit DecodePacketsAs(const TGAHeader* header, const uint8_t* packet, const uint8_t* end, uint64_t first,
                       CColor* pixels, Decode decode) {
    const size_t width = header->width;
    const size_t height = header->height;
    const uint64_t total = uint64_t(width) * height;
    if (first >= total) return TGAFit::kWhole;
    uint64_t unclaimed = total - first;  // pixels that no packet begun so far covers
    // Stored pixel x of the piece is at piece + 4 x, or from the piece's end
    // for rows stored right to left.
    alignas(16) uint8_t piece[kPiece * 4];
    auto at = [&piece](size_t x, size_t n) { return kStep > 0 ? piece + 4 * x : piece + 4 * (kPiece - x - n); };
    // The piece holds stored row i's pixels from `start` on; x is the next
    // one to store.
    size_t i = size_t(first / width);
    size_t start = size_t(first % width) / kPiece * kPiece;
    size_t x = size_t(first % width) - start;
    // What is left of a packet that runs on past the piece's end.
    size_t left = 0;
    bool run = false;
    uint32_t value = 0;
    for (;;) {
        const size_t length = std::min(width - start, kPiece);
        const size_t from = x;
        TGAFit fit = TGAFit::kWhole;
        while (x < length) {
            if (left == 0) {
                if (packet == end) {
                    fit = TGAFit::kShort;
                    break;
                }
                const uint8_t h = *packet++;
                left = size_t(h & 0x7F) + 1;
                if (left > unclaimed) {
                    fit = TGAFit::kOverrun;
                    break;
                }
                unclaimed -= left;
                run = (h & 0x80) != 0;
                if (size_t(end - packet) < (run ? kBytes : left * kBytes)) {
                    fit = TGAFit::kShort;
                    break;
                }
                // Most packets are short: in one block where the piece has
                // room for it.
                if (left <= kBlock && x + kBlock <= length) {
                    if (run) {
                        FillBlock(at(x, kBlock), decode(packet));
                        packet += kBytes;
                    } else if (kStored == Stored::kCColor && kStep > 0 && size_t(end - packet) >= 4 * kBlock) {
                        memcpy(at(x, kBlock), packet, 4 * kBlock);
                        packet += left * 4;
                    } else if (left == 1) {
                        // As short as a run of one, so its end is known as soon.
                        Put(at(x, 1), decode(packet));
                        packet += kBytes;
                    } else {
                        DecodeRun<kBytes, kStep>(at(x, left), packet, left, decode);
                        packet += left * kBytes;
                    }
                    x += left;
                    left = 0;
                    continue;
                }
                if (run) {
                    value = decode(packet);
                    packet += kBytes;
                }
            }
            const size_t n = std::min(left, length - x);
            const size_t blocks = (n + kBlock - 1) / kBlock;
            if (run && x + kBlock * blocks <= kPiece) {
                for (size_t k = 0; k < blocks; ++k) FillBlock(at(x + kBlock * k, kBlock), value);
            } else if (run) {
                Fill(at(x, n), n, value);
            } else {
                DecodeRun<kBytes, kStep>(at(x, n), packet, n, decode);
                packet += n * kBytes;
            }
            x += n;
            left -= n;
        }
        // The piece goes out as far as its packets reach.
        uint8_t* row = reinterpret_cast<uint8_t*>(pixels + (header->bottomUp ? height - 1 - i : i) * width);
        if (kStep > 0) {
            StreamOut(row + 4 * (start + from), piece + 4 * from, 4 * (x - from));
        } else {
            StreamOut(row + 4 * (width - start - x), piece + 4 * (kPiece - x), 4 * (x - from));
        }
        if (fit != TGAFit::kWhole || (unclaimed == 0 && left == 0)) return fit;
        start += length;
        if (start == width) ++i, start = 0;
        x = 0;
    }
}

template <int kBytes>
TGAFit Walk(const uint8_t* data, size_t length, TGAPacketWalk* walk) {
    uint64_t left = walk->left;
    size_t next = walk->next;
    TGAFit fit = TGAFit::kShort;
    // Where no packet can pass the image or the bytes, the loop below without
    // its checks.
    constexpr size_t kLongest = 1 + 128 * kBytes;
    while (left >= 128 && next + kLongest <= length) {
        const uint8_t h = data[next];
        if ((h & 0x80) || h == 0) {
            next += 1 + kBytes;
        } else {
            next += 1 + size_t(h + 1) * kBytes;
        }
        left -= (h & 0x7F) + 1;
    }
    while (left > 0 && next < length) {
        const uint8_t h = data[next];
        const uint64_t count = uint64_t(h & 0x7F) + 1;
        if (count > left) {
            fit = TGAFit::kOverrun;
            break;
        }
        // Branches, not a select: where packets of one size follow each other,
        // the next header's place is known before this one is read. Runs
        // and raw packets of one pixel take the same room.
        if ((h & 0x80) || h == 0) {
            if (1 + kBytes > length - next) break;
            next += 1 + kBytes;
        } else {
            if (1 + size_t(count) * kBytes > length - next) break;
            next += 1 + size_t(count) * kBytes;
        }
        left -= count;
    }
    walk->left = left;
    walk->next = next;
    return fit == TGAFit::kOverrun ? fit : left == 0 ? TGAFit::kWhole : TGAFit::kShort;
}

// Packets from `first`, or whole uncompressed data, with the decode of each
// stored pixel; `fast` may read past the pixel's bytes (see DecodeRows).
template <int kBytes, Stored kStored = Stored::kOther, typename Decode, typename Fast>
TGAFit DecodeWith(const TGAHeader* header, const uint8_t* data, size_t length, uint64_t first, bool packets,
                  CColor* pixels, Decode decode, Fast fast) {
    const bool reversed = header->rightToLeft != 0;
    if (packets) {
        return reversed ? DecodePacketsAs<kBytes, -1, kStored>(header, data, data + length, first, pixels, decode)
                        : DecodePacketsAs<kBytes, 1, kStored>(header, data, data + length, first, pixels, decode);
    }
    if (length < uint64_t(header->width) * header->height * kBytes) return TGAFit::kShort;
    if (reversed) {
        DecodeRows<kBytes, -1, kStored>(header, data, pixels, fast, decode);
    } else {
        DecodeRows<kBytes, 1, kStored>(header, data, pixels, fast, decode);
    }
    return TGAFit::kWhole;
}

template <int kBytes, Stored kStored = Stored::kOther, typename Decode>
TGAFit DecodeWith(const TGAHeader* header, const uint8_t* data, size_t length, uint64_t first, bool packets,
                  CColor* pixels, Decode decode) {
    return DecodeWith<kBytes, kStored>(header, data, length, first, packets, pixels, decode, decode);
}

template <int kBytes>
TGAFit DecodeKind(const TGAHeader* header, const CColor* colorMap, const uint8_t* data, size_t length, uint64_t first,
                  bool packets, CColor* pixels) {
    switch (TGAKind(header)) {
        case kTGAColorMapped: {
            // A value below the origin wraps far past any map length, so one
            // test keeps every index inside the map.
            const uint32_t origin = header->colorMapOrigin;
            const uint32_t entries = header->colorMapLength;
            auto entry = [colorMap, origin, entries](uint32_t value) {
                const uint32_t index = value - origin;
                return index < entries ? colorMap[index].Value() : CColor().Value();
            };
            if constexpr (kBytes == 1) {
                // Every byte's colour, looked up once.
                uint32_t table[256];
                for (uint32_t v = 0; v < 256; ++v) table[v] = entry(v);
                return DecodeWith<1>(header, data, length, first, packets, pixels,
                                     [&table](const uint8_t* p) { return table[*p]; });
            } else {
                return DecodeWith<kBytes>(header, data, length, first, packets, pixels,
                                          [entry](const uint8_t* p) { return entry(ValueAt<kBytes>(p)); });
            }
        }
        case kTGAGrey:
            // The grey level is the top byte of the value.
            return DecodeWith<kBytes>(header, data, length, first, packets, pixels, [](const uint8_t* p) {
                const uint32_t g = p[kBytes - 1];
                return g | g << 8 | g << 16 | 0xFF000000u;
            });
        default:
            if constexpr (kBytes == 1) {
                // 8-bit true colour carries no colour: its pixels stay the
                // opaque black they came as, once the data is found whole.
                if (!packets) {
                    const bool whole = length >= uint64_t(header->width) * header->height;
                    return whole ? TGAFit::kWhole : TGAFit::kShort;
                }
                const uint64_t total = uint64_t(header->width) * header->height;
                TGAPacketWalk walk{first < total ? total - first : 0, 0};
                return Walk<1>(data, length, &walk);
            } else if constexpr (kBytes == 2) {
                return DecodeWith<2>(header, data, length, first, packets, pixels,
                                     [](const uint8_t* p) { return Word16(ValueAt<2>(p)); });
            } else if constexpr (kBytes == 3) {
                // Blue, green, red: the low three bytes of the word, in rows
                // one four-byte load a pixel.
                return DecodeWith<3, Stored::kBgr>(
                    header, data, length, first, packets, pixels,
                    [](const uint8_t* p) { return ValueAt<3>(p) | 0xFF000000u; },
                    [](const uint8_t* p) {
                        uint32_t v;
                        memcpy(&v, p, 4);
                        return v | 0xFF000000u;
                    });
            } else {
                // Stored bytes are blue, green, red, alpha: the layout of
                // CColor, so that pixels are copied as they are.
                return DecodeWith<4, Stored::kCColor>(header, data, length, first, packets, pixels,
                                                      [](const uint8_t* p) { return ValueAt<4>(p); });
            }
    }
}

TGAFit Decode(const TGAHeader* header, const CColor* colorMap, const uint8_t* data, size_t length, uint64_t first,
              bool packets, CColor* pixels) {
    TGAFit fit;
    switch (TGABytesPerPixel(header)) {
        case 1: fit = DecodeKind<1>(header, colorMap, data, length, first, packets, pixels); break;
        case 2: fit = DecodeKind<2>(header, colorMap, data, length, first, packets, pixels); break;
        case 3: fit = DecodeKind<3>(header, colorMap, data, length, first, packets, pixels); break;
        default: fit = DecodeKind<4>(header, colorMap, data, length, first, packets, pixels); break;
    }
    EndStreaming();
    return fit;
}

}  // namespace

CColor TGAColor16(uint16_t value) { return CColor::FromValue(Word16(value)); }

TGAFit TGADecodeImage(const TGAHeader* header, const CColor* colorMap, const uint8_t* data, size_t length,
                      CColor* pixels) {
    return Decode(header, colorMap, data, length, 0, TGARunLength(header), pixels);
}

TGAFit TGADecodePackets(const TGAHeader* header, const CColor* colorMap, const uint8_t* data, size_t length,
                        uint64_t first, CColor* pixels) {
    return Decode(header, colorMap, data, length, first, true, pixels);
}

TGAPacketWalk TGAStartWalk(const TGAHeader* header) { return {uint64_t(header->width) * header->height, 0}; }

TGAFit TGAWalkPackets(const TGAHeader* header, const uint8_t* data, size_t length, TGAPacketWalk* walk) {
    switch (TGABytesPerPixel(header)) {
        case 1: return Walk<1>(data, length, walk);
        case 2: return Walk<2>(data, length, walk);
        case 3: return Walk<3>(data, length, walk);
        default: return Walk<4>(data, length, walk);
    }
}

uint64_t TGALeastBytesToCome(const TGAHeader* header, const uint8_t* data, size_t length, const TGAPacketWalk& walk) {
    if (walk.left == 0) return 0;
    const uint64_t bytes = unsigned(TGABytesPerPixel(header));
    uint64_t left = walk.left;
    uint64_t rest = 0;
    if (walk.next < length) {
        // The packet that has begun to arrive: all of it is needed.
        const uint8_t h = data[walk.next];
        const uint64_t count = uint64_t(h & 0x7F) + 1;
        rest = 1 + ((h & 0x80) ? bytes : count * bytes) - (length - walk.next);
        left -= count;
    }
    return rest + (left + 127) / 128 * (1 + bytes);
}
