// The program's failures travel as error numbers, and it throws no exceptions. These replace the C++ runtime's
// exception allocation, so that the runtime's emergency pool for exceptions, which it would allocate before
// main, is left out of the program; should anything throw after all, the run ends at once.
#include <cstddef>
#include <cstdlib>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }

void __cxa_free_exception(void*) noexcept { std::abort(); }

}  // extern "C"
