#include "files/CFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/Child.h"
#include "support/TempFile.h"

namespace {

using testsupport::operator<<;  // cases print as their names

using Bytes = std::vector<uint8_t>;
using testsupport::TempFile;

// One typed value: how to write it, the bytes it must become, and how to
// read it back and check it.
struct TypedCase {
    const char* name;
    std::function<void(FileHandle*)> write;
    Bytes bytes;
    std::function<void(FileHandle*)> readBack;
};

std::vector<TypedCase> TypedCases() {
    // clang-format off
    return {
        {"U8", [](FileHandle* h) { g_file.WriteU8(h, 0xA5); }, {0xA5},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadU8(h), 0xA5); }},
        {"S8", [](FileHandle* h) { g_file.WriteS8(h, -2); }, {0xFE},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadS8(h), -2); }},
        {"U16", [](FileHandle* h) { g_file.WriteU16(h, 0x1234); }, {0x34, 0x12},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadU16(h), 0x1234); }},
        {"S16", [](FileHandle* h) { g_file.WriteS16(h, -2); }, {0xFE, 0xFF},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadS16(h), -2); }},
        {"U32", [](FileHandle* h) { g_file.WriteU32(h, 0x12345678u); }, {0x78, 0x56, 0x34, 0x12},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadU32(h), 0x12345678u); }},
        {"S32", [](FileHandle* h) { g_file.WriteS32(h, -123456789); }, {0xEB, 0x32, 0xA4, 0xF8},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadS32(h), -123456789); }},
        {"U64", [](FileHandle* h) { g_file.WriteU64(h, 0x0123456789ABCDEFull); },
         {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadU64(h), 0x0123456789ABCDEFull); }},
        {"S64", [](FileHandle* h) { g_file.WriteS64(h, -0x0123456789ABCDEFll); },
         {0x11, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadS64(h), -0x0123456789ABCDEFll); }},
        {"Float", [](FileHandle* h) { g_file.WriteFloat(h, 1.5f); }, {0x00, 0x00, 0xC0, 0x3F},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadFloat(h), 1.5f); }},
        {"Double", [](FileHandle* h) { g_file.WriteDouble(h, -2.5); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0},
         [](FileHandle* h) { EXPECT_EQ(g_file.ReadDouble(h), -2.5); }},
    };
    // clang-format on
}

class TypedTest : public testing::TestWithParam<TypedCase> {};

// Each value is written between two marker bytes, so a write or read of the
// wrong size shows as well as a wrong byte order.
TEST_P(TypedTest, RoundTripsThroughTheBytesLowestFirst) {
    const TypedCase& c = GetParam();
    TempFile file({});
    FileHandle* out = g_file.Open(file.c_str(), "wb");
    g_file.WriteU8(out, 0x5A);
    c.write(out);
    g_file.WriteU8(out, 0xC3);
    g_file.Close(out);

    Bytes expected = {0x5A};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    expected.push_back(0xC3);
    EXPECT_EQ(testsupport::ReadBytes(file.Path()), expected);

    FileHandle* in = g_file.Open(file.c_str(), "rb");
    EXPECT_EQ(g_file.ReadU8(in), 0x5A);
    c.readBack(in);
    EXPECT_EQ(g_file.ReadU8(in), 0xC3);
    EXPECT_EQ(g_file.Remaining(in), 0);
    g_file.Close(in);
}

INSTANTIATE_TEST_SUITE_P(CFile, TypedTest, testing::ValuesIn(TypedCases()), testsupport::CaseName());

// A failing operation: the file it runs on (`content`, or `path` when set),
// what it does there, and the message of its line; when the close inside the
// report fails too, its own line follows.
// Windows' C runtime keeps a stream's write error and fails its close too.
#if defined(_WIN32)
constexpr bool kCloseKeepsWriteError = true;
#else
constexpr bool kCloseKeepsWriteError = false;
#endif

struct FailCase {
    const char* name;
    Bytes content;
    const char* path;
    std::function<void(const char* path)> act;
    const char* message;
    bool closeFails = false;
};

std::vector<FailCase> FailCases() {
    // clang-format off
    return {
        {"OpenMissing", {}, "no-such-folder/missing.bin", [](const char* p) { g_file.Open(p, "rb"); },
         "Error while opening file"},
        {"ReadPastEnd", {1, 2, 3}, nullptr,
         [](const char* p) {
             uint8_t buffer[4];
             g_file.Read(g_file.Open(p, "rb"), buffer, sizeof buffer);
         },
         "Error while reading file"},
        {"ReadU8AtEnd", {}, nullptr, [](const char* p) { g_file.ReadU8(g_file.Open(p, "rb")); },
         "Error while reading file"},
        {"ReadU16HalfThere", {1}, nullptr, [](const char* p) { g_file.ReadU16(g_file.Open(p, "rb")); },
         "Error while reading file"},
        {"ReadDoubleShort", {1, 2, 3, 4, 5, 6, 7}, nullptr,
         [](const char* p) { g_file.ReadDouble(g_file.Open(p, "rb")); }, "Error while reading file"},
        // ReadSome returns short at the end alone; an error still fails.
        {"ReadSomeFromWriteOnly", {1}, nullptr,
         [](const char* p) {
             uint8_t buffer[4];
             g_file.ReadSome(g_file.Open(p, "wb"), buffer, sizeof buffer);
         },
         "Error while reading file"},
        {"WriteToReadOnly", {1}, nullptr, [](const char* p) { g_file.WriteU8(g_file.Open(p, "rb"), 7); },
         "Error while writing file", kCloseKeepsWriteError},
        {"SeekBeforeStart", {1, 2}, nullptr,
         [](const char* p) { g_file.Seek(g_file.Open(p, "rb"), -1, SEEK_SET); }, "Error while seeking file"},
        // A large block passes the stream's buffer and fails at once.
        {"WriteToFullDevice", {}, "/dev/full",
         [](const char* p) {
             std::vector<uint8_t> block(1 << 20);
             g_file.Write(g_file.Open(p, "wb"), block.data(), block.size());
         },
         "Error while writing file"},
        // A small one stays in the buffer until the close flushes it.
        {"CloseOnFullDevice", {}, "/dev/full",
         [](const char* p) {
             FileHandle* h = g_file.Open(p, "wb");
             g_file.WriteU8(h, 7);
             g_file.Close(h);
         },
         "Error while closing file"},
        // A bad origin fails before the stream flushes; the report's close
        // then fails on the pending byte.
        {"SeekWithWritePending", {}, "/dev/full",
         [](const char* p) {
             FileHandle* h = g_file.Open(p, "wb");
             g_file.WriteU8(h, 7);
             g_file.Seek(h, 0, 99);
         },
         "Error while seeking file", true},
    };
    // clang-format on
}

class FailTest : public testing::TestWithParam<FailCase> {};

TEST_P(FailTest, PrintsPathAndMessageAndExitsWithOne) {
    const FailCase& c = GetParam();
#if defined(_WIN32)
    if (c.path && std::string(c.path) == "/dev/full") GTEST_SKIP() << "Windows has no /dev/full";
    // There a read from a write-only stream reads nothing and flags no
    // error; ReadSome's callers then meet the end of the input instead.
    if (std::string(c.name) == "ReadSomeFromWriteOnly") GTEST_SKIP() << "Windows flags no such read error";
#endif
    TempFile file(c.content);
    const std::string path = c.path ? c.path : file.Path();
    std::string expected = path + " : " + c.message + "\n";
    if (c.closeFails) expected += path + " : Error while closing file\n";
    EXPECT_CHILD_EXIT(c.act(path.c_str()), 1, expected);
}

INSTANTIATE_TEST_SUITE_P(CFile, FailTest, testing::ValuesIn(FailCases()), testsupport::CaseName());

// Streams that cannot tell their position: a pipe, opened by its path.
TEST(CFilePipe, TellFailsAndRemainingIsUnknown) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows cannot open a pipe by a path";
#else
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);

    FileHandle* h = g_file.Open(path.c_str(), "rb");
    EXPECT_EQ(g_file.Remaining(h), -1);
    EXPECT_EQ(g_file.ReadU8(h), 'a');
    g_file.Close(h);

    EXPECT_CHILD_EXIT(g_file.Tell(g_file.Open(path.c_str(), "rb")), 1, path + " : Error while telling file\n");
    close(fds[0]);
    close(fds[1]);
#endif
}

// A position past 2^31 - 1 has no 32-bit answer: Tell fails rather than
// return a wrapped one. (Where long has 32 bits ftell fails by itself.)
TEST(CFileTell, PositionBeyond32BitsFails) {
    if (sizeof(long) < 8) GTEST_SKIP() << "ftell cannot report such a position here";
    TempFile file({1});
    std::filesystem::resize_file(file.Path(), uintmax_t(3) << 30);  // sparse: costs no disk
    EXPECT_CHILD_EXIT(
        {
            FileHandle* h = g_file.Open(file.c_str(), "rb");
            g_file.Seek(h, 0, SEEK_END);
            g_file.Tell(h);
        },
        1, file.Path() + " : Error while telling file\n");
}

TEST(CFileRemaining, CountsToTheEndAndKeepsThePosition) {
    TempFile file({10, 11, 12, 13, 14, 15});
    FileHandle* h = g_file.Open(file.c_str(), "rb");
    EXPECT_EQ(g_file.Remaining(h), 6);
    g_file.Seek(h, 2, SEEK_CUR);
    EXPECT_EQ(g_file.Remaining(h), 4);
    EXPECT_EQ(g_file.Tell(h), 2);
    EXPECT_EQ(g_file.ReadU8(h), 12);
    // A seek may pass the end; nothing is left there, which is not "unknown".
    g_file.Seek(h, 100, SEEK_CUR);
    EXPECT_EQ(g_file.Remaining(h), 0);
    g_file.Close(h);
}

// Only a regular file's size says what it holds: an empty file may be one
// that reports nothing, and files under /proc report 0 whatever they hold.
TEST(CFileRemaining, IsUnknownWithoutAReportedSize) {
    TempFile empty({});
    FileHandle* h = g_file.Open(empty.c_str(), "rb");
    EXPECT_EQ(g_file.Remaining(h), -1);
    g_file.Close(h);
#if defined(__linux__)
    h = g_file.Open("/proc/self/status", "rb");
    EXPECT_EQ(g_file.Remaining(h), -1);
    EXPECT_EQ(g_file.ReadU8(h), 'N');  // "Name:"
    g_file.Close(h);
#endif
}

TEST(CFileReadSome, GivesWhatIsLeftAndThenNothing) {
    TempFile file({1, 2, 3, 4, 5});
    FileHandle* h = g_file.Open(file.c_str(), "rb");
    uint8_t buffer[8] = {};
    EXPECT_EQ(g_file.ReadSome(h, buffer, 2), 2u);
    EXPECT_EQ(g_file.ReadSome(h, buffer + 2, 6), 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(g_file.ReadSome(h, buffer, 8), 0u);
    g_file.Close(h);
}

}  // namespace
