// Keeps the C++ runtime's exception machinery out of the static program, which throws no exceptions.
//
// The program's failures travel as error numbers and it throws no exceptions. Replacing the runtime's exception
// allocation leaves out the emergency pool for exceptions, which the runtime would allocate before main; replacing
// the standard library's throws that the program's containers name, and the terminate handler, leaves out the
// exception classes, their strings and the demangler that the runtime's own would print with.
//
// What this depends on, all of it GCC's libstdc++ and none of it a public interface:
// - <bits/functexcept.h>, an internal header, declares the std::__throw_* functions replaced here;
// - __cxa_allocate_exception, __cxa_free_exception, std::__throw_* and __gnu_cxx::__verbose_terminate_handler are
//   reserved names of the implementation, defined again here with the signatures libstdc++ gives them;
// - the static link order: this object comes before libstdc++.a and libsupc++, so the linker takes these
//   definitions and never pulls in the archive members that define them (a member that is pulled in for another
//   symbol would clash with them, and the link would fail rather than the program change).
// Another standard library, or a libstdc++ release outside the checked range, is refused: look again at the
// replaced declarations in its <bits/functexcept.h> and at the static program's size before widening the range.
#include <version>  // defines the standard library's own macros, before any header of libstdc++'s alone

#if !defined(__GLIBCXX__) || !defined(_GLIBCXX_RELEASE)
#error "no_exceptions.cpp replaces libstdc++'s internal symbols and builds only against GCC's libstdc++"
#elif _GLIBCXX_RELEASE < 12 || _GLIBCXX_RELEASE > 12
#error "no_exceptions.cpp was checked with the libstdc++ of GCC 12 only"
#endif

#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

// A container's failed allocation ends the run as every failed allocation does, through the run's new handler; any
// other throw ends it at once.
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
void __throw_bad_function_call() { std::abort(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_system_error(int) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
