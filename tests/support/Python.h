#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// A shell command that runs the Python helper tests/`script` (a path under
// tests/) with the interpreter CMake found, followed by `args`, each quoted.
std::string PythonCommand(const std::string& script, const std::string& args = "");
// Why a test that needs Python 3 with the given modules ("PIL.Image", or ""
// for none) cannot run here, or "" when it can.
std::string PythonMissing(const std::string& modules);
// True when the build asks that tests with a missing oracle fail instead of
// skipping (EARTH_REQUIRE_ORACLES, set for every test by CTest).
bool OraclesRequired();
// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);

}  // namespace testsupport

// For a test whose oracle runs in Python 3 with `modules`: when they are
// missing, fails the calling test where the build requires its oracles, and
// skips it elsewhere, saying why either way.
#define REQUIRE_PYTHON(modules)                                                                    \
    do {                                                                                           \
        const std::string missing_ = ::testsupport::PythonMissing(modules);                        \
        if (!missing_.empty() && ::testsupport::OraclesRequired())                                 \
            FAIL() << missing_ << ", and this build requires its oracles (EARTH_REQUIRE_ORACLES)"; \
        if (!missing_.empty()) GTEST_SKIP() << missing_;                                           \
    } while (0)
