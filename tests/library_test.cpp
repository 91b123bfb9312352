// Slide library runs in memory: --library, the library's judgement, --list, --remove and --extract.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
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
using fixtures::FourBitDrawing;
using fixtures::HouseSlide;
using fixtures::Join;
using fixtures::LibraryMember;
using fixtures::LoneSlide;
using fixtures::SmallDrawing;
using fixtures::Text;
using fixtures::TruecolorDrawing;
using Call = MemoryPlatform::Call;
using fixtures::Files;
using Members = std::vector<LibraryMember>;

constexpr char kLibrary[] = "icons.slb";
constexpr char kHouseTranscript[] = "\r\nHOUSE.DWG\r\nR14 40x30\r\n";

// A whole level-2 slide of another maker, with a record of every kind: vector, offset vector, common-endpoint
// vector, solid fill, colour, then the end.
Bytes ForeignSlide() {
  Bytes slide(fixtures::kBlankSlide.begin(), fixtures::kBlankSlide.end() - 2);  // the header
  slide.resize(31);
  const Bytes records = {
      0x07, 0xFF,                                      // colour 7
      0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00,  // vector
      0x05, 0xFB, 0x06, 0xFA, 0x01,                    // offset vector
      0x03, 0xFE, 0xFD,                                // common-endpoint vector
      0x00, 0xFD, 0x10, 0x00, 0x10, 0x00,              // solid fill
      0x00, 0xFC,                                      // end
  };
  slide.insert(slide.end(), records.begin(), records.end());
  return slide;
}

using fixtures::AddFiles;
using fixtures::ConsoleWrites;

std::vector<std::string> Names(const MemoryPlatform& memory) {
  std::vector<std::string> names;
  for (const auto& [name, file] : memory.Files) names.push_back(name);
  return names;
}

std::vector<std::string> NamesOf(const Files& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

std::vector<std::string> With(std::vector<std::string> names, const std::string& more) {
  names.push_back(more);
  std::sort(names.begin(), names.end());
  return names;
}

// A new library takes, in the order of the arguments, each drawing's slide as its lone run writes it and each
// slide file's bytes as they stand, named after the argument's last component without its extension, upper-cased.
// Nothing is written beside the drawings; the console text of each argument goes out in a write of its own, and
// the closing line in one more.
TEST(LibraryRun, NewLibraryFromDrawingsAndSlideFiles) {
  const Bytes readme = LoneSlide("t.dwg", fixtures::ExampleHouse(true));
  struct Case {
    const char* Name;
    std::vector<std::string> Options;
    std::string Library;
    Files Inputs;
    std::vector<std::string> Arguments;
    std::vector<std::string> Writes;
    Members After;
  };
  const Case cases[] = {
      {"drawings and slide files",
       {},
       kLibrary,
       {{"house.dwg", fixtures::ExampleHouse(false)},
        {"plans/plan.dwg", SmallDrawing()},
        {"door.sld", ForeignSlide()},
        {"a.b.c", fixtures::ExampleHouse(true)},
        {"four.dwg", FourBitDrawing()},
        {"README", readme}},
       {"house.dwg", "plans/plan.dwg", "door.sld", "a.b.c", "four.dwg", "README"},
       {kHouseTranscript, "\r\nPLANS/PLAN.DWG\r\nR14 8x6\r\n", "\r\nDOOR.SLD\r\nslide\r\n",
        "\r\nA.B.C\r\nR14 40x30\r\n", "\r\nFOUR.DWG\r\nR14 8x6\r\n", "\r\nREADME\r\nslide\r\n",
        "\r\nlibrary icons.slb: 5 slides\r\n"},
       {{"HOUSE", HouseSlide()},
        {"PLAN", LoneSlide("plan.dwg", SmallDrawing())},
        {"DOOR", ForeignSlide()},
        {"A.B", readme},
        {"README", readme}}},
      {"one slide, the library named with its folder",
       {},
       "./lib/icons.slb",
       {{"house.dwg", fixtures::ExampleHouse(false)}},
       {"house.dwg"},
       {kHouseTranscript, "\r\nlibrary ./lib/icons.slb: 1 slide\r\n"},
       {{"HOUSE", HouseSlide()}}},
      {"all releases",
       {"--all-releases"},
       kLibrary,
       {{"tc.dwg", TruecolorDrawing()},
        {"png.dwg", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18))},
        {"four.dwg", FourBitDrawing()}},
       {"tc.dwg", "png.dwg", "four.dwg"},
       {"\r\nTC.DWG\r\nR2004 8x6\r\n", "\r\nPNG.DWG\r\nR2018 24x18\r\n", "\r\nFOUR.DWG\r\nR14 8x6\r\n",
        "\r\nlibrary icons.slb: 3 slides\r\n"},
       {{"TC", LoneSlide("tc.dwg", TruecolorDrawing(), {"--all-releases"})},
        {"PNG", LoneSlide("png.dwg", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18)), {"--all-releases"})},
        {"FOUR", fixtures::kBlankSlide}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    AddFiles(memory, c.Inputs);
    memory.Directories = {"plans", "./lib"};
    std::vector<std::string> arguments = c.Options;
    arguments.push_back("--library");
    arguments.push_back(c.Library);
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    int status = -1;
    EXPECT_EQ(ConsoleWrites(memory, arguments, &status), c.Writes);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Names(memory), With(NamesOf(c.Inputs), c.Library));
    for (const auto& [name, bytes] : c.Inputs) EXPECT_EQ(memory.Files[name].Bytes, bytes) << name;
    std::string why;
    EXPECT_EQ(fixtures::ReadLibrary(memory.Files[c.Library].Bytes, &why), c.After) << why;
    EXPECT_EQ(memory.Files[c.Library].Bytes, BuildLibrary(c.After));
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
}

// An existing library: a name it holds (byte for byte) has its slide replaced in its place, the first of two
// entries of one name; other names are appended in the order of the arguments. Every other entry keeps its bytes,
// which are never looked at; the library is laid out anew, header, directory and slides back to back.
TEST(LibraryRun, UpdateReplacesInPlaceAndAppends) {
  const Bytes newSlide = LoneSlide("new.dwg", SmallDrawing());
  Bytes loose = BuildLibrary({{"A", Text("aaaa")}, {"B", Text("b")}});
  // Bytes 28 to 31 not zero, and bytes between the terminator and the first slide, which belong to no slide.
  std::fill(loose.begin() + 28, loose.begin() + 32, 0xEE);
  loose[32 + 32] += 3;
  loose[32 + 36 + 32] += 3;
  loose.insert(loose.begin() + 32 + 3 * 36, {1, 2, 3});
  struct Case {
    const char* Name;
    Bytes Library;
    std::vector<std::string> Arguments;
    std::string Closing;
    Members After;
  };
  const Case cases[] = {
      {"replaced in place and appended",
       BuildLibrary({{"A", Text("aaaaaaa")}, {"HOUSE", Text("old")}, {"B", Text("b")}, {"HOUSE", Text("second")}}),
       {"house.dwg", "new.sld", "z.dwg"},
       "\r\nlibrary icons.slb: 6 slides\r\n",
       {{"A", Text("aaaaaaa")},
        {"HOUSE", HouseSlide()},
        {"B", Text("b")},
        {"HOUSE", Text("second")},
        {"NEW", newSlide},
        {"Z", LoneSlide("z.dwg", SmallDrawing())}}},
      {"names compared without case: the first entry takes the slide and the upper-cased name, a later one stays",
       BuildLibrary({{"HOUSE ", Text("space")}, {"house", Text("lower")}, {"House", Text("later")}}),
       {"house.dwg", "z.dwg"},
       "\r\nlibrary icons.slb: 4 slides\r\n",
       {{"HOUSE ", Text("space")},
        {"HOUSE", HouseSlide()},
        {"House", Text("later")},
        {"Z", LoneSlide("z.dwg", SmallDrawing())}}},
      {"entries made elsewhere whose names do not fit are kept as they are",
       BuildLibrary({{"a\tb", Text("tab")}, {"\xC3\xA9", Text("e")}, {"new", Text("old")}}),
       {"new.sld"},
       "\r\nlibrary icons.slb: 3 slides\r\n",
       {{"a\tb", Text("tab")}, {"\xC3\xA9", Text("e")}, {"NEW", newSlide}}},
      {"the only entry replaced",
       BuildLibrary({{"NEW", Text("old")}}),
       {"new.sld"},
       "\r\nlibrary icons.slb: 1 slide\r\n",
       {{"NEW", newSlide}}},
      {"an empty library", BuildLibrary({}), {"new.sld"}, "\r\nlibrary icons.slb: 1 slide\r\n", {{"NEW", newSlide}}},
      {"laid out anew",
       loose,
       {"new.sld", "a.sld"},
       "\r\nlibrary icons.slb: 3 slides\r\n",
       {{"A", newSlide}, {"B", Text("b")}, {"NEW", newSlide}}},
  };
  for (const Case& c : cases) {
    for (const bool kernelCopies : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (kernelCopies ? ", copied within the kernel" : ""));
      MemoryPlatform memory;
      memory.CopiesRanges = kernelCopies;
      const Files inputs = {{"house.dwg", fixtures::ExampleHouse(false)},
                            {"new.sld", newSlide},
                            {"a.sld", newSlide},
                            {"z.dwg", SmallDrawing()}};
      AddFiles(memory, inputs);
      memory.AddFile(kLibrary, c.Library);
      std::vector<std::string> arguments = {"--library", kLibrary};
      arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
      int status = -1;
      const std::vector<std::string> writes = ConsoleWrites(memory, arguments, &status);
      EXPECT_EQ(status, 0);
      ASSERT_EQ(writes.size(), c.Arguments.size() + 1);
      EXPECT_EQ(writes.back(), c.Closing);
      EXPECT_EQ(memory.Files[kLibrary].Bytes, BuildLibrary(c.After));
      EXPECT_EQ(Names(memory), With(NamesOf(inputs), kLibrary));
      EXPECT_EQ(memory.OpenHandles(), 0u);
      EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::CopyRange) > 0, kernelCopies);
    }
  }
}

// Each argument refused: its message after its transcript head, status 5 (N of "cannot be found N"), and the run
// goes on with the next. An argument gives its name once it passes the library's and the fit's checks, whatever
// becomes of it; nothing is written when no slide was taken.
TEST(LibraryRun, ArgumentsRefused) {
  const std::string longest(31, 'L');
  const Bytes house = HouseSlide();
  Bytes level1 = house;
  level1[18] = 1;
  struct Case {
    const char* Name;
    Files Inputs;  // besides house.dwg and the library icons.slb, holding OLD
    std::vector<std::string> Arguments;
    std::vector<std::string> Writes;  // the closing line aside
    int Status;
    std::optional<Members> After;  // the library after the run; none when it is left as it was
    std::string Library = kLibrary;
  };
  const Case cases[] = {
      {"the library itself",
       {},
       {"icons.slb", "house.dwg"},
       {"\r\nICONS.SLB\r\nfile icons.slb is the library itself\r\n", kHouseTranscript},
       5,
       Members{{"OLD", house}, {"HOUSE", house}}},
      {"the library itself before the name's fit",
       {{".slb", BuildLibrary({})}},
       {".slb"},
       {"\r\n.SLB\r\nfile .slb is the library itself\r\n"},
       5,
       std::nullopt,
       ".slb"},
      {"an empty name",
       {{"plans/.dwg", fixtures::ExampleHouse(false)}},
       {"plans/.dwg"},
       {"\r\nPLANS/.DWG\r\nname  does not fit a slide library\r\n"},
       5,
       std::nullopt},
      {"names with a space, a tab, a line end or a byte above 0x7E do not fit, and are never given",
       {{"plans/two words.dwg", fixtures::ExampleHouse(false)},
        {"plans/tab\t.sld", house},
        {"plans/line\r\n.sld", house},
        {"plans/\xC3\xA9t\xC3\xA9.sld", house},
        {"two words.sld", house}},
       {"plans/two words.dwg", "plans/tab\t.sld", "plans/line\r\n.sld", "plans/\xC3\xA9t\xC3\xA9.sld", "two words.sld"},
       {"\r\nPLANS/TWO WORDS.DWG\r\nname TWO WORDS does not fit a slide library\r\n",
        "\r\nPLANS/TAB\t.SLD\r\nname TAB\t does not fit a slide library\r\n",
        "\r\nPLANS/LINE\r\n.SLD\r\nname LINE\r\n does not fit a slide library\r\n",
        "\r\nPLANS/\xC3\xA9T\xC3\xA9.SLD\r\nname \xC3\xA9T\xC3\xA9 does not fit a slide library\r\n",
        "\r\nTWO WORDS.SLD\r\nname TWO WORDS does not fit a slide library\r\n"},
       5,
       std::nullopt},
      {"32 bytes do not fit, 31 do",
       {{"plans/" + std::string(32, 'l') + ".dwg", fixtures::ExampleHouse(false)},
        {"plans/" + std::string(31, 'l') + ".sld", house}},
       {"plans/" + std::string(32, 'l') + ".dwg", "plans/" + std::string(31, 'l') + ".sld"},
       {"\r\nPLANS/" + std::string(32, 'L') + ".DWG\r\nname " + std::string(32, 'L') +
            " does not fit a slide library\r\n",
        "\r\nPLANS/" + longest + ".SLD\r\nslide\r\n"},
       5,
       Members{{"OLD", house}, {longest, house}}},
      {"given twice",
       {{"plans/HOUSE.DWG", SmallDrawing()}},
       {"house.dwg", "plans/HOUSE.DWG"},
       {kHouseTranscript, "\r\nPLANS/HOUSE.DWG\r\nslide HOUSE is given twice\r\n"},
       5,
       Members{{"OLD", house}, {"HOUSE", house}}},
      {"given by a damaged slide",
       {{"house.sld", Bytes(house.begin(), house.end() - 1)}},
       {"house.sld", "house.dwg"},
       {"\r\nHOUSE.SLD\r\nslide\r\nslide house.sld is damaged\r\n", "\r\nHOUSE.DWG\r\nslide HOUSE is given twice\r\n"},
       5,
       std::nullopt},
      {"given by a slide library",
       {{"house.slb", BuildLibrary({{"X", house}})}},
       {"house.slb", "house.dwg"},
       {"\r\nHOUSE.SLB\r\nfile house.slb is a slide library\r\n", "\r\nHOUSE.DWG\r\nslide HOUSE is given twice\r\n"},
       5,
       std::nullopt},
      {"a name not found is not given",
       {},
       {"missing/house.dwg", "house.dwg"},
       {"file missing/house.dwg cannot be found 3\r\n", kHouseTranscript},
       3,
       Members{{"OLD", house}, {"HOUSE", house}}},
      {"a folder is not found",
       {},
       {"plans", "house.dwg"},
       {"file plans cannot be found 5\r\n", kHouseTranscript},
       5,
       Members{{"OLD", house}, {"HOUSE", house}}},
      {"the library itself before the name given twice",
       {{"icons.sld", house}},
       {"icons.sld", "icons.slb"},
       {"\r\nICONS.SLD\r\nslide\r\n", "\r\nICONS.SLB\r\nfile icons.slb is the library itself\r\n"},
       5,
       Members{{"OLD", house}, {"ICONS", house}}},
      {"slide libraries, damaged ones too",
       {{"other.slb", BuildLibrary({{"X", house}})}, {"cut.slb", Text("AutoCAD Slide Library 1.0\r\n\x1A")}},
       {"other.slb", "cut.slb"},
       {"\r\nOTHER.SLB\r\nfile other.slb is a slide library\r\n", "\r\nCUT.SLB\r\nfile cut.slb is a slide library\r\n"},
       5,
       std::nullopt},
      {"27 bytes of a library's start make a drawing",
       {{"short.slb", Text("AutoCAD Slide Library 1.0\r\n")}},
       {"short.slb"},
       {"\r\nSHORT.SLB\r\n"},
       0,
       Members{{"OLD", house}, {"SHORT", fixtures::kBlankSlide}}},
      {"damaged slides",
       {{"cut.sld", Bytes(house.begin(), house.end() - 1)},
        {"level1.sld", level1},
        {"tail.sld", Join({house, {0}})},
        {"id.sld", Bytes(house.begin(), house.begin() + 17)},
        {"noend.sld", Bytes(house.begin(), house.end() - 2)}},
       {"cut.sld", "level1.sld", "tail.sld", "id.sld", "noend.sld"},
       {"\r\nCUT.SLD\r\nslide\r\nslide cut.sld is damaged\r\n",
        "\r\nLEVEL1.SLD\r\nslide\r\nslide level1.sld is damaged\r\n",
        "\r\nTAIL.SLD\r\nslide\r\nslide tail.sld is damaged\r\n", "\r\nID.SLD\r\nslide\r\nslide id.sld is damaged\r\n",
        "\r\nNOEND.SLD\r\nslide\r\nslide noend.sld is damaged\r\n"},
       5,
       std::nullopt},
      {"a classic 4-bit drawing adds nothing, and its older slide is not stamped",
       {{"four.dwg", FourBitDrawing()}, {"FOUR.sld", Text("older")}},
       {"four.dwg"},
       {"\r\nFOUR.DWG\r\nR14 8x6\r\n"},
       0,
       std::nullopt},
      {"no look at the drawing's own slide name",
       {{"HOUSE.sld", fixtures::ExampleHouse(true)}},
       {"house.dwg"},
       {kHouseTranscript},
       0,
       Members{{"OLD", house}, {"HOUSE", house}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    memory.Directories = {"plans"};
    memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
    const Bytes older = BuildLibrary({{"OLD", house}});
    memory.AddFile(kLibrary, older);
    AddFiles(memory, c.Inputs);
    const CalendarTime earlier{2020, 5, 6, 7, 8, 9, 0};
    for (auto& [name, file] : memory.Files) file.Time = earlier;
    std::vector<std::string> arguments = {"--library", c.Library};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    int status = -1;
    std::vector<std::string> writes = ConsoleWrites(memory, arguments, &status);
    EXPECT_EQ(status, c.Status);
    if (c.After) {
      ASSERT_EQ(writes.size(), c.Arguments.size() + 1);
      EXPECT_EQ(writes.back(), "\r\nlibrary " + c.Library + ": " + std::to_string(c.After->size()) + " slides\r\n");
      writes.pop_back();
      EXPECT_EQ(memory.Files[kLibrary].Bytes, BuildLibrary(*c.After));
    } else {
      EXPECT_EQ(memory.Files[c.Library].Bytes, c.Library == kLibrary ? older : c.Inputs.at(c.Library));
      // The temporary file was made before the first argument, and thrown away.
      EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::CreateReplacement), 1);
      EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::CommitReplacement), 0);
    }
    EXPECT_EQ(writes, c.Writes);
    EXPECT_EQ(Names(memory), With(With(NamesOf(c.Inputs), "house.dwg"), kLibrary));
    for (const auto& [name, bytes] : c.Inputs) {
      if (name == c.Library) continue;
      EXPECT_EQ(memory.Files[name].Bytes, bytes) << name;
      EXPECT_EQ(memory.Files[name].Time.Minute, earlier.Minute) << name;
    }
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
}

// The library's size as it would be written: a new name adds its entry and its slide, a name the library holds
// (a to z without case) counts its new slide instead of the entry's old one; exactly 2,147,483,647 bytes fit.
TEST(LibrarySize, CountsTheLibraryAsItWouldBeWritten) {
  constexpr std::int64_t kLargest = 2147483647;
  LibraryFile small;
  small.Entries = {{"A", 0, 100}, {"door", 0, 1000}, {"DOOR", 0, 7}};
  const std::int64_t smallSize = 32 + 4 * 36 + 1107;
  LibraryFile big;
  big.Entries = {{"BIG", 0, kLargest - 104 - 36 - 10}};
  const std::int64_t bigSize = kLargest - 46;
  EXPECT_EQ(LibrarySize(small), smallSize);
  EXPECT_EQ(LibrarySize(big), bigSize);
  EXPECT_EQ(LibrarySize(LibraryFile{}), 68);
  struct Case {
    const char* Name;
    const LibraryFile& Library;
    std::int64_t Before;
    std::string Member;
    std::int64_t Size;
    std::int64_t After;
    bool Fits;
  };
  const Case cases[] = {
      {"a new name", small, smallSize, "B", 50, smallSize + 36 + 50, true},
      {"the first entry of the name replaced", small, smallSize, "DOOR", 10, smallSize - 1000 + 10, true},
      {"after the run's earlier slides", small, smallSize + 86, "A", 1, smallSize + 86 - 100 + 1, true},
      {"exactly the largest size", big, bigSize, "X", 10, kLargest, true},
      {"one byte more", big, bigSize, "X", 11, kLargest + 1, false},
      {"the large entry replaced", big, bigSize, "big", 5, bigSize - (kLargest - 150) + 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    dwg2sld::LibraryMember member;
    member.Name = c.Member;
    member.Size = c.Size;
    const std::int64_t after = LibrarySizeWith(c.Library, c.Before, member);
    EXPECT_EQ(after, c.After);
    EXPECT_EQ(LibraryFits(after), c.Fits);
  }
}

// When no argument gave a slide, nothing is written: a new library is not made, and nothing follows the
// arguments' own lines.
TEST(LibraryRun, NothingTakenMakesNoLibrary) {
  MemoryPlatform memory;
  memory.Directories = {"plans"};
  const Files inputs = {{"bad.sld", Bytes(fixtures::kBlankSlide.begin(), fixtures::kBlankSlide.end() - 1)},
                        {"four.dwg", FourBitDrawing()},
                        {"other.slb", BuildLibrary({})}};
  AddFiles(memory, inputs);
  int status = -1;
  EXPECT_EQ(ConsoleWrites(memory, {"--library", "new.slb", "missing.dwg", "bad.sld", "four.dwg", "plans", "other.slb"},
                          &status),
            (std::vector<std::string>{"file missing.dwg cannot be found 2\r\n",
                                      "\r\nBAD.SLD\r\nslide\r\nslide bad.sld is damaged\r\n",
                                      "\r\nFOUR.DWG\r\nR14 8x6\r\n", "file plans cannot be found 5\r\n",
                                      "\r\nOTHER.SLB\r\nfile other.slb is a slide library\r\n"}));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Names(memory), NamesOf(inputs));
  EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::CommitReplacement), 0);
  EXPECT_EQ(memory.OpenHandles(), 0u);
}

// The library named is judged before any other argument is looked at, in this order: not a plain file, cannot be
// read, may not be written (where the run writes it), not a library by its first 28 bytes, damaged. Each ends the
// run with its message and status 5 and leaves the library as it was.
TEST(LibraryJudgement, RefusesALibraryBeforeAnyName) {
  const Bytes slide = fixtures::kBlankSlide;
  const Bytes id = Text("AutoCAD Slide Library 1.0\r\n\x1A");
  const Bytes header = Join({id, {0, 0, 0, 0}});
  const auto entry = [](const std::string& name, std::uint32_t offset) {
    Bytes bytes = Text(name);
    bytes.resize(32, 0);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(offset >> shift));
    return bytes;
  };
  const Bytes terminator(36, 0);
  const std::string notALibrary = "file icons.slb is not a slide library\r\n";
  const std::string unreadable = "slide library icons.slb cannot be read\r\n";
  const std::string damaged = "slide library icons.slb is damaged\r\n";
  const std::string mayNotWrite = "Runtime error 005 at 000E:0001.\r\n";
  const Bytes good = BuildLibrary({{"HOUSE", slide}});
  enum class State { Plain, Folder, Unreadable, Foreign, ForeignUnreadable };
  struct Case {
    const char* Name;
    Bytes Library;
    State Kind;
    std::string Writing;  // what --library and --remove print
    std::string Listing;  // what --list prints
  };
  const Case cases[] = {
      {"an entry runs past the end", Join({header, Bytes(20, 'A')}), State::Plain, damaged, damaged},
      {"the terminator cut short", Join({header, Bytes(35, 0)}), State::Plain, damaged, damaged},
      {"the header alone", header, State::Plain, damaged, damaged},
      {"a name without NUL", Join({header, entry(std::string(32, 'N'), 104), terminator, slide}), State::Plain, damaged,
       damaged},
      {"equal offsets", Join({header, entry("A", 140), entry("B", 140), terminator, slide}), State::Plain, damaged,
       damaged},
      {"decreasing offsets", Join({header, entry("A", 141), entry("B", 140), terminator, slide}), State::Plain, damaged,
       damaged},
      {"the first offset in the terminator", Join({header, entry("A", 103), terminator, slide}), State::Plain, damaged,
       damaged},
      {"an offset at the end of the file", Join({header, entry("A", 104), terminator}), State::Plain, damaged, damaged},
      {"the last offset past the end", Join({header, entry("A", 140), entry("B", 140 + 34), terminator, slide}),
       State::Plain, damaged, damaged},
      {"an empty file", {}, State::Plain, notALibrary, notALibrary},
      {"27 bytes of the id", Bytes(id.begin(), id.end() - 1), State::Plain, notALibrary, notALibrary},
      {"a slide", slide, State::Plain, notALibrary, notALibrary},
      {"a drawing", fixtures::ExampleHouse(false), State::Plain, notALibrary, notALibrary},
      {"a folder", {}, State::Folder, notALibrary, notALibrary},
      {"cannot be read", good, State::Unreadable, unreadable, unreadable},
      {"cannot be read before may not be written", good, State::ForeignUnreadable, unreadable, unreadable},
      {"may not be written", good, State::Foreign, mayNotWrite, "HOUSE\t33\n"},
      {"may not be written before not a library", slide, State::Foreign, mayNotWrite, notALibrary},
      {"may not be written before damaged", header, State::Foreign, mayNotWrite, damaged},
  };
  const std::vector<std::vector<std::string>> runs = {
      {"--library", kLibrary, "house.dwg"}, {"--remove", kLibrary, "house"}, {"--list", kLibrary}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& arguments : runs) {
      SCOPED_TRACE(testing::Message() << c.Name << ": " << arguments[0]);
      MemoryPlatform memory;
      memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
      if (c.Kind == State::Folder) {
        memory.Directories.insert(kLibrary);
      } else {
        MemoryPlatform::File& library = memory.AddFile(kLibrary, c.Library);
        library.Readable = c.Kind != State::Unreadable && c.Kind != State::ForeignUnreadable;
        if (c.Kind == State::Foreign || c.Kind == State::ForeignUnreadable) {
          library.Writable = false;
          library.Foreign = true;
        }
      }
      const bool listing = arguments[0] == "--list";
      const std::string& expected = listing ? c.Listing : c.Writing;
      const bool listed = listing && c.Kind == State::Foreign && c.Library == good;
      EXPECT_EQ(RunConverter(memory, arguments), listed ? 0 : 5);
      EXPECT_EQ(memory.Console, expected);
      const std::vector<std::string> names = c.Kind == State::Folder ? std::vector<std::string>{"house.dwg"}
                                                                     : std::vector<std::string>{"house.dwg", kLibrary};
      EXPECT_EQ(Names(memory), names);
      if (c.Kind != State::Folder) {
        EXPECT_EQ(memory.Files[kLibrary].Bytes, c.Library);
        EXPECT_EQ(memory.Files[kLibrary].Writable, c.Kind != State::Foreign && c.Kind != State::ForeignUnreadable);
      }
      EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::CreateReplacement), 0);
      EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::ReadFileStart), 0)
          << "a name was looked at";
    }
  }
}

// A library that does not exist is a new one for --library, which fails before any name when its folder does not
// exist (the temporary file cannot be made there); --list and --remove cannot work on it. Without names, --library and
// --remove say "parameter missing" before the library is looked at.
TEST(LibraryJudgement, MissingLibraryAndNoNames) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Console;
    int Status;
  };
  const Case cases[] = {
      {{"--library", "nowhere/icons.slb", "house.dwg"}, "Runtime error 003 at 000E:0001.\r\n", 3},
      {{"--list", "icons.slb"}, "file icons.slb cannot be found 2\r\n", 2},
      {{"--list", "nowhere/icons.slb", "house"}, "file nowhere/icons.slb cannot be found 3\r\n", 3},
      {{"--remove", "icons.slb", "house"}, "file icons.slb cannot be found 2\r\n", 2},
      {{"--remove", "nowhere/icons.slb", "house"}, "file nowhere/icons.slb cannot be found 3\r\n", 3},
      {{"--library", "icons.slb"}, "parameter missing\r\n", 0},
      {{"--remove", "icons.slb"}, "parameter missing\r\n", 0},
      {{"--library", "damaged.slb"}, "parameter missing\r\n", 0},
      {{"--remove", "folder"}, "parameter missing\r\n", 0},
      {{"--remove", "foreign.slb"}, "parameter missing\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    MemoryPlatform memory;
    memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
    memory.AddFile("damaged.slb", Text("AutoCAD Slide Library 1.0\r\n\x1A"));
    MemoryPlatform::File& foreign = memory.AddFile("foreign.slb", BuildLibrary({}));
    foreign.Writable = false;
    foreign.Foreign = true;
    memory.Directories.insert("folder");
    EXPECT_EQ(RunConverter(memory, c.Arguments), c.Status);
    EXPECT_EQ(memory.Console, c.Console);
    EXPECT_EQ(Names(memory), (std::vector<std::string>{"damaged.slb", "foreign.slb", "house.dwg"}));
    EXPECT_EQ(memory.OpenHandles(), 0u);
    if (c.Status == 0) {
      EXPECT_EQ(memory.CallLog, std::vector<Call>{Call::WriteConsole}) << "the library was looked at";
    }
    EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::OpenRead), 0) << "a name was read";
    EXPECT_TRUE(memory.Locked().empty());
  }
}

// --list: one line per entry in directory order, the name as it stands, a TAB and the slide's size; any names
// given are ignored.
TEST(LibraryListing, ListsEveryEntry) {
  const Bytes house = HouseSlide();
  Bytes gap = BuildLibrary({{"A", Text("aa")}, {"B", Text("b")}});
  gap[32 + 32] += 1;  // the first slide one byte later, and one byte shorter
  const std::pair<Bytes, std::string> cases[] = {
      {BuildLibrary({}), ""},
      {BuildLibrary({{"HOUSE", house}}), "HOUSE\t" + std::to_string(house.size()) + "\n"},
      {BuildLibrary({{"B", Text("b")}, {"a b", Text("12345")}, {"B", Text("x")}, {std::string(31, 'N'), Text("7")}}),
       "B\t1\na b\t5\nB\t1\n" + std::string(31, 'N') + "\t1\n"},
      {gap, "A\t1\nB\t1\n"},
  };
  for (const auto& [library, listing] : cases) {
    SCOPED_TRACE(listing);
    MemoryPlatform memory;
    memory.AddFile(kLibrary, library);
    EXPECT_EQ(RunConverter(memory, {"--list", kLibrary, "ignored", "house"}), 0);
    EXPECT_EQ(memory.Console, listing);
    memory.Console.clear();
    EXPECT_EQ(RunConverter(memory, {"ignored", "--list=icons.slb"}), 0);
    EXPECT_EQ(memory.Console, listing);
    EXPECT_EQ(memory.Files[kLibrary].Bytes, library);
    EXPECT_EQ(memory.Files.size(), 1u);
  }
}

// --remove: each name looked up without the case of a to z and removed where the library holds it, the first
// entry of that name still in (so a name given again takes the next); a name it does not hold is said so, upper-cased,
// status 5. The library is rewritten once something was removed,
// down to the header and the terminator when nothing is left.
TEST(LibraryRemoval, RemovesTheNamesGiven) {
  const Members before = {{"A", Text("aaa")},
                          {"house", Text("house")},
                          {"B", Text("b")},
                          {"HOUSE", Text("second")},
                          {"\xC3\xA9T", Text("e")}};
  struct Case {
    std::vector<std::string> Names;
    std::string Console;
    int Status;
    std::optional<Members> After;  // none: left as it was
  };
  const Case cases[] = {
      {{"house"},
       "\r\nlibrary icons.slb: 4 slides\r\n",
       0,
       Members{{"A", Text("aaa")}, {"B", Text("b")}, {"HOUSE", Text("second")}, {"\xC3\xA9T", Text("e")}}},
      {{"house", "House"},
       "\r\nlibrary icons.slb: 3 slides\r\n",
       0,
       Members{{"A", Text("aaa")}, {"B", Text("b")}, {"\xC3\xA9T", Text("e")}}},
      {{"\xC3\xA9t", "b", "nothere", "a"},
       "slide NOTHERE is not in library icons.slb\r\n\r\nlibrary icons.slb: 2 slides\r\n",
       5,
       Members{{"house", Text("house")}, {"HOUSE", Text("second")}}},
      {{"A", "HOUSE", "b", "house", "\xC3\xA9t", "a"},
       "slide A is not in library icons.slb\r\n\r\nlibrary icons.slb: 0 slides\r\n",
       5,
       Members{}},
      {{"a", "house", "b", "house"}, "\r\nlibrary icons.slb: 1 slide\r\n", 0, Members{{"\xC3\xA9T", Text("e")}}},
      {{"nothere", "\xC3\x89T", "a.sld"},
       "slide NOTHERE is not in library icons.slb\r\nslide \xC3\x89T is not in library icons.slb\r\n"
       "slide A.SLD is not in library icons.slb\r\n",
       5,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Names));
    MemoryPlatform memory;
    const Bytes library = BuildLibrary(before);
    memory.AddFile(kLibrary, library);
    std::vector<std::string> arguments = {"--remove", kLibrary};
    arguments.insert(arguments.end(), c.Names.begin(), c.Names.end());
    EXPECT_EQ(RunConverter(memory, arguments), c.Status);
    EXPECT_EQ(memory.Console, c.Console);
    EXPECT_EQ(memory.Files.size(), 1u);
    EXPECT_EQ(memory.Files[kLibrary].Bytes, c.After ? BuildLibrary(*c.After) : library);
    if (!c.After) {
      EXPECT_EQ(std::count(memory.CallLog.begin(), memory.CallLog.end(), Call::CommitReplacement), 0);
    }
    // Locked before the library is judged, the temporary file made before any name is looked up.
    ASSERT_GE(memory.CallLog.size(), 2u);
    EXPECT_EQ(memory.CallLog[0], Call::LockExclusive);
    EXPECT_EQ(memory.CallLog[1], Call::ProbeFile);
    const auto created = std::find(memory.CallLog.begin(), memory.CallLog.end(), Call::CreateReplacement);
    EXPECT_EQ(std::count(memory.CallLog.begin(), created, Call::ProbeFile), 1);
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
  EXPECT_EQ(BuildLibrary({}).size(), 68u);  // the header and the terminator
}

// The library of drawings made by the converter, and entries made elsewhere: two of one name in two cases, one whose
// name holds a '/'.
const Members& ExtractionMembers() {
  static const Members members = [] {
    MemoryPlatform memory;
    memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
    memory.AddFile("small.dwg", SmallDrawing());
    EXPECT_EQ(RunConverter(memory, {"--library", kLibrary, "house.dwg", "small.dwg"}), 0);
    std::string why;
    Members made = fixtures::ReadLibrary(memory.Files[kLibrary].Bytes, &why).value();
    made.push_back({"door", Text("first door")});
    made.push_back({"Door", Text("second door")});
    made.push_back({"A/B", Text("a slash")});
    return made;
  }();
  return members;
}

// --extract: each name upper-cased and looked up as library names compare, the first entry of the name written to
// NAME.sld (NAME as the library holds it), byte for byte the lone run's slide for a slide the converter made; or,
// without names, every entry in directory order. Each name's text goes out in a write of its own; a name not held,
// one whose entry was taken already and one that would leave the current folder stand alone, status 5.
TEST(LibraryExtraction, WritesTheSlidesNamed) {
  const Files all = {{"HOUSE.sld", HouseSlide()},
                     {"SMALL.sld", LoneSlide("small.dwg", SmallDrawing())},
                     {"door.sld", Text("first door")}};
  struct Case {
    const char* Name;
    Members Library;
    std::vector<std::string> Names;
    std::vector<std::string> Writes;
    int Status;
    std::vector<std::string> Written;  // of all
  };
  const Members& members = ExtractionMembers();
  const Case cases[] = {
      {"one name", members, {"house"}, {"\r\nHOUSE.sld\r\n"}, 0, {"HOUSE.sld"}},
      {"every slide",
       members,
       {},
       {"\r\nHOUSE.sld\r\n", "\r\nSMALL.sld\r\n", "\r\ndoor.sld\r\n", "slide Door is given twice\r\n",
        "name A/B does not fit a file name\r\n"},
       5,
       {"HOUSE.sld", "SMALL.sld", "door.sld"}},
      {"a name not there",
       members,
       {"nothere", "small"},
       {"slide NOTHERE is not in library icons.slb\r\n", "\r\nSMALL.sld\r\n"},
       5,
       {"SMALL.sld"}},
      {"given twice in any case",
       members,
       {"small", "SMALL", "Small"},
       {"\r\nSMALL.sld\r\n", "slide SMALL is given twice\r\n", "slide SMALL is given twice\r\n"},
       5,
       {"SMALL.sld"}},
      {"the first entry of a name",
       members,
       {"Door", "door"},
       {"\r\ndoor.sld\r\n", "slide DOOR is given twice\r\n"},
       5,
       {"door.sld"}},
      {"a name that leads out of the folder",
       members,
       {"a/b", "A/B", "house"},
       {"name A/B does not fit a file name\r\n", "slide A/B is given twice\r\n", "\r\nHOUSE.sld\r\n"},
       5,
       {"HOUSE.sld"}},
      {"an empty library", {}, {}, {}, 0, {}},
      {"a name in an empty library",
       {},
       {"house", "--"},
       {"slide HOUSE is not in library icons.slb\r\n", "slide -- is not in library icons.slb\r\n"},
       5,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    const Bytes library = BuildLibrary(c.Library);
    memory.AddFile(kLibrary, library);
    memory.Now.Minute = 41;
    std::vector<std::string> arguments = {"--extract", kLibrary, "--"};
    arguments.insert(arguments.end(), c.Names.begin(), c.Names.end());
    int status = -1;
    EXPECT_EQ(ConsoleWrites(memory, arguments, &status), c.Writes);
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(memory.Files[kLibrary].Bytes, library);
    std::vector<std::string> expected = c.Written;
    expected.push_back(kLibrary);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(memory), expected);
    for (const std::string& name : c.Written) {
      EXPECT_EQ(memory.Files[name].Bytes, all.at(name)) << name;
      EXPECT_EQ(memory.Files[name].Time.Minute, 41) << name << ": the run's time, not a release stamp";
    }
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
}

// What stands at NAME.sld is judged as a lone run judges what stands at its slide's name, in the same order: the
// library itself, a file that cannot be read, a drawing; an older slide is made writable and replaced; a folder
// and a file the user may not write are refused at the slide's creation. The next name goes on.
TEST(LibraryExtraction, WhatStandsAtTheSlidesName) {
  constexpr char kRefusedCreation[] = "Runtime error 005 at 0011:0001.\r\n";
  struct Case {
    const char* Name;
    std::function<void(MemoryPlatform&)> Prepare;
    std::string Text;  // after the head
    int Status;
    bool Replaced;
  };
  const Bytes older = Text("older");
  const Case cases[] = {
      {"an older slide", [&](MemoryPlatform& m) { m.AddFile("HOUSE.sld", older); }, "", 0, true},
      {"a read-only older slide", [&](MemoryPlatform& m) { m.AddFile("HOUSE.sld", older).Writable = false; }, "", 0,
       true},
      {"the library by another name",
       [&](MemoryPlatform& m) { m.AddFile("HOUSE.sld", older).Inode = m.Files[kLibrary].Inode; },
       "slide HOUSE.sld is the library itself\r\n", 5, false},
      {"a file that cannot be read", [&](MemoryPlatform& m) { m.AddFile("HOUSE.sld", older).Readable = false; },
       "slide HOUSE.sld cannot be read\r\n", 5, false},
      {"a drawing", [&](MemoryPlatform& m) { m.AddFile("HOUSE.sld", fixtures::ExampleHouse(false)); },
       "slide HOUSE.sld is a drawing\r\n", 5, false},
      {"another user's read-only file",
       [&](MemoryPlatform& m) {
         MemoryPlatform::File& file = m.AddFile("HOUSE.sld", older);
         file.Writable = false;
         file.Foreign = true;
       },
       kRefusedCreation, 5, false},
      {"a folder", [&](MemoryPlatform& m) { m.Directories.insert("HOUSE.sld"); }, kRefusedCreation, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    memory.AddFile(kLibrary, BuildLibrary(ExtractionMembers()));
    c.Prepare(memory);
    const Bytes before = memory.Files.count("HOUSE.sld") != 0 ? memory.Files["HOUSE.sld"].Bytes : Bytes();
    int status = -1;
    EXPECT_EQ(ConsoleWrites(memory, {"--extract", kLibrary, "house", "small"}, &status),
              (std::vector<std::string>{"\r\nHOUSE.sld\r\n" + c.Text, "\r\nSMALL.sld\r\n"}));
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(memory.Files["SMALL.sld"].Bytes, LoneSlide("small.dwg", SmallDrawing()));
    if (c.Replaced) {
      EXPECT_EQ(memory.Files["HOUSE.sld"].Bytes, HouseSlide());
    } else if (memory.Files.count("HOUSE.sld") != 0) {
      EXPECT_EQ(memory.Files["HOUSE.sld"].Bytes, before);
    }
    EXPECT_EQ(memory.Files.size(), 2u + (memory.Directories.count("HOUSE.sld") == 0));
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
}

// The library is judged as for --list: a missing one, one that is none, a damaged one end the run before any name.
TEST(LibraryExtraction, LibraryJudgedAsForTheListing) {
  Bytes damaged = BuildLibrary({{"A", Text("a")}});
  damaged[32 + 32] = 0;  // the slide's offset before the end of the directory
  const std::tuple<std::optional<Bytes>, std::string, int> cases[] = {
      {std::nullopt, "file icons.slb cannot be found 2\r\n", 2},
      {Text("not a library"), "file icons.slb is not a slide library\r\n", 5},
      {damaged, "slide library icons.slb is damaged\r\n", 5},
  };
  for (const auto& [library, console, status] : cases) {
    SCOPED_TRACE(console);
    MemoryPlatform memory;
    if (library) memory.AddFile(kLibrary, *library);
    EXPECT_EQ(RunConverter(memory, {"--extract", kLibrary, "a"}), status);
    EXPECT_EQ(memory.Console, console);
    EXPECT_EQ(memory.Files.size(), library ? 1u : 0u);
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
}

}  // namespace
}  // namespace dwg2sld
