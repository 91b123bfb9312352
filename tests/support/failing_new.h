// An operator new that fails on demand, for runs whose standard containers find no memory.
#pragma once

#include <string>
#include <vector>

#include "platform/memory_platform.h"

namespace dwg2sld::fixtures {

// From now on, the count-th allocation through operator new fails as one finding no memory does (the new handler
// is called, then it is tried again); 0 fails none.
void FailAllocationAfter(long count);
// Allocations through operator new since the last FailAllocationAfter.
long AllocationsSince();

// Runs the converter on the memory platform with the allocation number failAt failing (0: none) and returns the
// exit status, also of a run the platform abandoned.
int RunFailingAllocation(MemoryPlatform& platform, const std::vector<std::string>& arguments, long failAt,
                         bool* abandoned = nullptr);

}  // namespace dwg2sld::fixtures
