// Runs of the converter on the in-memory platform for tests: files put in place, and the console text of each
// console write of a run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"

namespace dwg2sld::fixtures {

using Files = std::map<std::string, Bytes>;

inline void AddFiles(MemoryPlatform& memory, const Files& files) {
  for (const auto& [name, bytes] : files) memory.AddFile(name, bytes);
}

// The console text of each WriteConsole call of a run, in order.
inline std::vector<std::string> ConsoleWrites(MemoryPlatform& memory, const std::vector<std::string>& arguments,
                                              int* status) {
  std::vector<std::size_t> starts;
  memory.BeforeCall = [&](MemoryPlatform::Call call) {
    if (call == MemoryPlatform::Call::WriteConsole) starts.push_back(memory.Console.size());
  };
  *status = RunConverter(memory, arguments);
  memory.BeforeCall = nullptr;
  std::vector<std::string> writes;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : memory.Console.size();
    writes.push_back(memory.Console.substr(starts[i], end - starts[i]));
  }
  return writes;
}

}  // namespace dwg2sld::fixtures
