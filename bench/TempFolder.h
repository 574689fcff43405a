#pragma once
// Where the benchmarks keep the files they make: TMPDIR, else /tmp.

#include <cstdlib>
#include <string>

// `name` in the temporary folder.
inline std::string InTempFolder(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}
