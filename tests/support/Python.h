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
// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);

}  // namespace testsupport

// Skips the calling test, saying why, when Python 3 or one of `modules` is
// missing.
#define SKIP_WITHOUT_PYTHON(modules)                                         \
    do {                                                                      \
        const std::string missing_ = ::testsupport::PythonMissing(modules);  \
        if (!missing_.empty()) GTEST_SKIP() << missing_;                      \
    } while (0)
