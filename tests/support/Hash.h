#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

constexpr uint64_t kFnv1aStart = 0xcbf29ce484222325u;

// FNV-1a, 64-bit: `hash` extended by `count` bytes. A test compares the hash
// of what it made with one computed elsewhere, so the bytes are named one by
// one, never taken from memory as the build lays it out.
inline uint64_t Fnv1a(const uint8_t* bytes, size_t count, uint64_t hash = kFnv1aStart) {
    for (size_t n = 0; n < count; ++n) hash = (hash ^ bytes[n]) * 0x100000001b3u;
    return hash;
}

// The hash extended by the four bytes of `word`, lowest first.
inline uint64_t Fnv1aWord(uint32_t word, uint64_t hash) {
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    return Fnv1a(bytes, 4, hash);
}

}  // namespace testsupport
