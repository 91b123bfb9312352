// Runs of the converter on the in-memory platform for tests: files put in place, the console text of each console
// write of a run, and the slides lone runs write.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The slide a lone run writes for the drawing, read under the name given, with the options before its name.
inline Bytes LoneSlide(const std::string& name, const Bytes& drawing, std::vector<std::string> options = {}) {
  MemoryPlatform memory;
  memory.AddFile(name, drawing);
  options.push_back(name);
  options.push_back("lone.sld");
  EXPECT_EQ(RunConverter(memory, options), 0) << name;
  EXPECT_EQ(memory.Files.count("lone.sld"), 1u) << name;
  return memory.Files["lone.sld"].Bytes;
}

inline Bytes LoneSlide(const Bytes& drawing) { return LoneSlide("x.dwg", drawing); }

// The slide of the bundled example, the house, made once.
inline const Bytes& HouseSlide() {
  static const Bytes slide = LoneSlide("house.dwg", ExampleHouse(false));
  return slide;
}

}  // namespace dwg2sld::fixtures
