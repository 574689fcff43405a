#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A path in the system's temporary folder that no other call in this run
// returns, ending in `tag` (no file is made). A death-test child that runs
// the test body again gets the same paths as its parent.
std::string TempPath(const std::string& tag);
// Writes `bytes` to `path`, replacing it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The bytes of `path` (empty when it cannot be read).
std::vector<uint8_t> ReadBytes(const std::string& path);

// A temporary file holding the given bytes, removed when it goes out of scope.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& tag = "file");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path; }
    const char* c_str() const { return path.c_str(); }

private:
    std::string path;
};

}  // namespace testsupport
