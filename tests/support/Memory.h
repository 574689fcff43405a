#pragma once

// EARTH_MEMORY_CAP is defined where a child's address space can be capped, so
// that an attempt to allocate gigabytes shows as a refusal: not under
// AddressSanitizer, which reserves terabytes of address space, and not on
// Windows, which has no such limit.

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define EARTH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EARTH_ASAN 1
#endif
#endif

#if !defined(EARTH_ASAN) && !defined(_WIN32)
#define EARTH_MEMORY_CAP 1
#include <sys/resource.h>
#endif

namespace testsupport {

// Caps this process's address space at `bytes` where EARTH_MEMORY_CAP is
// defined (exits with 98 when the cap cannot be set); elsewhere does nothing.
inline void CapMemory(size_t bytes) {
#if defined(EARTH_MEMORY_CAP)
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(98);
#else
    (void)bytes;
#endif
}

}  // namespace testsupport
