// Two ways a page's program stops short, for the browser tests: "abort"
// writes a line on standard error and calls abort(), as the C++ runtime does
// on a fatal error; "trap" executes a trap instruction.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "trap") == 0) __builtin_trap();
    std::fputs("Stops: giving up\n", stderr);
    std::abort();
}
