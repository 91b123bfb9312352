// Runs whose standard containers find no memory, in memory: each ends as every allocation failure does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/failing_new.h"
#include "tests/support/library_check.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

constexpr char kReport[] = "Runtime error 203 at 0001:00A0.\r\n";

struct Case {
  const char* Name;
  std::vector<std::string> Arguments;
  std::map<std::string, Bytes> Files;
  int Status = 0;  // of the clean run
};

std::vector<Case> Cases() {
  const Bytes house = fixtures::ExampleHouse(false);
  const Bytes library = fixtures::BuildLibrary({{"OLD", fixtures::kBlankSlide}, {"HOUSE", fixtures::kBlankSlide}});
  return {
      {"a lone run", {"house.dwg"}, {{"house.dwg", house}}},
      {"a lone run over an older slide", {"house.dwg", "old.sld"}, {{"house.dwg", house}, {"old.sld", Bytes(40, 1)}}},
      {"a batch",
       {"--batch", "house.dwg", "rle.dwg"},
       {{"house.dwg", house}, {"rle.dwg", fixtures::ExampleHouse(true)}}},
      {"a library updated",
       {"--all-releases", "--library", "icons.slb", "house.dwg", "blank.sld", "missing.dwg"},
       {{"house.dwg", house}, {"blank.sld", fixtures::kBlankSlide}, {"icons.slb", library}},
       2},
      {"slides removed", {"--remove", "icons.slb", "old", "nothere"}, {{"icons.slb", library}}, 5},
      {"a library listed", {"--list", "icons.slb"}, {{"icons.slb", library}}},
  };
}

MemoryPlatform Prepared(const Case& c) {
  MemoryPlatform memory;
  for (const auto& [name, bytes] : c.Files) memory.AddFile(name, bytes);
  return memory;
}

// Each allocation of the run failing in turn, from the first to the last of the clean run: the text so far, then
// the report with the out-of-memory number; no temporary file is left, and every file is as before or as after.
TEST(OutOfMemory, EveryContainerAllocationFailingEndsWithTheReport) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform clean = Prepared(c);
    bool abandoned = false;
    const int cleanStatus = fixtures::RunFailingAllocation(clean, c.Arguments, 0, &abandoned);
    const long allocations = fixtures::AllocationsSince();
    ASSERT_FALSE(abandoned);
    ASSERT_GT(allocations, 0);
    for (long failAt = 1; failAt <= allocations; ++failAt) {
      SCOPED_TRACE(testing::Message() << "allocation " << failAt << " of " << allocations);
      MemoryPlatform memory = Prepared(c);
      const int status = fixtures::RunFailingAllocation(memory, c.Arguments, failAt, &abandoned);
      EXPECT_TRUE(abandoned);
      EXPECT_EQ(status, 203);
      const std::string& console = memory.Console;
      ASSERT_TRUE(console.ends_with(kReport)) << console;
      // What the run had printed before goes out first: the clean run's text up to the failure.
      const std::string before = console.substr(0, console.size() - sizeof kReport + 1);
      EXPECT_TRUE(clean.Console.starts_with(before)) << console;
      for (const auto& [name, file] : memory.Files) {
        EXPECT_EQ(name.find(".dwg2sld-"), std::string::npos) << "left behind: " << name;
        if (c.Files.count(name) == 0) {
          EXPECT_EQ(file.Bytes, clean.Files[name].Bytes) << "half made: " << name;
          continue;
        }
        const bool asBefore = file.Bytes == c.Files.at(name);
        EXPECT_TRUE(asBefore || file.Bytes == clean.Files[name].Bytes) << "changed: " << name;
      }
    }
    EXPECT_EQ(cleanStatus, c.Status);
  }
}

}  // namespace
}  // namespace dwg2sld
