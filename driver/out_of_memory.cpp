// The end of a run whose containers cannot get memory: the report of the context in hand, then the platform's end.
#include "driver/out_of_memory.h"

#include <cstdlib>
#include <new>

#include "core/report_locations.h"
#include "driver/pipeline.h"

namespace dwg2sld {
namespace {

constexpr std::size_t kReserve = 65536;  // freed for the report's own few allocations

Platform* watched = nullptr;
ConversionContext* current = nullptr;
void* reserve = nullptr;

[[noreturn]] void AllocationFailed() {
  // Should the report itself find no memory, the run ends without it.
  std::set_new_handler(nullptr);
  std::free(reserve);
  reserve = nullptr;
  if (current != nullptr) {
    static_cast<void>(RuntimeErrorReport(*current, Error{kErrorOutOfMemory, kAllocateRunMemory}));
  }
  watched->AbandonRun(kErrorOutOfMemory);
  std::abort();  // not reached: the platform ends the run
}

}  // namespace

AllocationWatch::AllocationWatch(Platform& platform) {
  watched = &platform;
  reserve = std::malloc(kReserve);
  std::set_new_handler(AllocationFailed);
}

AllocationWatch::~AllocationWatch() {
  std::set_new_handler(nullptr);
  std::free(reserve);
  reserve = nullptr;
  watched = nullptr;
}

CurrentContext::CurrentContext(ConversionContext& context) : previous_(current) { current = &context; }

CurrentContext::~CurrentContext() { current = previous_; }

}  // namespace dwg2sld
