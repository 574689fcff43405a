#include "support/TempFile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <process.h>
#define GET_PID _getpid
#else
#include <unistd.h>
#define GET_PID getpid
#endif

namespace testsupport {

std::string TempPath(const std::string& tag) {
    static std::atomic<unsigned> counter{0};
    const char* dir = std::getenv("TMPDIR");
#if defined(_WIN32)
    if (!dir) dir = std::getenv("TEMP");
    if (!dir) dir = ".";
#else
    if (!dir) dir = "/tmp";
#endif
    return std::string(dir) + "/earth-test-" + std::to_string(GET_PID()) + "-" +
           std::to_string(counter++) + "-" + tag;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& tag) : path(TempPath(tag)) {
    WriteBytes(path, bytes);
}

TempFile::~TempFile() { std::remove(path.c_str()); }

}  // namespace testsupport
