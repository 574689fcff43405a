/*
 * Builds shell commands for the Python helper scripts and decides whether they can run, reading
 * the environment afresh on each call. An unset variable counts the same as an empty one.
 */
#include "support/Python.h"

#include <cstdlib>

namespace testsupport {
namespace {

// Set for every test by CTest, from the build's configuration.
std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the text, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string PythonCommand(const std::string& script, const std::string& args) {
    return Quoted(FromEnvironment("EARTH_PYTHON")) + " " +
           Quoted(FromEnvironment("EARTH_SOURCE_DIR") + "/tests/" + script) + (args.empty() ? "" : " " + args);
}

bool OraclesRequired() { return FromEnvironment("EARTH_REQUIRE_ORACLES") == "1"; }

std::string PythonMissing(const std::string& modules) {
#if defined(_WIN32)
    (void)modules;
    return "the Python helpers run in the host's Python";
#else
    const std::string python = FromEnvironment("EARTH_PYTHON");
    if (python.empty()) return "no Python 3 was found when the build was configured";
    if (FromEnvironment("EARTH_SOURCE_DIR").empty()) return "EARTH_SOURCE_DIR is not set (run the tests through ctest)";
    if (modules.empty()) return "";
    const std::string command = Quoted(python) + " -c " + Quoted("import " + modules) + " >/dev/null 2>&1";
    // Tries the import for real, with its output discarded; a non-zero status means it failed.
    // With no modules named, no process is started.
    if (std::system(command.c_str()) != 0) return python + " cannot import " + modules;
    return "";
#endif
}

}  // namespace testsupport
