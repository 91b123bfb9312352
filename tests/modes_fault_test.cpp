// Every platform call of the library modes and of a batch failed in turn: the text, status and files left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/call_failures.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/library_check.h"
#include "tests/support/memory_runs.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_drawings.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::BuildLibrary;
using fixtures::Bytes;
using fixtures::Checkerboard;
using fixtures::FourBitDrawing;
using fixtures::LoneSlide;
using fixtures::SmallBitmap;
using fixtures::TruecolorDrawing;
using Call = MemoryPlatform::Call;
using fixtures::CallName;
using fixtures::ErrorsOf;
using Files = std::map<std::string, Bytes>;

constexpr char kLibrary[] = "icons.slb";
constexpr std::size_t kReportSize = 33;  // "Runtime error NNN at OOOO:SSSS." CR LF

std::string Report(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d at ", number);
  return text;
}

// The text ends with a report of the number: "Runtime error NNN at OOOO:SSSS." CR LF.
::testing::AssertionResult EndsWithReport(const std::string& text, int number) {
  if (text.size() < kReportSize || text.compare(text.size() - kReportSize, 21, Report(number)) != 0 ||
      !text.ends_with(".\r\n"))
    return ::testing::AssertionFailure() << "no report of " << number << " at the end of: " << text;
  return ::testing::AssertionSuccess();
}

// The status an argument of a batch ends with: its lone run's, or N of its "cannot be found N".
int BatchStatusOf(int status, const std::string& console) {
  const std::string notFound = " cannot be found ";
  const std::size_t at = console.find(notFound);
  if (status != 0 || !console.starts_with("file ") || at == std::string::npos) return status;
  return std::stoi(console.substr(at + notFound.size()));
}

// One run on a fresh memory platform: its status, the console text of each write, and the files it leaves.
struct Outcome {
  int Status = -1;
  std::vector<std::string> Writes;
  std::map<std::string, MemoryPlatform::File> Files;
  std::vector<Call> Log;
  std::size_t OpenHandles = 0;

  std::string Console() const {
    std::string text;
    for (const std::string& write : Writes) text += write;
    return text;
  }
};

Outcome RunOnce(const Files& inputs, const std::vector<std::string>& arguments, long failCall = 0, int failError = 0,
                const std::function<void(MemoryPlatform&)>& prepare = nullptr) {
  MemoryPlatform memory;
  for (const auto& [name, bytes] : inputs) memory.AddFile(name, bytes);
  if (prepare) prepare(memory);
  memory.FailCall = failCall;
  memory.FailError = failError;
  std::vector<std::size_t> starts;
  memory.BeforeCall = [&](Call call) {
    if (call == Call::WriteConsole) starts.push_back(memory.Console.size());
  };
  Outcome outcome;
  outcome.Status = RunConverter(memory, arguments);
  memory.BeforeCall = nullptr;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : memory.Console.size();
    outcome.Writes.push_back(memory.Console.substr(starts[i], end - starts[i]));
  }
  // A write that failed put nothing on the console.
  outcome.Writes.erase(std::remove(outcome.Writes.begin(), outcome.Writes.end(), std::string()), outcome.Writes.end());
  outcome.Files = memory.Files;
  outcome.Log = memory.CallLog;
  outcome.OpenHandles = memory.OpenHandles();
  return outcome;
}

// A library run: the files before it (the library among them when it exists) and its arguments.
struct LibraryFixture {
  const char* Name;
  Files Inputs;
  std::vector<std::string> Arguments;  // the options, the mode option and the library, then the names
  std::size_t Names;                   // how many of the arguments are names of --library, at their end
  bool KernelCopies = false;           // the platform copies the library's bytes within the kernel
};

std::ostream& operator<<(std::ostream& out, const LibraryFixture& fixture) { return out << fixture.Name; }

std::vector<LibraryFixture> LibraryFixtures() {
  const Bytes house = fixtures::ExampleHouse(false);
  const Bytes board = Checkerboard();
  const Bytes oldLibrary =
      BuildLibrary({{"BOARD", Bytes(70000, 0x5A)}, {"HOUSE", LoneSlide(house)}, {"KEEP", {'k', 'e', 'e', 'p'}}});
  return {
      {"new_from_drawings_and_a_slide",
       {{"house.dwg", house}, {"door.sld", LoneSlide(board)}, {"board.dwg", board}, {"four.dwg", FourBitDrawing()}},
       {"--library", kLibrary, "house.dwg", "door.sld", "board.dwg", "four.dwg"},
       4},
      {"update_with_refusals",
       {{kLibrary, oldLibrary},
        {"board.dwg", board},
        {"bad.sld", Bytes(fixtures::kBlankSlide.begin(), fixtures::kBlankSlide.end() - 1)},
        {"other.slb", BuildLibrary({})},
        {"new.dwg", fixtures::DrawingWithBitmap(SmallBitmap())}},
       {"--library", kLibrary, "board.dwg", "bad.sld", "missing.dwg", "other.slb", "new.dwg"},
       5},
      {"all_releases",
       {{"tc.dwg", TruecolorDrawing()},
        {"png.dwg", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18))},
        {"four.dwg", FourBitDrawing()}},
       {"--all-releases", "--library", kLibrary, "tc.dwg", "png.dwg", "four.dwg"},
       3},
      {"update_copied_within_the_kernel",
       {{kLibrary, oldLibrary},
        {"new.dwg", fixtures::DrawingWithBitmap(SmallBitmap())},
        {"board.sld", LoneSlide(board)}},
       {"--library", kLibrary, "new.dwg", "board.sld"},
       2,
       true},
      {"remove", {{kLibrary, oldLibrary}}, {"--remove", kLibrary, "house", "nothere"}, 0},
      {"remove_all", {{kLibrary, oldLibrary}}, {"--remove", kLibrary, "keep", "board", "house"}, 0},
      {"list", {{kLibrary, oldLibrary}}, {"--list", kLibrary}, 0},
  };
}

// The arguments without the name at index k of the names.
std::vector<std::string> Without(const LibraryFixture& fixture, std::size_t k) {
  std::vector<std::string> arguments = fixture.Arguments;
  arguments.erase(arguments.end() - static_cast<std::ptrdiff_t>(fixture.Names - k));
  return arguments;
}

// The arguments with the first k names only.
std::vector<std::string> Before(const LibraryFixture& fixture, std::size_t k) {
  std::vector<std::string> arguments = fixture.Arguments;
  arguments.resize(arguments.size() - (fixture.Names - k));
  return arguments;
}

class LibraryFaultInjection : public testing::TestWithParam<LibraryFixture> {};

// After any call fails, the library is as it was, or as the clean run or the run without the argument that failed
// leave it; nothing but the inputs and the library is left. A failure while the library is judged ends the run
// with its message; one in an argument is that argument's own ("cannot be found N" or its report), and the run
// goes on as though the argument had not been given, its status that of the first argument not ending with 0;
// one while the library is written, or in a console write, ends the run with the call's number.
TEST_P(LibraryFaultInjection, EveryCallFailingEndsAsDocumented) {
  const LibraryFixture& fixture = GetParam();
  // Each run on a platform that copies within the kernel where the fixture says so.
  const auto run = [&](const Files& inputs, const std::vector<std::string>& arguments, long failCall = 0,
                       int failError = 0) {
    return RunOnce(inputs, arguments, failCall, failError,
                   [&](MemoryPlatform& memory) { memory.CopiesRanges = fixture.KernelCopies; });
  };
  const Outcome clean = run(fixture.Inputs, fixture.Arguments);
  ASSERT_EQ(clean.OpenHandles, 0u);
  const std::optional<Bytes> older =
      fixture.Inputs.count(kLibrary) != 0 ? std::optional<Bytes>(fixture.Inputs.at(kLibrary)) : std::nullopt;
  const auto libraryOf = [](const Outcome& outcome) {
    const auto library = outcome.Files.find(kLibrary);
    return library == outcome.Files.end() ? std::nullopt : std::optional<Bytes>(library->second.Bytes);
  };
  const std::optional<Bytes> cleanLibrary = libraryOf(clean);

  // The phases of the clean run: the library locked (where the run writes it), judged and its temporary file
  // made, each name from its input probe to its console write, and what follows the last of these.
  const std::vector<Call>& log = clean.Log;
  const std::size_t probed = log[0] == Call::LockExclusive ? 2 : 1;  // the call of the library's probe
  std::size_t judged = probed;                                       // calls up to the end of the judgement
  while (judged < log.size() &&
         (log[judged] == Call::MayWrite || log[judged] == Call::OpenRead || log[judged] == Call::Size ||
          log[judged] == Call::Seek || log[judged] == Call::Read || log[judged] == Call::CreateReplacement))
    ++judged;
  std::vector<std::size_t> nameEnds;  // the call number of each name's console write
  for (std::size_t i = judged; i < log.size() && nameEnds.size() < fixture.Names; ++i)
    if (log[i] == Call::WriteConsole) nameEnds.push_back(i + 1);
  ASSERT_EQ(nameEnds.size(), fixture.Names);
  // The reading of each name's first bytes: opened, its size, read and closed right after the input probe.
  std::set<std::size_t> kindProbe;
  const std::vector<Call> reading = {Call::OpenRead, Call::Size, Call::Read, Call::Close};
  for (std::size_t i = judged; i + reading.size() < log.size(); ++i) {
    if (log[i] == Call::ProbeFile &&
        std::equal(reading.begin(), reading.end(), log.begin() + static_cast<std::ptrdiff_t>(i) + 1))
      for (std::size_t j = 1; j <= reading.size(); ++j) kindProbe.insert(i + 1 + j);
  }
  EXPECT_EQ(kindProbe.empty(), fixture.Names == 0);
  std::size_t committed = log.size() + 1;
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == Call::CommitReplacement) committed = i + 1;

  std::map<std::size_t, Outcome> without;  // the run without the name k
  std::map<std::size_t, int> before;       // the status of the run of the names before k
  std::size_t failedRuns = 0;
  for (std::size_t call = 1; call <= log.size(); ++call) {
    const Call kind = log[call - 1];
    for (const int error : ErrorsOf(kind)) {
      SCOPED_TRACE(testing::Message() << "call " << call << " " << CallName(kind) << " failing with " << error);
      const Outcome got = run(fixture.Inputs, fixture.Arguments, static_cast<long>(call), error);
      const int number = kind == Call::Allocate ? kErrorOutOfMemory : error;
      const std::optional<Bytes> library = libraryOf(got);
      for (const auto& [name, file] : got.Files) {
        EXPECT_TRUE(fixture.Inputs.count(name) != 0 || name == kLibrary) << "left behind: " << name;
        if (name != kLibrary) {
          EXPECT_EQ(file.Bytes, fixture.Inputs.at(name)) << name;
        }
      }
      EXPECT_EQ(got.Files.size(), fixture.Inputs.size() + (older || !library ? 0 : 1));

      // The name in whose part of the run the call stands, if any.
      const std::size_t name = std::lower_bound(nameEnds.begin(), nameEnds.end(), call) - nameEnds.begin();
      if (call <= judged) {
        const bool reported = kind == Call::LockExclusive || kind == Call::MayWrite || kind == Call::CreateReplacement;
        const std::string console = call == probed ? "file icons.slb cannot be found " + std::to_string(error) + "\r\n"
                                    : kind == Call::LockExclusive ? Report(error) + "000D:0001.\r\n"
                                    : reported                    ? Report(error) + "000E:0001.\r\n"
                                                                  : "slide library icons.slb cannot be read\r\n";
        EXPECT_EQ(got.Console(), console);
        EXPECT_EQ(got.Status, call == probed || reported ? error : kErrorAccessDenied);
        EXPECT_EQ(library, older);
        EXPECT_EQ(got.OpenHandles, 0u);
        ++failedRuns;
        continue;
      }
      if (name < nameEnds.size() && call == nameEnds[name]) {
        // A name's console write: the run ends there with the write's report, before the library is written.
        EXPECT_EQ(got.Status, number);
        EXPECT_EQ(
            std::vector<std::string>(got.Writes.begin(), got.Writes.begin() + static_cast<std::ptrdiff_t>(name)),
            std::vector<std::string>(clean.Writes.begin(), clean.Writes.begin() + static_cast<std::ptrdiff_t>(name)));
        ASSERT_EQ(got.Writes.size(), name + 1);
        EXPECT_TRUE(EndsWithReport(got.Writes.back(), number));
        EXPECT_EQ(got.Writes.back().size(), kReportSize);
        EXPECT_EQ(library, older);
        ++failedRuns;
        continue;
      }
      if (name < nameEnds.size()) {
        if (kindProbe.count(call) != 0) {
          // The first bytes, which tell a library or a slide file from a drawing, could not be read, and the
          // argument is taken for a drawing: a drawing's run is the clean one, and so is any run where only the
          // closing of that reading failed.
          const std::string& own = clean.Writes[name];
          const bool drawing = own.find("\r\nslide\r\n") == std::string::npos &&
                               own.find(" is a slide library\r\n") == std::string::npos;
          if (drawing || kind == Call::Close) {
            EXPECT_EQ(got.Status, clean.Status);
            EXPECT_EQ(got.Writes, clean.Writes);
            EXPECT_EQ(library, cleanLibrary);
          }
          EXPECT_EQ(got.OpenHandles, 0u);
          continue;
        }
        ++failedRuns;
        if (without.count(name) == 0) {
          without[name] = run(fixture.Inputs, Without(fixture, name));
          before[name] = name == 0 ? 0 : run(fixture.Inputs, Before(fixture, name)).Status;
        }
        const Outcome& reference = without.at(name);
        // Every other name ends as in the run without this one; this one with its message or its report.
        EXPECT_EQ(got.Status, before.at(name) != 0 ? before.at(name) : number);
        ASSERT_EQ(got.Writes.size(), reference.Writes.size() + 1);
        std::vector<std::string> others = got.Writes;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(name));
        EXPECT_EQ(others, reference.Writes);
        const std::string& own = got.Writes[name];
        const std::string& argument = fixture.Arguments[fixture.Arguments.size() - fixture.Names + name];
        if (kind == Call::ProbeFile) {
          EXPECT_EQ(own, "file " + argument + " cannot be found " + std::to_string(error) + "\r\n");
        } else {
          ASSERT_TRUE(EndsWithReport(own, number));
          EXPECT_TRUE(clean.Writes[name].starts_with(own.substr(0, own.size() - kReportSize))) << own;
        }
        const std::optional<Bytes> expected = libraryOf(reference);
        EXPECT_EQ(library, expected ? expected : older);
        EXPECT_EQ(got.OpenHandles, 0u) << "a failed argument left a file open";
        continue;
      }
      // The library written, then the closing line: the failing call's number, the library as it was or, once in
      // place, the clean run's.
      if (kind == Call::Close && call == log.size() && log[call - 2] == Call::WriteConsole) {
        // The collected slides' scratch file, closed when nothing of it is needed any more.
        EXPECT_EQ(got.Status, clean.Status);
        EXPECT_EQ(got.Writes, clean.Writes);
        EXPECT_EQ(library, cleanLibrary);
        continue;
      }
      ++failedRuns;
      EXPECT_EQ(got.Status, number);
      const std::string console = got.Console();
      ASSERT_TRUE(EndsWithReport(console, number));
      EXPECT_TRUE(clean.Console().starts_with(console.substr(0, console.size() - kReportSize))) << console;
      EXPECT_EQ(library, call > committed ? cleanLibrary : older);
    }
  }
  EXPECT_GT(failedRuns, 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, LibraryFaultInjection, testing::ValuesIn(LibraryFixtures()),
                         [](const testing::TestParamInfo<LibraryFixture>& info) {
                           return std::string(info.param.Name);
                         });

// The fixtures reach what they are meant to.
TEST(LibraryFaultInjectionFixtures, ReachTheirPaths) {
  const std::pair<int, const char*> outcomes[] = {
      {0, "library icons.slb: 3 slides\r\n"},
      {5, "library icons.slb: 4 slides\r\n"},
      {0, "library icons.slb: 3 slides\r\n"},
      {0, "library icons.slb: 4 slides\r\n"},
      {5, "library icons.slb: 2 slides\r\n"},
      {0, "library icons.slb: 0 slides\r\n"},
      {0, "KEEP\t4\n"},
  };
  const std::vector<LibraryFixture> all = LibraryFixtures();
  ASSERT_EQ(all.size(), std::size(outcomes));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].Name);
    const Outcome outcome = RunOnce(all[i].Inputs, all[i].Arguments, 0, 0,
                                    [&](MemoryPlatform& memory) { memory.CopiesRanges = all[i].KernelCopies; });
    EXPECT_EQ(outcome.Status, outcomes[i].first);
    EXPECT_EQ(std::count(outcome.Log.begin(), outcome.Log.end(), Call::CopyRange) == 4, all[i].KernelCopies);
    EXPECT_TRUE(outcome.Console().ends_with(outcomes[i].second)) << outcome.Console();
  }
}

// A batch: each drawing ends as it does alone with the same call failing, and every other drawing as in the clean
// batch; a console write that fails ends the batch with its number. Nothing is left open or behind.
TEST(BatchFaultInjection, EachDrawingEndsAsItDoesAloneWithTheSameFailure) {
  const std::vector<std::string> drawings = {"house.dwg", "four.dwg", "board.dwg", "missing.dwg", "plan.dwg"};
  const Files inputs = {{"house.dwg", fixtures::ExampleHouse(false)},
                        {"HOUSE.sld", {'o', 'l', 'd'}},  // read-only: given its owner's write permission
                        {"four.dwg", FourBitDrawing()},
                        {"FOUR.sld", {'s', 't', 'a', 'm', 'p'}},  // stamped and kept
                        {"board.dwg", Checkerboard()},
                        {"plan.dwg", fixtures::DrawingWithBitmap(SmallBitmap(), "AC1009")}};
  const auto prepare = [](MemoryPlatform& memory) { memory.Files["HOUSE.sld"].Writable = false; };
  std::vector<std::string> arguments = {"--batch"};
  arguments.insert(arguments.end(), drawings.begin(), drawings.end());
  const Outcome clean = RunOnce(inputs, arguments, 0, 0, prepare);
  ASSERT_EQ(clean.Writes.size(), drawings.size());
  // The calls of each drawing, from the first after the one before it to its console write.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < clean.Log.size(); ++i)
    if (clean.Log[i] == Call::WriteConsole) ends.push_back(i + 1);
  ASSERT_EQ(ends.size(), drawings.size());
  // Each drawing alone makes the calls the batch makes for it, and ends with its status.
  std::vector<int> statuses;
  for (std::size_t k = 0; k < drawings.size(); ++k) {
    const Outcome alone = RunOnce(inputs, {drawings[k]}, 0, 0, prepare);
    EXPECT_EQ(alone.Log, std::vector<Call>(clean.Log.begin() + static_cast<std::ptrdiff_t>(k == 0 ? 0 : ends[k - 1]),
                                           clean.Log.begin() + static_cast<std::ptrdiff_t>(ends[k])))
        << drawings[k];
    statuses.push_back(BatchStatusOf(alone.Status, alone.Console()));
  }
  EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0, kErrorFileNotFound, 0}));

  for (std::size_t call = 1; call <= clean.Log.size(); ++call) {
    const Call kind = clean.Log[call - 1];
    const std::size_t k = std::lower_bound(ends.begin(), ends.end(), call) - ends.begin();
    const std::size_t start = k == 0 ? 0 : ends[k - 1];
    for (const int error : ErrorsOf(kind)) {
      SCOPED_TRACE(testing::Message() << "call " << call << " " << CallName(kind) << " failing with " << error
                                      << ", in " << drawings[k]);
      const Outcome got = RunOnce(inputs, arguments, static_cast<long>(call), error, prepare);
      EXPECT_EQ(std::vector<std::string>(got.Writes.begin(), got.Writes.begin() + static_cast<std::ptrdiff_t>(k)),
                std::vector<std::string>(clean.Writes.begin(), clean.Writes.begin() + static_cast<std::ptrdiff_t>(k)));
      const std::string slide = DeriveSlideName(drawings[k]);
      if (call == ends[k]) {
        // The drawing's own files are done; nothing after it is touched.
        const int number = kind == Call::Allocate ? kErrorOutOfMemory : error;
        EXPECT_EQ(got.Status, number);
        ASSERT_EQ(got.Writes.size(), k + (clean.Writes[k].find("Runtime error") == std::string::npos));
        for (std::size_t later = k + 1; later < drawings.size(); ++later) {
          const std::string laterSlide = DeriveSlideName(drawings[later]);
          EXPECT_EQ(got.Files.count(laterSlide), inputs.count(laterSlide)) << laterSlide;
          if (inputs.count(laterSlide) != 0) {
            EXPECT_EQ(got.Files.at(laterSlide).Bytes, inputs.at(laterSlide)) << laterSlide;
          }
        }
        continue;
      }
      const Outcome alone = RunOnce(inputs, {drawings[k]}, static_cast<long>(call - start), error, prepare);
      EXPECT_EQ(got.Writes.size(), drawings.size());
      EXPECT_EQ(got.Writes[k], alone.Console());
      EXPECT_EQ(
          std::vector<std::string>(got.Writes.begin() + static_cast<std::ptrdiff_t>(k) + 1, got.Writes.end()),
          std::vector<std::string>(clean.Writes.begin() + static_cast<std::ptrdiff_t>(k) + 1, clean.Writes.end()));
      // The failing drawing's files as alone, every other's as in the clean batch.
      std::map<std::string, MemoryPlatform::File> expected = clean.Files;
      expected.erase(slide);
      if (alone.Files.count(slide) != 0) expected[slide] = alone.Files.at(slide);
      ASSERT_EQ(got.Files.size(), expected.size());
      for (const auto& [name, file] : expected) {
        ASSERT_EQ(got.Files.count(name), 1u) << name;
        EXPECT_EQ(got.Files.at(name).Bytes, file.Bytes) << name;
        EXPECT_EQ(got.Files.at(name).Time.Minute, file.Time.Minute) << name;
      }
      std::vector<int> expectedStatuses = statuses;
      expectedStatuses[k] = BatchStatusOf(alone.Status, alone.Console());
      int status = 0;
      for (const int s : expectedStatuses)
        if (status == 0) status = s;
      EXPECT_EQ(got.Status, status);
      EXPECT_EQ(got.OpenHandles, 0u) << "a drawing left a file open";
    }
  }
}

// A library taken apart: its arguments, and the status each name ends with in the clean run.
struct ExtractionFixture {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<int> Statuses;
};

// A library taken apart, every call failing in turn: a failure while the library is judged ends the run with its
// message; one in a name's part is that name's own (its report, or the refusal of a file that cannot be read), its
// slide's file left as it was or written whole, and every other name ends as in the clean run; a name's console
// write that fails ends the run with the write's number, later names untouched; the library's closing, its report.
// The library is never changed, and nothing is left open or behind.
TEST(ExtractionFaultInjection, EveryCallFailingEndsAsDocumented) {
  const Bytes house = LoneSlide(fixtures::ExampleHouse(false));
  const Files inputs = {
      {kLibrary, BuildLibrary({{"BOARD", Bytes(70000, 0x5A)}, {"HOUSE", house}, {"KEEP", {'k', 'e', 'e', 'p'}}})},
      {"HOUSE.sld", {'o', 'l', 'd'}}};  // read-only: given its owner's write permission
  const auto prepare = [](MemoryPlatform& memory) { memory.Files["HOUSE.sld"].Writable = false; };
  const ExtractionFixture fixtures[] = {
      {"names", {"--extract", kLibrary, "board", "nothere", "house", "keep"}, {0, 5, 0, 0}},
      {"all", {"--extract", kLibrary}, {0, 0, 0}},
  };
  for (const ExtractionFixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.Name);
    const Outcome clean = RunOnce(inputs, fixture.Arguments, 0, 0, prepare);
    const std::size_t names = fixture.Statuses.size();
    ASSERT_EQ(clean.Writes.size(), names);
    ASSERT_EQ(clean.OpenHandles, 0u);
    const std::vector<Call>& log = clean.Log;
    std::size_t judged = 1;  // the calls of the library's judgement
    while (judged < log.size() && (log[judged] == Call::OpenRead || log[judged] == Call::Size ||
                                   log[judged] == Call::Seek || log[judged] == Call::Read))
      ++judged;
    std::vector<std::size_t> ends;  // the call number of each name's console write
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i] == Call::WriteConsole) ends.push_back(i + 1);
    ASSERT_EQ(ends.size(), names);
    ASSERT_EQ(log.back(), Call::Close);  // the library's, once every name is done
    // The file each name writes in the clean run, if any.
    std::vector<std::string> written(names);
    for (std::size_t k = 0; k < names; ++k) {
      const std::string& text = clean.Writes[k];
      if (text.starts_with("\r\n")) written[k] = text.substr(2, text.find('\r', 2) - 2);
    }

    for (std::size_t call = 1; call <= log.size(); ++call) {
      const Call kind = log[call - 1];
      for (const int error : ErrorsOf(kind)) {
        SCOPED_TRACE(testing::Message() << "call " << call << " " << CallName(kind) << " failing with " << error);
        const Outcome got = RunOnce(inputs, fixture.Arguments, static_cast<long>(call), error, prepare);
        const int number = kind == Call::Allocate ? kErrorOutOfMemory : error;
        EXPECT_EQ(got.OpenHandles, 0u);
        EXPECT_EQ(got.Files.at(kLibrary).Bytes, inputs.at(kLibrary));
        for (const auto& [name, file] : got.Files)
          EXPECT_TRUE(inputs.count(name) != 0 || clean.Files.count(name) != 0) << "left behind: " << name;
        // A file is as it was before the run, or as the clean run leaves it.
        const auto unchangedOrClean = [&](const std::string& name, bool mayBeClean, bool mayBeOld) {
          const auto at = got.Files.find(name);
          const bool old = inputs.count(name) != 0 ? at != got.Files.end() && at->second.Bytes == inputs.at(name)
                                                   : at == got.Files.end();
          const bool asClean = at != got.Files.end() && at->second.Bytes == clean.Files.at(name).Bytes;
          EXPECT_TRUE((mayBeOld && old) || (mayBeClean && asClean)) << name;
        };
        if (call <= judged) {
          EXPECT_EQ(got.Console(), call == 1 ? "file icons.slb cannot be found " + std::to_string(error) + "\r\n"
                                             : "slide library icons.slb cannot be read\r\n");
          EXPECT_EQ(got.Status, call == 1 ? error : kErrorAccessDenied);
          EXPECT_EQ(got.Files.size(), inputs.size());
          continue;
        }
        if (call == log.size()) {
          EXPECT_EQ(got.Status, number);
          EXPECT_EQ(got.Console(), clean.Console() + Report(number) + "000D:0004.\r\n");
          for (const std::string& name : written)
            if (!name.empty()) unchangedOrClean(name, true, false);
          continue;
        }
        const std::size_t k = std::lower_bound(ends.begin(), ends.end(), call) - ends.begin();
        for (std::size_t j = 0; j < names; ++j) {
          if (j != k && !written[j].empty()) unchangedOrClean(written[j], j < k || call != ends[k], j > k);
        }
        if (call == ends[k]) {
          // The name's own file is done; the run ends with the write's report.
          EXPECT_EQ(got.Status, number);
          ASSERT_EQ(got.Writes.size(), k + 1);
          EXPECT_EQ(
              std::vector<std::string>(got.Writes.begin(), got.Writes.begin() + static_cast<std::ptrdiff_t>(k)),
              std::vector<std::string>(clean.Writes.begin(), clean.Writes.begin() + static_cast<std::ptrdiff_t>(k)));
          EXPECT_TRUE(EndsWithReport(got.Writes.back(), number));
          EXPECT_EQ(got.Writes.back().size(), kReportSize);
          if (!written[k].empty()) unchangedOrClean(written[k], true, false);
          continue;
        }
        ASSERT_EQ(got.Writes.size(), names);
        for (std::size_t j = 0; j < names; ++j) {
          if (j != k) {
            EXPECT_EQ(got.Writes[j], clean.Writes[j]) << j;
          }
        }
        const std::string& own = got.Writes[k];
        int status = fixture.Statuses[k];
        if (own != clean.Writes[k]) {
          // A probe of NAME.sld that fails takes it for missing: a read-only older slide is then not made writable,
          // and its creation refuses it. A start that cannot be read is refused as the lone run refuses it.
          const int reported = kind == Call::ProbeFile ? kErrorAccessDenied : number;
          if (kind == Call::ReadFileStart) {
            EXPECT_EQ(own, clean.Writes[k] + "slide " + written[k] + " cannot be read\r\n");
          } else {
            ASSERT_TRUE(EndsWithReport(own, reported));
            EXPECT_EQ(own.substr(0, own.size() - kReportSize), clean.Writes[k]);
          }
          status = kind == Call::ReadFileStart ? kErrorAccessDenied : reported;
        }
        if (!written[k].empty()) unchangedOrClean(written[k], own == clean.Writes[k], own != clean.Writes[k]);
        std::vector<int> statuses = fixture.Statuses;
        statuses[k] = status;
        const auto firstFailing = std::find_if(statuses.begin(), statuses.end(), [](int s) { return s != 0; });
        EXPECT_EQ(got.Status, firstFailing == statuses.end() ? 0 : *firstFailing);
      }
    }
  }
}

}  // namespace
}  // namespace dwg2sld
