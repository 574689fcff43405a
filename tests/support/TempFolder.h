#pragma once
// The system's temporary folder by the standard library's rule, for the
// tests, the benchmarks and the fuzz targets alike: TMPDIR (then TMP, TEMP,
// TEMPDIR, /tmp) on POSIX, GetTempPath on Windows, which never reads TMPDIR
// (Wine hands the Unix one over unchanged).

#include <filesystem>
#include <string>

namespace testsupport {

// `name` in the system's temporary folder.
inline std::string InTempFolder(const std::string& name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace testsupport
