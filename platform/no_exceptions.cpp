// Keeps the C++ runtime's exception machinery out of the static program, which throws no exceptions.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

// The program's failures travel as error numbers. These replace the C++ runtime's exception allocation, so that the
// runtime's emergency pool for exceptions, which it would allocate before main, is left out of the program; should
// anything throw after all, the run ends at once. The same holds for the standard library's throws that the
// program's containers name and for the runtime's terminate handler: with them replaced, the exception classes,
// their strings and the demangler that the runtime's own would print with are not linked. A container's failed
// allocation ends the run as every failed allocation does, through the run's new handler.
extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }

void __cxa_free_exception(void*) noexcept { std::abort(); }

}  // extern "C"

namespace {

// A container that cannot get its memory (or asks for more than it could ever hold) ends the run as an allocation
// that fails does, through the new handler the run installed; without one, at once.
[[noreturn]] void OutOfMemory() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  std::abort();
}

}  // namespace

namespace std {

void __throw_bad_alloc() { OutOfMemory(); }
void __throw_length_error(const char*) { OutOfMemory(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
