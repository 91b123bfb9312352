// The program's failures travel as error numbers, and it throws no exceptions. These replace the C++ runtime's
// exception allocation, so that the runtime's emergency pool for exceptions, which it would allocate before
// main, is left out of the program; should anything throw after all, the run ends at once. The same holds for
// the standard library's throws that the program's containers name and for the runtime's terminate handler: with
// them replaced, the exception classes, their strings and the demangler that the runtime's own would print with are
// not linked.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <exception>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }

void __cxa_free_exception(void*) noexcept { std::abort(); }

}  // extern "C"

namespace std {

void __throw_bad_alloc() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
