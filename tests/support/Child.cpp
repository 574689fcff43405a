/*
 * Routes a child's standard output into a temporary file that the parent reads back afterwards.
 */
#include "support/Child.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/TempFile.h"

namespace testsupport {

std::string ChildOutputPath() { return TempPath("stdout"); }

void RedirectStdout(const std::string& path) {
    // Text buffered before the switch goes to the old stream, not into the file.
    std::fflush(stdout);
    if (!std::freopen(path.c_str(), "wb", stdout)) std::_Exit(99);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
