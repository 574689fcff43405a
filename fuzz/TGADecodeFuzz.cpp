// libFuzzer target over the TGA decoder alone, in memory: each input is read
// as a TGA file's layout (header, image ID, colour map, image data), with
// the header's fields bent to ones the reader accepts, and decoded by the
// decoder and by a plain decoder here that follows the format pixel by
// pixel; the two must agree. Run-length data is also decoded in two pieces
// cut at a packet's end, and walked as its bytes might arrive. Nothing
// exits and nothing is read from a file, so no wrapping is needed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/TGADecode.h"

namespace {

// Keeps each input's arrays small enough for thousands of runs a second.
constexpr uint64_t kMostPixels = uint64_t(1) << 18;

struct Image {
    TGAHeader header;
    std::vector<CColor> map;
    const uint8_t* data;
    size_t length;
};

// False for an input too short for a header, or with too many pixels.
bool Read(const uint8_t* in, size_t size, Image* image) {
    if (size < 18) return false;
    // Fields the reader accepts stay as they are, the others are picked
    // from those it does.
    static const uint8_t kTypes[] = {1, 2, 3, 9, 10, 11};
    static const uint8_t kDepths[] = {8, 16, 24, 32};
    auto pick = [](uint8_t value, const uint8_t* accepted, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            if (accepted[k] == value) return value;
        }
        return accepted[value % n];
    };
    TGAHeader& h = image->header;
    h = TGAHeader{};
    h.idLength = in[0];
    h.imageType = pick(in[2], kTypes, 6);
    h.colorMapOrigin = uint16_t(in[3] | in[4] << 8);
    h.colorMapLength = uint16_t(in[5] | in[6] << 8);
    h.colorMapEntrySize = in[7] == 32 ? 32 : 24;
    h.width = uint16_t(in[12] | in[13] << 8);
    h.height = uint16_t(in[14] | in[15] << 8);
    h.pixelDepth = pick(in[16], kDepths, 4);
    h.rightToLeft = (in[17] & 0x10) ? 1 : 0;
    h.bottomUp = (in[17] & 0x20) ? 0 : 1;
    if (uint64_t(h.width) * h.height > kMostPixels) return false;
    size_t at = 18 + h.idLength;
    // Entries the input does not hold stay opaque black.
    const size_t entryBytes = h.colorMapEntrySize / 8;
    image->map.assign(TGAKind(&h) == kTGAColorMapped ? h.colorMapLength : 0, CColor());
    for (CColor& entry : image->map) {
        if (at + entryBytes > size) break;
        entry = CColor(in[at + 2], in[at + 1], in[at], entryBytes == 4 ? in[at + 3] : 255);
        at += entryBytes;
    }
    image->data = in + std::min(at, size);
    image->length = size - std::min(at, size);
    return true;
}

// Where a packet ends: its last byte's next, and the pixels covered so far.
struct End {
    size_t at;
    uint64_t pixels;
};

// The format, pixel by pixel: the stored pixels' bytes, then each decoded
// and put in its place; `ends` receives where each packet ends.
TGAFit Plain(const Image& image, std::vector<uint32_t>* pixels, std::vector<End>* ends) {
    const TGAHeader& h = image.header;
    const size_t bytes = size_t(TGABytesPerPixel(&h));
    const size_t total = size_t(h.width) * h.height;
    std::vector<uint8_t> stored;
    if (TGARunLength(&h)) {
        size_t at = 0;
        while (stored.size() < total * bytes) {
            if (at == image.length) return TGAFit::kShort;
            const uint8_t header = image.data[at++];
            const size_t count = size_t(header & 0x7F) + 1;
            if (stored.size() / bytes + count > total) return TGAFit::kOverrun;
            const size_t size = (header & 0x80) ? bytes : count * bytes;
            if (image.length - at < size) return TGAFit::kShort;
            for (size_t n = 0; n < count; ++n) {
                const uint8_t* pixel = image.data + at + ((header & 0x80) ? 0 : n * bytes);
                stored.insert(stored.end(), pixel, pixel + bytes);
            }
            at += size;
            ends->push_back({at, stored.size() / bytes});
        }
    } else {
        if (image.length < total * bytes) return TGAFit::kShort;
        stored.assign(image.data, image.data + total * bytes);
    }
    pixels->assign(total, CColor().Value());
    for (size_t k = 0; k < total; ++k) {
        uint32_t value = 0;
        for (size_t b = 0; b < bytes; ++b) value |= uint32_t(stored[k * bytes + b]) << (8 * b);
        uint32_t word = CColor().Value();
        if (TGAKind(&h) == kTGAColorMapped) {
            const int64_t index = int64_t(value) - h.colorMapOrigin;
            if (index >= 0 && index < int64_t(image.map.size())) word = image.map[size_t(index)].Value();
        } else if (TGAKind(&h) == kTGAGrey) {
            const uint32_t g = (value >> (h.pixelDepth - 8)) & 0xFF;
            word = CColor(uint8_t(g), uint8_t(g), uint8_t(g)).Value();
        } else if (bytes == 2) {
            word = CColor(uint8_t(((value >> 10) & 0x1F) << 3), uint8_t(((value >> 5) & 0x1F) << 3),
                          uint8_t((value & 0x1F) << 3))
                       .Value();
        } else if (bytes >= 3) {
            word = bytes == 3 ? value | 0xFF000000u : value;
        }
        const size_t i = k / h.width, j = k % h.width;
        const size_t y = h.bottomUp ? h.height - 1 - i : i;
        const size_t x = h.rightToLeft ? h.width - 1 - j : j;
        (*pixels)[y * h.width + x] = word;
    }
    return TGAFit::kWhole;
}

std::vector<uint32_t> Words(const std::vector<CColor>& pixels) {
    std::vector<uint32_t> words;
    for (const CColor& c : pixels) words.push_back(c.Value());
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    Image image;
    if (!Read(in, size, &image)) return 0;
    const TGAHeader* h = &image.header;
    const size_t total = size_t(h->width) * h->height;
    // The data in an array of its own, so that a read past it is a crash.
    const std::vector<uint8_t> data(image.data, image.data + image.length);

    std::vector<uint32_t> plain;
    std::vector<End> ends;
    const TGAFit fit = Plain(image, &plain, &ends);

    std::vector<CColor> pixels(total);
    if (TGADecodeImage(h, image.map.data(), data.data(), data.size(), pixels.data()) != fit) abort();
    if (fit == TGAFit::kWhole && Words(pixels) != plain) abort();
    if (!TGARunLength(h)) return 0;

    // Two pieces, cut at a packet's end that the input's size picks.
    if (fit == TGAFit::kWhole && ends.size() > 1) {
        const End cut = ends[size % (ends.size() - 1)];
        std::vector<CColor> pieces(total);
        if (TGADecodePackets(h, image.map.data(), data.data(), cut.at, 0, pieces.data()) != TGAFit::kShort) abort();
        if (TGADecodePackets(h, image.map.data(), data.data() + cut.at, data.size() - cut.at, cut.pixels,
                             pieces.data()) != TGAFit::kWhole) {
            abort();
        }
        if (Words(pieces) != plain) abort();
    }

    // The walk over the bytes as they might arrive, in steps the input's
    // second byte sets: it finds what the decoder finds, and never asks for
    // more than the packets still take.
    const size_t end = fit == TGAFit::kWhole ? (ends.empty() ? 0 : ends.back().at) : data.size();
    const size_t step = 1 + in[1] % 64;
    TGAPacketWalk walk = TGAStartWalk(h);
    TGAFit found;
    for (size_t length = 0;; length = std::min(data.size(), length + step)) {
        found = TGAWalkPackets(h, data.data(), length, &walk);
        if (found != TGAFit::kShort) break;
        const uint64_t toCome = TGALeastBytesToCome(h, data.data(), length, walk);
        if (toCome == 0 || (fit == TGAFit::kWhole && toCome > end - length)) abort();
        if (length == data.size()) break;
    }
    if (found != fit || (fit == TGAFit::kWhole && walk.next != end)) abort();
    return 0;
}
