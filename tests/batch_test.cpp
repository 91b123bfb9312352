// The mode options on the command line, and --batch runs in memory: each drawing as it runs alone, the statuses,
// a slide name derived twice, the console text of each drawing in one write, the progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/console.h"
#include "driver/driver.h"
#include "driver/each_argument.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/library_check.h"
#include "tests/support/memory_runs.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_drawings.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::FourBitDrawing;
using fixtures::NoBitmapDrawing;
using fixtures::SmallBitmap;
using fixtures::TruecolorDrawing;
using fixtures::UnknownReleaseDrawing;
using Call = MemoryPlatform::Call;
using fixtures::Files;

const std::string kOnlyOneMode = "only one of --batch, --library, --list, --remove and --extract may be given";
constexpr char kHouseLine[] = "R14 40x30\r\n";

// A small library holding the blank slide as OLD.
Bytes SmallLibrary() { return fixtures::BuildLibrary({{"OLD", fixtures::kBlankSlide}}); }

using fixtures::AddFiles;
using fixtures::ConsoleWrites;

std::string HelpText() {
  MemoryPlatform memory;
  EXPECT_EQ(RunConverter(memory, {"--help"}), 0);
  return memory.Console;
}

// A command line that cannot be taken: one message on standard error, status 2, and no other call of the
// platform at all, whatever files there are.
TEST(ModeOptions, UsageErrorsTouchNothing) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Message;
  };
  const Case cases[] = {
      {{"--batch", "--batch", "house.dwg"}, kOnlyOneMode},
      {{"--batch", "house.dwg", "--batch"}, kOnlyOneMode},  // after the names too
      {{"--batch", "--library", "icons.slb", "house.dwg"}, kOnlyOneMode},
      {{"--library", "icons.slb", "--list", "icons.slb"}, kOnlyOneMode},
      {{"--library=icons.slb", "--library=icons.slb", "house.dwg"}, kOnlyOneMode},  // even the same again
      {{"--remove=icons.slb", "--batch", "x"}, kOnlyOneMode},
      {{"--list", "icons.slb", "--remove"}, kOnlyOneMode},  // judged before its own file name is looked for
      {{"--batch", "--library"}, kOnlyOneMode},
      {{"--batch", "--library", "--help"}, kOnlyOneMode},  // a --help after the error is never reached
      {{"--extract", "icons.slb", "--extract=icons.slb"}, kOnlyOneMode},
      {{"--remove=icons.slb", "old", "--extract", "icons.slb"}, kOnlyOneMode},
      {{"--library"}, "option --library needs a file name"},
      {{"--list"}, "option --list needs a file name"},
      {{"--remove"}, "option --remove needs a file name"},
      {{"--extract"}, "option --extract needs a file name"},
      {{"--extract="}, "option --extract needs a file name"},
      {{"--library="}, "option --library needs a file name"},
      {{"--list=", "icons.slb"}, "option --list needs a file name"},
      {{"--remove=", "house"}, "option --remove needs a file name"},
      {{"--library", ""}, "option --library needs a file name"},  // the next argument, empty
      {{"house.dwg", "--library"}, "option --library needs a file name"},
      {{"--all-releases", "house.dwg", "--remove"}, "option --remove needs a file name"},
      {{"--batch", "--bogus", "house.dwg"}, "unrecognized option '--bogus'"},
      {{"--batch=x", "house.dwg"}, "unrecognized option '--batch=x'"},
      {{"--libraryx=icons.slb", "house.dwg"}, "unrecognized option '--libraryx=icons.slb'"},
      {{"--lib", "icons.slb", "house.dwg"}, "unrecognized option '--lib'"},
      {{"--extracts=icons.slb"}, "unrecognized option '--extracts=icons.slb'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    AddFiles(memory, {{"house.dwg", fixtures::ExampleHouse(false)}, {"icons.slb", SmallLibrary()}});
    const std::map<std::string, MemoryPlatform::File> before = memory.Files;
    EXPECT_EQ(RunConverter(memory, c.Arguments), 2);
    EXPECT_EQ(memory.Diagnostics, "dwg2sld: " + c.Message + "\nTry 'dwg2sld --help'.\n");
    EXPECT_EQ(memory.Console, "");
    EXPECT_EQ(memory.CallLog, std::vector<Call>{Call::WriteDiagnostic});
    ASSERT_EQ(memory.Files.size(), before.size());
    for (const auto& [name, file] : before) EXPECT_EQ(memory.Files[name].Bytes, file.Bytes) << name;
  }
}

// The options are taken left to right: a --help or --version met before the error ends the run with its text. The
// file name right after a mode option is never an option, so --help there names a library.
TEST(ModeOptions, HelpOrVersionBeforeTheErrorEndsTheRun) {
  const std::string version = "dwg2sld " DWG2SLD_VERSION "\n";
  struct Case {
    std::vector<std::string> Arguments;
    std::string Console;
  };
  const Case cases[] = {
      {{"--help", "--batch", "--batch"}, HelpText()},
      {{"--batch", "--version", "--library"}, version},
      {{"--list", "icons.slb", "--help", "--remove"}, HelpText()},
      {{"--library=icons.slb", "house.dwg", "--version", "--bogus"}, version},
      {{"--library", "--help"}, "parameter missing\r\n"},  // a library named --help, and no names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    AddFiles(memory, {{"house.dwg", fixtures::ExampleHouse(false)}, {"icons.slb", SmallLibrary()}});
    EXPECT_EQ(RunConverter(memory, c.Arguments), 0);
    EXPECT_EQ(memory.Console, c.Console);
    EXPECT_EQ(memory.Diagnostics, "");
    EXPECT_EQ(memory.Files.size(), 2u);
    EXPECT_EQ(memory.Files["icons.slb"].Bytes, SmallLibrary());
  }
}

// The library's file name is the argument right after the option, whatever it is, or what follows the first '='.
TEST(ModeOptions, LibraryNameIsTheNextArgumentWhateverItIs) {
  const Bytes house = fixtures::ExampleHouse(false);
  Bytes houseSlide;
  {
    MemoryPlatform memory;
    memory.AddFile("house.dwg", house);
    ASSERT_EQ(RunConverter(memory, {"house.dwg"}), 0);
    houseSlide = memory.Files["HOUSE.sld"].Bytes;
  }
  const std::string houseTranscript = std::string("\r\nHOUSE.DWG\r\n") + kHouseLine;
  struct Case {
    std::vector<std::string> Arguments;
    std::string Console;
    int Status;
    std::string Library;  // the library made, holding the house as HOUSE; none when empty
  };
  const Case cases[] = {
      {{"--library", "--library", "x.slb", "house.dwg"},
       "file x.slb cannot be found 2\r\n" + houseTranscript + "\r\nlibrary --library: 1 slide\r\n",
       2,
       "--library"},
      {{"--library", "--", "house.dwg"}, houseTranscript + "\r\nlibrary --: 1 slide\r\n", 0, "--"},
      {{"--library", "--batch", "house.dwg"}, houseTranscript + "\r\nlibrary --batch: 1 slide\r\n", 0, "--batch"},
      {{"--library=a=b", "house.dwg"}, houseTranscript + "\r\nlibrary a=b: 1 slide\r\n", 0, "a=b"},
      {{"--library==", "house.dwg"}, houseTranscript + "\r\nlibrary =: 1 slide\r\n", 0, "="},
      {{"--list", "--batch"}, "file --batch cannot be found 2\r\n", 2, ""},
      {{"--remove", "--version", "house"}, "file --version cannot be found 2\r\n", 2, ""},
      {{"--remove", "--all-releases", "house"}, "file --all-releases cannot be found 2\r\n", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    memory.AddFile("house.dwg", house);
    EXPECT_EQ(RunConverter(memory, c.Arguments), c.Status);
    EXPECT_EQ(memory.Console, c.Console);
    EXPECT_EQ(memory.Diagnostics, "");
    EXPECT_EQ(memory.Files.size(), c.Library.empty() ? 1u : 2u);
    if (!c.Library.empty()) {
      EXPECT_EQ(memory.Files[c.Library].Bytes, fixtures::BuildLibrary({{"HOUSE", houseSlide}}));
    }
  }
}

// The options stand anywhere before a "--"; after it every argument is a name, a mode option too.
TEST(ModeOptions, OptionsStandAnywhereBeforeTheEnd) {
  const Files files = {{"house.dwg", fixtures::ExampleHouse(false)},
                       {"plan.dwg", fixtures::DrawingWithBitmap(SmallBitmap())},
                       {"tc.dwg", TruecolorDrawing()},
                       {"icons.slb", SmallLibrary()}};
  struct Case {
    std::vector<std::string> Arguments;
    std::vector<std::string> SameAs;
  };
  const Case cases[] = {
      {{"house.dwg", "--batch", "plan.dwg"}, {"--batch", "house.dwg", "plan.dwg"}},
      {{"house.dwg", "plan.dwg", "--batch"}, {"--batch", "house.dwg", "plan.dwg"}},
      {{"tc.dwg", "--batch", "house.dwg", "--all-releases"}, {"--all-releases", "--batch", "tc.dwg", "house.dwg"}},
      {{"house.dwg", "--library", "icons.slb", "tc.dwg", "--all-releases"},
       {"--all-releases", "--library", "icons.slb", "house.dwg", "tc.dwg"}},
      {{"house.dwg", "--library=icons.slb", "plan.dwg"}, {"--library", "icons.slb", "house.dwg", "plan.dwg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    AddFiles(memory, files);
    MemoryPlatform same;
    AddFiles(same, files);
    EXPECT_EQ(RunConverter(memory, c.Arguments), RunConverter(same, c.SameAs));
    EXPECT_EQ(memory.Console, same.Console);
    EXPECT_GT(memory.Console.size(), 30u);
    ASSERT_EQ(memory.Files.size(), same.Files.size());
    for (const auto& [name, file] : same.Files) EXPECT_EQ(memory.Files[name].Bytes, file.Bytes) << name;
  }

  struct EndCase {
    std::vector<std::string> Arguments;
    std::string Console;
    int Status;
  };
  const EndCase ends[] = {
      {{"--batch", "--", "--all-releases", "house.dwg"},
       std::string("file --all-releases cannot be found 2\r\n\r\nHOUSE.DWG\r\n") + kHouseLine,
       2},
      {{"--batch", "--", "--"}, "file -- cannot be found 2\r\n", 2},
      {{"--", "--batch", "house.dwg"}, "file --batch cannot be found 2\r\n", 0},  // one drawing, as a lone run
      {{"--library", "icons.slb", "--", "--list"}, "file --list cannot be found 2\r\n", 2},
      {{"--remove", "icons.slb", "--", "--help"}, "slide --HELP is not in library icons.slb\r\n", 5},
  };
  for (const EndCase& c : ends) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    AddFiles(memory, files);
    EXPECT_EQ(RunConverter(memory, c.Arguments), c.Status);
    EXPECT_EQ(memory.Console, c.Console);
    EXPECT_EQ(memory.Diagnostics, "");
  }
}

TEST(Batch, WithoutNamesIsParameterMissing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--batch"}, {"--all-releases", "--batch"}, {"--batch", "--"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    MemoryPlatform memory;
    memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
    EXPECT_EQ(RunConverter(memory, arguments), 0);
    EXPECT_EQ(memory.Console, "parameter missing\r\n");
    EXPECT_EQ(memory.Files.size(), 1u);
  }
}

// The files of a batch: drawings of every outcome, and what stands at some of their slides' names.
Files BatchFiles() {
  return {
      {"house.dwg", fixtures::ExampleHouse(false)},
      {"sub/Plan.dwg", fixtures::ExampleHouse(true)},
      {"small.dwg", fixtures::DrawingWithBitmap(SmallBitmap())},
      {"SMALL.sld", {'o', 'l', 'd'}},
      {"r12.dwg", fixtures::DrawingWithBitmap(SmallBitmap(), "AC1009")},
      {"unknown", UnknownReleaseDrawing()},
      {"none.dwg", NoBitmapDrawing()},
      {"four.dwg", FourBitDrawing()},  // without an older slide: Runtime error 002
      {"fourold.dwg", FourBitDrawing()},
      {"FOUROLD.sld", {'k', 'e', 'p', 't'}},  // stamped and kept
      {"other.dwg", fixtures::ExampleHouse(false)},
      {"OTHER.sld", fixtures::ExampleHouse(true)},  // a drawing, refused as the slide
      {"SELF.sld", fixtures::ExampleHouse(false)},  // a drawing whose derived slide is itself
      {"locked.dwg", fixtures::ExampleHouse(false)},
      {"LOCKED.sld", {'l', 'o', 'c', 'k'}},  // cannot be read
      {"tc.dwg", TruecolorDrawing()},
      {"png.dwg", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18))},
  };
}

void PrepareBatch(MemoryPlatform& memory) {
  AddFiles(memory, BatchFiles());
  memory.Directories.insert("sub");
  memory.Files["LOCKED.sld"].Readable = false;
  memory.Files["SMALL.sld"].Writable = false;  // given its owner's write permission, then replaced
}

// Each drawing of a batch ends exactly as the same drawing run alone, one after another on the same files: the
// same transcript, written in one write of its own (a line end first where the text before left its line open),
// the same slides, stamps and refusals. Only the status differs: the first that is not 0, a "cannot be found"
// among them.
TEST(Batch, EachDrawingRunsAsItWouldAlone) {
  struct Case {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<std::string> Drawings;
    int Status;
  };
  const Case cases[] = {
      {"converted", {}, {"house.dwg", "sub/Plan.dwg", "small.dwg"}, 0},
      {"blank slides", {}, {"r12.dwg", "unknown", "none.dwg", "fourold.dwg"}, 0},
      {"refusals", {}, {"other.dwg", "house.dwg", "SELF.sld", "locked.dwg"}, 5},
      {"not found first", {}, {"missing.dwg", "house.dwg", "nowhere/x.dwg", "sub"}, 2},
      {"runtime error first", {}, {"four.dwg", "house.dwg", "missing.dwg", "other.dwg"}, 2},
      {"every kind",
       {},
       {"house.dwg", "four.dwg", "other.dwg", "sub", "r12.dwg", "fourold.dwg", "locked.dwg", "tc.dwg", "png.dwg"},
       2},
      {"all releases", {"--all-releases"}, {"tc.dwg", "png.dwg", "four.dwg", "house.dwg", "small.dwg"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform alone;
    PrepareBatch(alone);
    std::vector<std::string> transcripts;
    for (const std::string& drawing : c.Drawings) {
      std::vector<std::string> arguments = c.Options;
      arguments.push_back(drawing);
      int status = 0;
      const std::vector<std::string> writes = ConsoleWrites(alone, arguments, &status);
      ASSERT_EQ(writes.size(), 1u) << drawing;
      const bool lineOpen = !transcripts.empty() && !transcripts.back().ends_with("\r\n");
      transcripts.push_back((lineOpen ? "\r\n" : "") + writes[0]);
    }

    MemoryPlatform batch;
    PrepareBatch(batch);
    std::vector<std::string> arguments = c.Options;
    arguments.push_back("--batch");
    arguments.insert(arguments.end(), c.Drawings.begin(), c.Drawings.end());
    int status = -1;
    EXPECT_EQ(ConsoleWrites(batch, arguments, &status), transcripts);
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(batch.Diagnostics, "");
    EXPECT_EQ(batch.OpenHandles(), 0u);
    ASSERT_EQ(batch.Files.size(), alone.Files.size());
    for (const auto& [name, file] : alone.Files) {
      SCOPED_TRACE(name);
      const MemoryPlatform::File& got = batch.Files[name];
      EXPECT_EQ(got.Bytes, file.Bytes);
      EXPECT_EQ(got.Writable, file.Writable);
      EXPECT_EQ(got.Time.Minute, file.Time.Minute);
      EXPECT_EQ(got.Time.Second, file.Time.Second);
      EXPECT_EQ(got.Time.Hour, file.Time.Hour);
    }
  }
}

// The status is that of the first drawing that did not end as a lone run ending with 0: N of "cannot be found N",
// 5 of a refusal, the number of a runtime error.
TEST(Batch, StatusIsTheFirstThatDidNotEndWithZero) {
  struct Case {
    std::vector<std::string> Drawings;
    int Status;
  };
  const Case cases[] = {
      {{"house.dwg", "small.dwg"}, 0},
      {{"missing.dwg"}, 2},  // alone it ends with 0
      {{"house.dwg", "missing.dwg"}, 2},
      {{"nowhere/x.dwg", "missing.dwg"}, 3},
      {{"sub", "missing.dwg"}, 5},
      {{"other.dwg", "missing.dwg"}, 5},
      {{"house.dwg", "four.dwg", "other.dwg"}, 2},
      {{"locked.dwg", "four.dwg"}, 5},
      {{"fourold.dwg", "r12.dwg", "four.dwg"}, 2},
      {{"fourold.dwg", "fourold.dwg"}, 5},  // given twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Drawings));
    MemoryPlatform memory;
    PrepareBatch(memory);
    std::vector<std::string> arguments = {"--batch"};
    arguments.insert(arguments.end(), c.Drawings.begin(), c.Drawings.end());
    EXPECT_EQ(RunConverter(memory, arguments), c.Status);
  }
}

// A drawing that fails gets its report, its temporary file is removed, and the next drawing is converted.
TEST(Batch, GoesOnAfterAFatalFailure) {
  MemoryPlatform memory;
  memory.AddFile("four.dwg", FourBitDrawing());
  memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
  memory.AddFile("small.dwg", fixtures::DrawingWithBitmap(SmallBitmap()));
  int status = -1;
  const std::vector<std::string> writes =
      ConsoleWrites(memory, {"--batch", "house.dwg", "four.dwg", "small.dwg"}, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(writes, (std::vector<std::string>{std::string("\r\nHOUSE.DWG\r\n") + kHouseLine,
                                              "\r\nFOUR.DWG\r\nR14 8x6\r\nRuntime error 002 at 000B:0001.\r\n",
                                              "\r\nSMALL.DWG\r\nR14 8x6\r\n"}));
  std::vector<std::string> names;
  for (const auto& [name, file] : memory.Files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"HOUSE.sld", "SMALL.sld", "four.dwg", "house.dwg", "small.dwg"}));
  EXPECT_EQ(memory.OpenHandles(), 0u);

  // A failure in the middle of a slide's writing leaves no temporary file either.
  MemoryPlatform clean;
  clean.AddFile("house.dwg", fixtures::ExampleHouse(false));
  clean.AddFile("small.dwg", fixtures::DrawingWithBitmap(SmallBitmap()));
  ASSERT_EQ(RunConverter(clean, {"--batch", "house.dwg", "small.dwg"}), 0);
  const auto write = std::find(clean.CallLog.begin(), clean.CallLog.end(), Call::Write);
  ASSERT_NE(write, clean.CallLog.end());
  MemoryPlatform failing;
  failing.AddFile("house.dwg", fixtures::ExampleHouse(false));
  failing.AddFile("small.dwg", fixtures::DrawingWithBitmap(SmallBitmap()));
  failing.FailCall = write - clean.CallLog.begin() + 1;
  failing.FailError = kErrorShortWrite;
  EXPECT_EQ(RunConverter(failing, {"--batch", "house.dwg", "small.dwg"}), kErrorShortWrite);
  EXPECT_EQ(failing.Console, std::string("\r\nHOUSE.DWG\r\n") + "R14 40x30\r\nRuntime error 101 at 0007:0002.\r\n" +
                                 "\r\nSMALL.DWG\r\nR14 8x6\r\n");
  names.clear();
  for (const auto& [name, file] : failing.Files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"SMALL.sld", "house.dwg", "small.dwg"}));
  EXPECT_EQ(failing.Files["SMALL.sld"].Bytes, clean.Files["SMALL.sld"].Bytes);
}

// A slide name derived, byte for byte, by an earlier drawing of the batch that passed the input probe is refused
// right after the transcript head, whatever became of that drawing, before any look at the file of that name.
TEST(Batch, SlideDerivedTwiceIsRefused) {
  const Bytes house = fixtures::ExampleHouse(false);
  const Bytes small = fixtures::DrawingWithBitmap(SmallBitmap());
  const std::string twice = "slide DOOR.sld is given twice\r\n";
  struct Case {
    const char* Name;
    Files Before;
    std::vector<std::string> Arguments;
    std::vector<std::string> Writes;
    int Status;
    // The slides made: each one the lone slide of the drawing named beside it.
    std::map<std::string, std::string> Slides;
  };
  const Case cases[] = {
      {"three spellings",
       {{"Door.dwg", house}, {"door.dwg", small}, {"DOOR.DWG", small}},
       {"Door.dwg", "door.dwg", "DOOR.DWG"},
       {std::string("\r\nDOOR.DWG\r\n") + kHouseLine, "\r\nDOOR.DWG\r\n" + twice, "\r\nDOOR.DWG\r\n" + twice},
       5,
       {{"DOOR.sld", "Door.dwg"}}},
      {"in a folder",
       {{"sub/Door.dwg", house}, {"sub/door.dwg", small}},
       {"sub/Door.dwg", "sub/door.dwg"},
       {std::string("\r\nSUB/DOOR.DWG\r\n") + kHouseLine, "\r\nSUB/DOOR.DWG\r\nslide sub/DOOR.sld is given twice\r\n"},
       5,
       {{"sub/DOOR.sld", "sub/Door.dwg"}}},
      {"another folder is another name",
       {{"sub/door.dwg", small}, {"door.dwg", house}},
       {"sub/door.dwg", "door.dwg"},
       {"\r\nSUB/DOOR.DWG\r\nR14 8x6\r\n", std::string("\r\nDOOR.DWG\r\n") + kHouseLine},
       0,
       {{"sub/DOOR.sld", "sub/door.dwg"}, {"DOOR.sld", "door.dwg"}}},
      {"a drawing not found derives no name",
       {{"Door.dwg", house}},
       {"door.dwg", "Door.dwg"},
       {"file door.dwg cannot be found 2\r\n", std::string("\r\nDOOR.DWG\r\n") + kHouseLine},
       2,
       {{"DOOR.sld", "Door.dwg"}}},
      {"after a runtime error",
       {{"door.dwg", FourBitDrawing()}, {"Door.dwg", house}},
       {"door.dwg", "Door.dwg"},
       {"\r\nDOOR.DWG\r\nR14 8x6\r\nRuntime error 002 at 000B:0001.\r\n", "\r\nDOOR.DWG\r\n" + twice},
       2,
       {}},
      {"before the look at the file there",
       {{"door.dwg", house}, {"Door.dwg", house}, {"DOOR.sld", small}},
       {"door.dwg", "Door.dwg"},
       {"\r\nDOOR.DWG\r\nslide DOOR.sld is a drawing\r\n", "\r\nDOOR.DWG\r\n" + twice},
       5,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    AddFiles(memory, c.Before);
    memory.Directories.insert("sub");
    std::vector<std::string> arguments = {"--batch"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    int status = -1;
    EXPECT_EQ(ConsoleWrites(memory, arguments, &status), c.Writes);
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(memory.Files.size(), c.Before.size() + c.Slides.size());
    for (const auto& [name, bytes] : c.Before) EXPECT_EQ(memory.Files[name].Bytes, bytes) << name;
    for (const auto& [slide, drawing] : c.Slides) {
      SCOPED_TRACE(slide);
      MemoryPlatform alone;
      alone.AddFile(drawing, c.Before.at(drawing));
      alone.Directories.insert("sub");
      ASSERT_EQ(RunConverter(alone, {drawing}), 0);
      ASSERT_EQ(memory.Files.count(slide), 1u);
      EXPECT_EQ(memory.Files[slide].Bytes, alone.Files[slide].Bytes);
    }
  }
}

// A console write that fails ends the batch there, with that write's number: after the write of the failed
// report too. What the drawings before made stays; nothing after is touched.
TEST(Batch, FailedConsoleWriteEndsTheBatch) {
  constexpr int kBrokenPipe = 32;
  struct Case {
    const char* Name;
    std::vector<std::string> Drawings;
    int FailingWrite;  // counted from 1
    std::string Console;
    std::vector<std::string> Slides;
  };
  const Case cases[] = {
      {"first drawing", {"a.dwg", "b.dwg"}, 1, "Runtime error 032 at 0001:0006.\r\n", {"A.sld"}},
      {"second drawing",
       {"a.dwg", "b.dwg", "c.dwg"},
       2,
       std::string("\r\nA.DWG\r\n") + kHouseLine + "Runtime error 032 at 0001:0006.\r\n",
       {"A.sld", "B.sld"}},
      {"a not-found message", {"missing.dwg", "b.dwg"}, 1, "Runtime error 032 at 0001:0004.\r\n", {}},
      {"a runtime error's report", {"four.dwg", "b.dwg"}, 1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    AddFiles(memory, {{"a.dwg", fixtures::ExampleHouse(false)},
                      {"b.dwg", fixtures::ExampleHouse(true)},
                      {"c.dwg", fixtures::ExampleHouse(false)},
                      {"four.dwg", FourBitDrawing()}});
    long writes = 0;
    memory.BeforeCall = [&](Call call) {
      if (call == Call::WriteConsole && ++writes == c.FailingWrite) memory.FailCall = memory.Calls + 1;
    };
    memory.FailError = kBrokenPipe;
    std::vector<std::string> arguments = {"--batch"};
    arguments.insert(arguments.end(), c.Drawings.begin(), c.Drawings.end());
    EXPECT_EQ(RunConverter(memory, arguments), kBrokenPipe);
    EXPECT_EQ(memory.Console, c.Console);
    std::vector<std::string> slides;
    for (const auto& [name, file] : memory.Files)
      if (name.ends_with(".sld")) slides.push_back(name);
    EXPECT_EQ(slides, c.Slides);
    EXPECT_EQ(memory.Files.size(), 4 + c.Slides.size());
  }
}

// In --batch and --library a drawing's text that leaves its line open (the release label of a blank slide) gets a
// line end before any later text of the run: the next argument's, or the library's closing line. The last text of
// a batch, and a lone run's, stay as they are.
TEST(Batch, ALineLeftOpenIsEndedBeforeTheNextText) {
  struct Case {
    std::vector<std::string> Arguments;
    std::vector<std::string> Writes;
    int Status = 0;
  };
  const std::string none = "\r\nNONE.DWG\r\nR14 ", house = std::string("\r\nHOUSE.DWG\r\n") + kHouseLine;
  const Case cases[] = {
      {{"--batch", "none.dwg", "house.dwg"}, {none, "\r\n" + house}},
      {{"--batch", "house.dwg", "none.dwg"}, {house, none}},
      {{"--batch", "none.dwg", "r12.dwg", "missing.dwg"},
       {none, "\r\n\r\nR12.DWG\r\nR12 ", "\r\nfile missing.dwg cannot be found 2\r\n"},
       2},
      {{"--batch", "none.dwg", "none.dwg"}, {none, "\r\n\r\nNONE.DWG\r\nslide NONE.sld is given twice\r\n"}, 5},
      {{"--all-releases", "--batch", "none.dwg", "r12.dwg"}, {none, "\r\n\r\nR12.DWG\r\nR12 "}},
      {{"--library", "icons.slb", "none.dwg"}, {none, "\r\n\r\nlibrary icons.slb: 1 slide\r\n"}},
      {{"--library", "icons.slb", "none.dwg", "house.dwg"},
       {none, "\r\n" + house, "\r\nlibrary icons.slb: 2 slides\r\n"}},
      {{"--library", "icons.slb", "house.dwg", "r12.dwg"},
       {house, "\r\nR12.DWG\r\nR12 ", "\r\n\r\nlibrary icons.slb: 2 slides\r\n"}},
      {{"none.dwg"}, {none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    AddFiles(memory, BatchFiles());
    int status = -1;
    EXPECT_EQ(ConsoleWrites(memory, c.Arguments, &status), c.Writes);
    EXPECT_EQ(status, c.Status);
  }

  // A line of its own after the drawing's text, in the same argument: the line end goes between them, in a run
  // of several arguments only.
  MemoryPlatform memory;
  RunConsole console(memory, 2);
  for (const bool several : {true, false}) {
    ConversionContext context(memory);
    context.Turns = several ? &console : nullptr;
    PrintText(context, none);
    EndOpenLine(context);
    EXPECT_EQ(context.ConsoleText, several ? none + "\r\n" : none);
    EndOpenLine(context);
    EXPECT_EQ(context.ConsoleText, several ? none + "\r\n" : none) << "a line already ended is left as it is";
  }
}

// Where standard error is a terminal, a run of several drawings shows which one it is at, on one line rewritten
// in place and cleared before every console write (standard output may be the same terminal); never for one
// drawing, and never where standard error is no terminal. Order: the run's writes to standard error (E) and to
// standard output (O) in turn.
TEST(Batch, ProgressLineOnlyOnATerminal) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Terminal;
    std::string Diagnostics;
    std::string Order;
  };
  const std::string first = "\rdwg2sld: 1 of 2: a.dwg\x1B[K", cleared = "\r\x1B[K";
  const Case cases[] = {
      {{"--batch", "a.dwg", "missing.dwg"},
       true,
       first + cleared + "\rdwg2sld: 2 of 2: missing.dwg\x1B[K" + cleared,
       "EEOEEO"},
      {{"--library", "icons.slb", "a.dwg", "a.dwg"},
       true,
       first + cleared + "\rdwg2sld: 2 of 2: a.dwg\x1B[K" + cleared,
       "EEOEEOO"},                        // the closing line last
      {{"--batch", "none.dwg", "a.dwg"},  // after a line left open, the cursor saved and restored
       true,
       "\rdwg2sld: 1 of 2: none.dwg\x1B[K" + cleared +
           "\x1B"
           "7dwg2sld: 2 of 2: a.dwg\x1B[K\x1B"
           "8\x1B[K",
       "EEOEEO"},
      {{"--batch", "a.dwg"}, true, "", "O"},
      {{"--library", "icons.slb", "a.dwg"}, true, "", "OO"},
      {{"--batch", "a.dwg", "missing.dwg"}, false, "", "OO"},
      {{"--library", "icons.slb", "a.dwg", "missing.dwg"}, false, "", "OOO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments) + (c.Terminal ? " on a terminal" : ""));
    MemoryPlatform memory;
    AddFiles(memory, {{"a.dwg", fixtures::ExampleHouse(false)}, {"none.dwg", BatchFiles().at("none.dwg")}});
    memory.DiagnosticTerminal = c.Terminal;
    RunConverter(memory, c.Arguments);
    EXPECT_EQ(memory.Diagnostics, c.Diagnostics);
    EXPECT_EQ(memory.Console.find('\x1B'), std::string::npos);
    std::string order;
    for (const Call call : memory.CallLog) {
      if (call == Call::WriteDiagnostic) order += 'E';
      if (call == Call::WriteConsole) order += 'O';
    }
    EXPECT_EQ(order, c.Order);
  }
}

}  // namespace
}  // namespace dwg2sld
