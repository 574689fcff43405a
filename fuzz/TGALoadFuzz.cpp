// libFuzzer target over CTGA::Load.
//
// The reader ends a refused file with exit(1). Here the link wraps exit
// (-Wl,--wrap=exit): during a load, exit throws back into this target, which
// checks the status, that the file was closed, and releases the arrays the
// reader leaves behind on purpose. Everything stays in one process, so
// coverage guides the fuzzer and AddressSanitizer or UBSan findings are
// ordinary crashes. See fuzz/README.md.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "files/CTGA.h"

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

struct Refused {
    int status;
};

bool g_loading = false;
std::string g_path;

// Arrays from new[] made during a load and not yet released.
constexpr int kMaxLive = 8;
void* g_live[kMaxLive];
int g_liveCount = 0;

void Track(void* p) {
    if (g_liveCount == kMaxLive) abort();  // the reader holds at most three arrays
    g_live[g_liveCount++] = p;
}

void Untrack(void* p) {
    for (int n = 0; n < g_liveCount; ++n) {
        if (g_live[n] == p) {
            g_live[n] = g_live[--g_liveCount];
            return;
        }
    }
}

int LowestFreeFd() {
    const int fd = dup(0);
    if (fd >= 0) close(fd);
    return fd;
}

}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (!g_loading) __real_exit(status);
    g_loading = false;
    throw Refused{status};
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    void* p = malloc(size ? size : 1);
    if (p && g_loading) Track(p);
    return p;
}

void* operator new[](size_t size) {
    void* p = operator new[](size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}

void operator delete[](void* p) noexcept {
    Untrack(p);
    free(p);
}

void operator delete[](void* p, size_t) noexcept { operator delete[](p); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refusal lines are expected by the thousand; libFuzzer reports on stderr.
    if (!freopen("/dev/null", "w", stdout)) abort();
    const char* dir = getenv("TMPDIR");
    g_path = std::string(dir ? dir : "/tmp") + "/tga-fuzz-" + std::to_string(getpid()) + ".tga";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* fp = fopen(g_path.c_str(), "wb");
    if (!fp || fwrite(data, 1, size, fp) != size || fclose(fp) != 0) abort();

    const int freeFd = LowestFreeFd();
    int32_t width = -1;
    int32_t height = -1;
    g_loading = true;
    try {
        CColor* pixels = g_tga.Load(g_path.c_str(), &width, &height);
        g_loading = false;
        // A load returns only with the whole header read.
        if (size < 18 || width != (data[12] | data[13] << 8) || height != (data[14] | data[15] << 8)) abort();
        uint32_t sum = 0;
        for (int64_t n = 0; n < int64_t(width) * height; ++n) sum += pixels[n].Value();
        delete[] pixels;
        if (g_liveCount != 0) abort();  // an array the reader forgot
        (void)sum;
    } catch (const Refused& refused) {
        if (refused.status != 1) abort();
        while (g_liveCount > 0) operator delete[](g_live[0]);
    }
    if (LowestFreeFd() != freeFd) abort();  // the file was not closed
    return 0;
}
