#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Exit status a child reports when its statement returned instead of exiting.
constexpr int kReturned = 77;

// A fresh path for one child's standard output.
std::string ChildOutputPath();
// Sends this process's standard output to `path` (binary, truncated).
void RedirectStdout(const std::string& path);
// The whole content of `path`, or "<missing>" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace testsupport

// Runs `statement` in a child process and checks that it exits with `status`
// after printing exactly `output` on standard output. A statement that
// returns counts as exiting with testsupport::kReturned.
#define EXPECT_CHILD_EXIT(statement, status, output)                              \
    do {                                                                          \
        const std::string childPath_ = ::testsupport::ChildOutputPath();          \
        EXPECT_EXIT(                                                              \
            {                                                                     \
                ::testsupport::RedirectStdout(childPath_);                        \
                statement;                                                        \
                std::fflush(stdout);                                              \
                std::_Exit(::testsupport::kReturned);                             \
            },                                                                    \
            ::testing::ExitedWithCode(status), "");                               \
        EXPECT_EQ(::testsupport::ReadWholeFile(childPath_), std::string(output)); \
        std::remove(childPath_.c_str());                                          \
    } while (0)
