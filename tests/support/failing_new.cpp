// An operator new that fails on demand; it replaces the global one in the test programs that link it.
#include "tests/support/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "driver/driver.h"

namespace {

std::atomic<long> countdown{0};
std::atomic<long> counted{0};

void* Allocate(std::size_t size) {
  ++counted;
  const bool fail = countdown.load() > 0 && --countdown == 0;
  if (fail) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace dwg2sld::fixtures {

void FailAllocationAfter(long count) {
  counted = 0;
  countdown = count;
}

long AllocationsSince() { return counted.load(); }

int RunFailingAllocation(MemoryPlatform& platform, const std::vector<std::string>& arguments, long failAt,
                         bool* abandoned) {
  if (abandoned != nullptr) *abandoned = false;
  FailAllocationAfter(failAt);
  int status = 0;
  try {
    status = RunConverter(platform, arguments);
  } catch (const MemoryPlatform::RunAbandoned& end) {
    status = end.Status;
    if (abandoned != nullptr) *abandoned = true;
  }
  countdown = 0;
  return status;
}

}  // namespace dwg2sld::fixtures
