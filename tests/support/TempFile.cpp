#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/Hash.h"
#include "support/TempFolder.h"

#if defined(_WIN32)
#include <process.h>
#define GET_PID _getpid
#else
#include <unistd.h>
#define GET_PID getpid
#endif

namespace testsupport {

namespace {

// On Windows a death-test child is a fresh run of the test program that
// executes the test body again from its start, so the child must arrive at
// the same paths as its parent. A path is therefore made of an id of the
// run, which children inherit through the environment, the running test's
// name and the number of paths that test took before.
const std::string& RunId() {
    static const std::string id = [] {
        if (const char* inherited = std::getenv("EARTH_TEST_RUN")) return std::string(inherited);
        std::string own = std::to_string(GET_PID());
#if defined(_WIN32)
        _putenv(("EARTH_TEST_RUN=" + own).c_str());
#else
        setenv("EARTH_TEST_RUN", own.c_str(), 1);
#endif
        return own;
    }();
    return id;
}

// "<test>-<n>": the running test (shortened, plus a hash of its full name)
// and a count that restarts with every test.
std::string TestKey() {
    static const ::testing::TestInfo* last = nullptr;
    static unsigned taken = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info != last) {
        last = info;
        taken = 0;
    }
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // FNV-1a: the same in every process.
    const uint64_t hash = Fnv1a(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    std::string shortName;
    for (char c : name.substr(0, 40)) shortName += std::isalnum(uint8_t(c)) ? c : '_';
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08x%08x", unsigned(hash >> 32), unsigned(hash));
    return shortName + "-" + hex + "-" + std::to_string(taken++);
}

}  // namespace

std::string TempPath(const std::string& tag) {
    return InTempFolder("earth-test-" + RunId() + "-" + TestKey() + "-" + tag);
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
