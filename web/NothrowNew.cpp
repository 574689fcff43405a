// Emscripten's C++ library is built without exceptions, and there the
// nothrow forms of new call the throwing ones, which abort when memory runs
// out. The out-of-memory lines of the screen and the reader need the null
// these forms promise; a program's own definitions replace the library's.

#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
