// libFuzzer target over CTGA::Load: each input is loaded from a file and
// again through a pipe, and where both loads succeed they must agree.
//
// The reader ends a refused file with exit(1). Here the link wraps exit
// (-Wl,--wrap=exit): during a load, exit throws back into this target, which
// checks the status, that the file was closed, and releases the arrays the
// reader leaves behind on purpose. Everything stays in one process, so
// coverage guides the fuzzer and AddressSanitizer or UBSan findings are
// ordinary crashes. See fuzz/README.md.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/CTGA.h"
#include "support/TempFolder.h"

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

struct Refused {
    int status;
};

bool g_loading = false;
std::string g_path;

// Arrays from new[] made during a load and not yet released.
constexpr int kMaxLive = TGAPackets::kMaxChunks + 8;
void* g_live[kMaxLive];
int g_liveCount = 0;

void Track(void* p) {
    if (g_liveCount == kMaxLive) abort();  // a load holds its chunks, the map and the result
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
    g_path = testsupport::InTempFolder("tga-fuzz-" + std::to_string(getpid()) + ".tga");
    return 0;
}

namespace {

struct Result {
    bool loaded = false;
    int32_t width = -1;
    int32_t height = -1;
    std::vector<uint32_t> pixels;
};

// Loads `path`; aborts where the reader breaks its own rules.
Result LoadChecked(const char* path, const uint8_t* data, size_t size) {
    Result result;
    g_loading = true;
    try {
        CColor* pixels = g_tga.Load(path, &result.width, &result.height);
        g_loading = false;
        // A load returns only with the whole header read.
        if (size < 18 || result.width != (data[12] | data[13] << 8) || result.height != (data[14] | data[15] << 8))
            abort();
        result.pixels.resize(size_t(result.width) * size_t(result.height));
        for (size_t n = 0; n < result.pixels.size(); ++n) result.pixels[n] = pixels[n].Value();
        delete[] pixels;
        if (g_liveCount != 0) abort();  // an array the reader forgot
        result.loaded = true;
    } catch (const Refused& refused) {
        if (refused.status != 1) abort();
        while (g_liveCount > 0) operator delete[](g_live[0]);
    }
    return result;
}

// The input in a pipe of its own, written whole before the load (a pipe
// holds up to 1 MiB here); -1 when the system will not make one so large.
int PipeHolding(const uint8_t* data, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    if (size > 65536 && fcntl(fds[1], F_SETPIPE_SZ, int(size)) < int(size)) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fds[1], data + done, size - done);
        if (n <= 0) abort();
        done += size_t(n);
    }
    close(fds[1]);
    return fds[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* fp = fopen(g_path.c_str(), "wb");
    if (!fp || fwrite(data, 1, size, fp) != size || fclose(fp) != 0) abort();

    const int freeFd = LowestFreeFd();
    const Result fromFile = LoadChecked(g_path.c_str(), data, size);
    if (LowestFreeFd() != freeFd) abort();  // the file was not closed

    const int pipeFd = PipeHolding(data, size);
    if (pipeFd >= 0) {
        const std::string path = "/dev/fd/" + std::to_string(pipeFd);
        const int freeAfterPipe = LowestFreeFd();
        const Result fromPipe = LoadChecked(path.c_str(), data, size);
        if (LowestFreeFd() != freeAfterPipe) abort();
        close(pipeFd);
        // A pipe cannot skip an image ID or an unused map, so it may refuse
        // what a file loads; what it loads must be what the file gives.
        if (fromPipe.loaded && (!fromFile.loaded || fromPipe.width != fromFile.width ||
                                fromPipe.height != fromFile.height || fromPipe.pixels != fromFile.pixels)) {
            abort();
        }
    }
    return 0;
}
