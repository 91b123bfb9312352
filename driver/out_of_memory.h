// The way a run ends when the standard library's containers cannot get memory: as any allocation failure does.
#pragma once

#include "core/conversion_context.h"
#include "platform/platform.h"

namespace dwg2sld {

// While it lives, an allocation of a container that fails ends the run with the report of the context in hand
// (kAllocateRunMemory, the out-of-memory number) and the platform's end of an abandoned run, which throws away a
// replacement in progress. Made once, at the start of the run; it keeps a little memory aside for the report.
class AllocationWatch {
 public:
  explicit AllocationWatch(Platform& platform);
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  ~AllocationWatch();
};

// While it lives, context is the one whose console text the report of a failed allocation follows.
class CurrentContext {
 public:
  explicit CurrentContext(ConversionContext& context);
  CurrentContext(const CurrentContext&) = delete;
  CurrentContext& operator=(const CurrentContext&) = delete;
  ~CurrentContext();

 private:
  ConversionContext* previous_;
};

}  // namespace dwg2sld
