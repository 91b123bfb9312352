// The batch and library modes run by the built program: the files as the file system sees them, read back by sldtoppm.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/library_check.h"
#include "tests/support/memory_runs.h"
#include "tests/support/process_harness.h"
#include "tests/support/sample_drawings.h"

namespace dwg2sld {
namespace {

namespace fs = std::filesystem;
using fixtures::BuildLibrary;
using fixtures::Bytes;
using fixtures::FourBitDrawing;
using fixtures::HouseSlide;
using fixtures::kNobody;
using fixtures::LoneSlide;
using fixtures::RunOptions;
using fixtures::RunResult;
using fixtures::SetTimes;
using fixtures::SmallDrawing;
using fixtures::StatOf;
using fixtures::Utc;

constexpr char kHouseTranscript[] = "\r\nHOUSE.DWG\r\nR14 40x30\r\n";
constexpr char kMayNotWrite[] = "Runtime error 005 at 000E:0001.\r\n";

// Lines on a larger picture, a slide of a few blocks.
Bytes LinesDrawing() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 64;
  bitmap.Height = 48;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 160, 0}};
  std::vector<Bytes> rows(48, Bytes(64, 0));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y][y] = 1;
    rows[y][63 - y] = 2;
    if (y % 8 == 0) rows[y].assign(64, 3);
  }
  bitmap.Pixels = fixtures::UncompressedPixels(rows);
  return fixtures::DrawingWithBitmap(bitmap, "AC1015");
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) { return StatOf(path).st_mode & 07777; }

bool CanDropPrivileges() { return fixtures::CanDropPrivileges(DWG2SLD_PROGRAM); }

class ModesRunTest : public fixtures::FolderTest {
 protected:
  RunResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const {
    return fixtures::RunProgram(DWG2SLD_PROGRAM, folder_, arguments, options);
  }
};

// An R14 drawing without a preview: the blank slide, and a release label without a line end.
Bytes NoPreviewDrawing() {
  fixtures::DrawingSpec layout;
  layout.Entries = {fixtures::DirectoryEntry{1, 64, 8}};
  return fixtures::BuildDrawing(layout);
}

// Run from a user's terminal (standard output and standard error the same one), a run of several drawings shows
// its progress line while it works and clears it before every console write: the screen holds the transcript
// alone, its empty lines empty, and a line that a drawing left open is ended before the next text.
TEST_F(ModesRunTest, OnATerminalTheScreenHoldsTheTranscriptAlone) {
  Write("a.dwg", fixtures::ExampleHouse(false));
  Write("none.dwg", NoPreviewDrawing());
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    bool Progress;
    std::vector<std::string> Screen;
  };
  const Case cases[] = {
      {{"--batch", "a.dwg", "none.dwg", "a.dwg", "missing.dwg"},
       5,
       true,
       {"", "A.DWG", "R14 40x30", "", "NONE.DWG", "R14", "", "A.DWG", "slide A.sld is given twice",
        "file missing.dwg cannot be found 2", ""}},
      {{"--library", "icons.slb", "a.dwg", "none.dwg"},
       0,
       true,
       {"", "A.DWG", "R14 40x30", "", "NONE.DWG", "R14", "", "library icons.slb: 2 slides", ""}},
      {{"--batch", "none.dwg"}, 0, false, {"", "NONE.DWG", "R14"}},  // the last text of a batch stays open
      {{"none.dwg"}, 0, false, {"", "NONE.DWG", "R14"}},             // and so does a lone run's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    const RunResult run = fixtures::RunOnTerminal(DWG2SLD_PROGRAM, folder_, c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Out.find("\rdwg2sld: 1 of ") != std::string::npos, c.Progress) << "the progress line shown";
    EXPECT_EQ(fixtures::TerminalScreen(run.Out), c.Screen) << testing::PrintToString(run.Out);
  }
}

// A batch derives each drawing's slide name byte for byte: "./a.dwg" and "a.dwg" are two names, converted both;
// the spellings of one name are one, converted once. A drawing that fails leaves no temporary file behind, and the
// next one is converted.
TEST_F(ModesRunTest, BatchNamesAndFailures) {
  Write("a.dwg", fixtures::ExampleHouse(false));
  Write("Door.dwg", SmallDrawing());
  Write("door.dwg", fixtures::ExampleHouse(false));
  Write("DOOR.DWG", fixtures::ExampleHouse(false));
  Write("four.dwg", FourBitDrawing());
  RunResult run = Run({"--batch", "./a.dwg", "a.dwg", "Door.dwg", "door.dwg", "DOOR.DWG", "four.dwg", "house.dwg"});
  EXPECT_EQ(run.Out,
            "\r\n./A.DWG\r\nR14 40x30\r\n\r\nA.DWG\r\nR14 40x30\r\n\r\nDOOR.DWG\r\nR14 8x6\r\n"
            "\r\nDOOR.DWG\r\nslide DOOR.sld is given twice\r\n\r\nDOOR.DWG\r\nslide DOOR.sld is given twice\r\n"
            "\r\nFOUR.DWG\r\nR14 8x6\r\nRuntime error 002 at 000B:0001.\r\nfile house.dwg cannot be found 2\r\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(Read("A.sld"), HouseSlide());
  EXPECT_EQ(Read("DOOR.sld"), LoneSlide(SmallDrawing()));
  EXPECT_EQ(Listing(), Sorted({"A.sld", "DOOR.DWG", "DOOR.sld", "Door.dwg", "a.dwg", "door.dwg", "four.dwg"}));
}

// Every library the program makes, updates or prunes is read by sldtoppm: it lists every name, and draws each
// slide as it draws the lone slide of its drawing.
TEST_F(ModesRunTest, SldtoppmReadsEveryLibraryMade) {
  if (!fixtures::HaveSldtoppm()) GTEST_SKIP() << "sldtoppm (netpbm) is not installed: libraries are not read back";
  const std::string longest(31, 'L');
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("lines.dwg", LinesDrawing());
  Write("door.sld", LoneSlide(SmallDrawing()));
  Write("other/house.dwg", SmallDrawing());
  Write(std::string(31, 'l') + ".dwg", fixtures::ExampleHouse(true));
  const Bytes house = HouseSlide();
  const Bytes small = LoneSlide(SmallDrawing());
  const Bytes lines = LoneSlide(LinesDrawing());
  struct Step {
    std::vector<std::string> Arguments;
    std::string Closing;
    std::vector<fixtures::LibraryMember> Members;
  };
  const Step steps[] = {
      {{"--library", "icons.slb", "house.dwg", "lines.dwg", "door.sld"},
       "\r\nlibrary icons.slb: 3 slides\r\n",
       {{"HOUSE", house}, {"LINES", lines}, {"DOOR", small}}},
      {{"--library", "icons.slb", "other/house.dwg", std::string(31, 'l') + ".dwg"},
       "\r\nlibrary icons.slb: 4 slides\r\n",
       {{"HOUSE", small}, {"LINES", lines}, {"DOOR", small}, {longest, house}}},
      {{"--remove", "icons.slb", "lines"},
       "\r\nlibrary icons.slb: 3 slides\r\n",
       {{"HOUSE", small}, {"DOOR", small}, {longest, house}}},
      {{"--remove", "icons.slb", "door", longest, "house"}, "\r\nlibrary icons.slb: 0 slides\r\n", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.Arguments));
    const RunResult run = Run(step.Arguments);
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.ends_with(step.Closing)) << run.Out;
    const Bytes library = Read("icons.slb");
    EXPECT_EQ(library, BuildLibrary(step.Members));
    EXPECT_TRUE(fixtures::SldtoppmReadsLibrary(library, step.Members));
  }
  EXPECT_EQ(Listing(), Sorted({"door.sld", "house.dwg", "icons.slb", "lines.dwg", "other/", "other/house.dwg",
                               std::string(31, 'l') + ".dwg"}));
}

// A link at the library's name is followed to read the library, and replaced by a new file of mode 0666 less the
// umask; the file it led to is left exactly as it was. A dangling link is a new library.
TEST_F(ModesRunTest, LinkAtTheLibraryIsReplacedNotItsTarget) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  const Bytes older = BuildLibrary({{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}});
  struct Case {
    std::vector<std::string> Arguments;
    mode_t Umask;
    std::vector<fixtures::LibraryMember> Members;
  };
  const Case cases[] = {
      {{"--library", "link.slb", "house.dwg"},
       022,
       {{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}, {"HOUSE", HouseSlide()}}},
      {{"--library", "link.slb", "house.dwg"},
       077,
       {{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}, {"HOUSE", HouseSlide()}}},
      {{"--remove", "link.slb", "door"}, 027, {{"OLD", HouseSlide()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.Arguments) << " umask " << std::oct << c.Umask);
    fs::remove(Path("link.slb"));
    Write("target.slb", older);
    ASSERT_EQ(chmod(Path("target.slb").c_str(), 0640), 0);
    SetTimes(Path("target.slb"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
    fs::create_symlink("target.slb", Path("link.slb"));
    const RunResult run = Run(c.Arguments, RunOptions{.Umask = c.Umask});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_TRUE(S_ISREG(StatOf(Path("link.slb")).st_mode));
    EXPECT_EQ(ModeOf(Path("link.slb")), 0666 & ~c.Umask);
    EXPECT_EQ(Read("link.slb"), BuildLibrary(c.Members));
    EXPECT_EQ(Read("target.slb"), older);
    EXPECT_EQ(ModeOf(Path("target.slb")), 0640u);
    EXPECT_EQ(StatOf(Path("target.slb")).st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
    EXPECT_EQ(Listing(), Sorted({"house.dwg", "link.slb", "target.slb"}));
  }

  fs::remove(Path("link.slb"));
  fs::create_symlink("missing.slb", Path("link.slb"));
  const RunResult run = Run({"--library", "link.slb", "house.dwg"});
  EXPECT_EQ(run.Out, std::string(kHouseTranscript) + "\r\nlibrary link.slb: 1 slide\r\n");
  EXPECT_EQ(run.Status, 0);
  EXPECT_TRUE(S_ISREG(StatOf(Path("link.slb")).st_mode));
  EXPECT_EQ(Read("link.slb"), BuildLibrary({{"HOUSE", HouseSlide()}}));
  EXPECT_EQ(Listing(), Sorted({"house.dwg", "link.slb", "target.slb"}));
}

// The library rewritten keeps the permission bits of the file it replaces whatever the umask (of special bits
// nothing), and as root its owner and group.
TEST_F(ModesRunTest, ReplacedLibraryKeepsItsModeAndOwner) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  struct Case {
    mode_t Before;
    mode_t Umask;
    mode_t After;
  };
  for (const Case& c : {Case{0640, 077, 0640}, Case{0600, 022, 0600}, Case{0664, 077, 0664}, Case{04755, 022, 0755}}) {
    for (const char* mode : {"--library", "--remove"}) {
      SCOPED_TRACE(testing::Message() << mode << " " << std::oct << c.Before << " umask " << c.Umask);
      Write("icons.slb", BuildLibrary({{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}}));
      ASSERT_EQ(chmod(Path("icons.slb").c_str(), c.Before), 0);
      const RunResult run = Run({mode, "icons.slb", mode == std::string("--library") ? "house.dwg" : "door"},
                                RunOptions{.Umask = c.Umask});
      EXPECT_EQ(run.Status, 0) << run.Out;
      EXPECT_EQ(ModeOf(Path("icons.slb")), c.After);
      EXPECT_EQ(Read("icons.slb"),
                mode == std::string("--remove")
                    ? BuildLibrary({{"OLD", HouseSlide()}})
                    : BuildLibrary({{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}, {"HOUSE", HouseSlide()}}));
      EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb"}));
    }
  }

  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  for (const char* mode : {"--library", "--remove"}) {
    SCOPED_TRACE(mode);
    Write("icons.slb", BuildLibrary({{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}}));
    ASSERT_EQ(chmod(Path("icons.slb").c_str(), 0640), 0);
    ASSERT_EQ(chown(Path("icons.slb").c_str(), kNobody, kNobody), 0);
    const RunResult run = Run({mode, "icons.slb", mode == std::string("--library") ? "house.dwg" : "door"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    const struct stat status = StatOf(Path("icons.slb"));
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNobody);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
  }
}

// Root may write a library of mode 0444: it is replaced and stays 0444, never given its owner's write permission.
TEST_F(ModesRunTest, RootReplacesAReadOnlyLibraryAndKeepsItReadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may write a file of mode 0444";
  Write("house.dwg", fixtures::ExampleHouse(false));
  for (const char* mode : {"--library", "--remove"}) {
    SCOPED_TRACE(mode);
    Write("icons.slb", BuildLibrary({{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}}));
    ASSERT_EQ(chmod(Path("icons.slb").c_str(), 0444), 0);
    const bool adding = mode == std::string("--library");
    const RunResult run = Run({mode, "icons.slb", adding ? "house.dwg" : "door"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(ModeOf(Path("icons.slb")), 0444u);
    EXPECT_EQ(Read("icons.slb"),
              adding ? BuildLibrary({{"OLD", HouseSlide()}, {"DOOR", HouseSlide()}, {"HOUSE", HouseSlide()}})
                     : BuildLibrary({{"OLD", HouseSlide()}}));
    EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb"}));
  }
}

// Anyone but root, the library's owner too, gets "Runtime error 005" at the library's creation for a library they
// may not write, before any name is looked at, and the library keeps its bytes, mode and time; --list still
// lists it. A library they cannot read, or whose folder they cannot search, is refused as such.
TEST_F(ModesRunTest, LibraryTheUserMayNotWriteOrRead) {
  if (!CanDropPrivileges())
    GTEST_SKIP() << "the permissions of another user need a run as nobody, and root cannot become nobody here";
  const bool root = geteuid() == 0;
  OpenToEveryone();
  Write("house.dwg", fixtures::ExampleHouse(false));
  const Bytes library = BuildLibrary({{"OLD", HouseSlide()}});
  const std::string listing = "OLD\t" + std::to_string(HouseSlide().size()) + "\n";
  const std::string unreadable = "slide library icons.slb cannot be read\r\n";
  struct Case {
    const char* Name;
    bool OwnedByRunner;  // nobody's, when the tests run as root
    mode_t Mode;
    bool Linked;  // named through a link
    std::string Writing;
    std::string Listing;
  };
  const Case cases[] = {
      {"its own, 0444", true, 0444, false, kMayNotWrite, listing},
      {"its own, 0444, through a link", true, 0444, true, kMayNotWrite, listing},
      {"another's, 0644", false, 0644, false, kMayNotWrite, listing},
      {"another's, 0600", false, 0600, false, unreadable, unreadable},
      {"its own, 0200", true, 0200, false, unreadable, unreadable},
  };
  for (const Case& c : cases) {
    if (!c.OwnedByRunner && !root) continue;  // another user's file needs root to make
    Write("target.slb", library);
    if (root) {
      ASSERT_EQ(chown(Path("target.slb").c_str(), c.OwnedByRunner ? kNobody : 0, c.OwnedByRunner ? kNobody : 0), 0);
    }
    ASSERT_EQ(chmod(Path("target.slb").c_str(), c.Mode), 0);
    SetTimes(Path("target.slb"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
    fs::remove(Path("icons.slb"));
    if (c.Linked) {
      fs::create_symlink("target.slb", Path("icons.slb"));
    } else {
      fs::rename(Path("target.slb"), Path("icons.slb"));
    }
    const std::string file = c.Linked ? "target.slb" : "icons.slb";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--library", "icons.slb", "house.dwg"}, {"--remove", "icons.slb", "old"}, {"--list", "icons.slb"}}) {
      SCOPED_TRACE(testing::Message() << c.Name << ": " << arguments[0]);
      const RunResult run = Run(arguments, RunOptions{.Unprivileged = true});
      const bool listed = arguments[0] == "--list";
      const std::string& expected = listed ? c.Listing : c.Writing;
      EXPECT_EQ(run.Out, expected);
      EXPECT_EQ(run.Status, expected == listing ? 0 : 5);
      EXPECT_EQ(ModeOf(Path(file)), c.Mode);
      EXPECT_EQ(StatOf(Path(file)).st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
      EXPECT_EQ(Listing(),
                c.Linked ? Sorted({"house.dwg", "icons.slb", "target.slb"}) : Sorted({"house.dwg", "icons.slb"}));
    }
    ASSERT_EQ(chmod(Path(file).c_str(), 0644), 0);
    EXPECT_EQ(Read(file), library);
    fs::remove(Path("target.slb"));
  }

  // A folder that cannot be searched hides what is in it.
  ASSERT_EQ(mkdir(Path("locked").c_str(), 0700), 0);
  fixtures::WriteBytes(Path("locked/icons.slb"), library);
  if (!root) {
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
  }
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--library", "locked/icons.slb", "house.dwg"}, {"--list", "locked/icons.slb"}}) {
    SCOPED_TRACE(arguments[0]);
    const RunResult run = Run(arguments, RunOptions{.Unprivileged = true});
    EXPECT_EQ(run.Out, "file locked/icons.slb cannot be found 5\r\n");
    EXPECT_EQ(run.Status, 5);
  }
  ASSERT_EQ(chmod(Path("locked").c_str(), 0700), 0);
  EXPECT_EQ(Read("locked/icons.slb"), library);
}

// What stands at the library's name and is no plain file, or cannot be reached, ends the run before any name,
// and nothing is made or changed.
TEST_F(ModesRunTest, LibraryThatIsNoPlainFileOrCannotBeReached) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("file", {'x'});
  ASSERT_EQ(mkdir(Path("plans").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("pipe.slb").c_str(), 0644), 0);
  fs::create_symlink("plans", Path("dirlink.slb"));
  fs::create_symlink("loop.slb", Path("loop.slb"));
  const std::vector<std::string> before = Listing();
  struct Case {
    std::string Library;
    std::string Console;
    int Status;
  };
  const Case cases[] = {
      {"plans", "file plans is not a slide library\r\n", 5},
      {"pipe.slb", "file pipe.slb is not a slide library\r\n", 5},  // the probe does not wait for a writer
      {"dirlink.slb", "file dirlink.slb is not a slide library\r\n", 5},
      {"loop.slb", "file loop.slb cannot be found 3\r\n", 3},
      {"file/icons.slb", "file file/icons.slb cannot be found 3\r\n", 3},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--library", c.Library, "house.dwg"}, {"--remove", c.Library, "house"}, {"--list", c.Library}}) {
      SCOPED_TRACE(testing::PrintToString(arguments));
      const RunResult run = Run(arguments);
      EXPECT_EQ(run.Out, c.Console);
      EXPECT_EQ(run.Status, c.Status);
      EXPECT_EQ(Listing(), before);
    }
  }
}

// An argument that is the library itself, by another name that leads to the same file, is refused.
TEST_F(ModesRunTest, LibraryItselfByAnotherName) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  const Bytes library = BuildLibrary({{"OLD", HouseSlide()}});
  Write("icons.slb", library);
  ASSERT_EQ(link(Path("icons.slb").c_str(), Path("hard.slb").c_str()), 0);
  fs::create_symlink("icons.slb", Path("soft.slb"));
  const RunResult run = Run({"--library", "icons.slb", "hard.slb", "soft.slb", "./icons.slb"});
  EXPECT_EQ(run.Out,
            "\r\nHARD.SLB\r\nfile hard.slb is the library itself\r\n\r\nSOFT.SLB\r\nfile soft.slb is the library "
            "itself\r\n\r\n./ICONS.SLB\r\nfile ./icons.slb is the library itself\r\n");
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(Read("icons.slb"), library);
  EXPECT_EQ(Listing(), Sorted({"hard.slb", "house.dwg", "icons.slb", "soft.slb"}));
}

// An argument is read through a link, as its drawing would be converted: a link to a slide file gives that slide,
// one to a library is refused as a library.
TEST_F(ModesRunTest, ArgumentsThroughLinks) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("HOUSE.sld", HouseSlide());
  Write("other.slb", BuildLibrary({{"OLD", HouseSlide()}}));
  fs::create_symlink("HOUSE.sld", Path("slide.sld"));
  fs::create_symlink("other.slb", Path("lib.slb"));
  fs::create_symlink("house.dwg", Path("plan.dwg"));
  const RunResult run = Run({"--library", "icons.slb", "slide.sld", "lib.slb", "plan.dwg"});
  EXPECT_EQ(run.Out,
            "\r\nSLIDE.SLD\r\nslide\r\n\r\nLIB.SLB\r\nfile lib.slb is a slide library\r\n\r\nPLAN.DWG\r\nR14 "
            "40x30\r\n\r\nlibrary icons.slb: 2 slides\r\n");
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(Read("icons.slb"), BuildLibrary({{"SLIDE", HouseSlide()}, {"PLAN", HouseSlide()}}));
}

// A library that cannot be written, for want of room or of its folder, is left as it was, and nothing else is
// left in the folder: no temporary file, no scratch file of the collected slides.
TEST_F(ModesRunTest, FailedWritingLeavesNothingBehind) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("lines.dwg", LinesDrawing());
  const Bytes older = BuildLibrary({{"BIG", Bytes(6000, 0x5A)}});
  Write("icons.slb", older);
  const RunResult full = Run({"--library", "icons.slb", "house.dwg", "lines.dwg"}, RunOptions{.FileSizeLimit = 4096});
  EXPECT_EQ(full.Out,
            std::string(kHouseTranscript) + "\r\nLINES.DWG\r\nR2000 64x48\r\nRuntime error 101 at 000E:0003.\r\n");
  EXPECT_EQ(full.Status, 101);
  EXPECT_EQ(Read("icons.slb"), older);
  EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb", "lines.dwg"}));

  // The temporary file is made before any name is looked at: a folder that is missing, or that the run may not
  // write, ends the run before anything is converted.
  const RunResult nowhere = Run({"--library", "nowhere/icons.slb", "house.dwg"});
  EXPECT_EQ(nowhere.Out, "Runtime error 003 at 000E:0001.\r\n");
  EXPECT_EQ(nowhere.Status, 3);
  EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb", "lines.dwg"}));
  const bool root = geteuid() == 0;
  if (!root || CanDropPrivileges()) {
    OpenToEveryone();
    ASSERT_EQ(mkdir(Path("shut").c_str(), 0755), 0);
    fixtures::WriteBytes(Path("shut/icons.slb"), older);
    ASSERT_EQ(chmod(Path("shut/icons.slb").c_str(), 0666), 0);
    ASSERT_EQ(chmod(Path("shut").c_str(), 0555), 0);  // nobody may write it, and root's run is nobody's
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--library", "shut/icons.slb", "house.dwg"},
                                               {"--library", "shut/new.slb", "house.dwg"},
                                               {"--remove", "shut/icons.slb", "big"}}) {
      SCOPED_TRACE(arguments[1] + " " + arguments[0]);
      const RunResult shut = Run(arguments, RunOptions{.Unprivileged = root});
      EXPECT_EQ(shut.Out, "Runtime error 005 at 000E:0001.\r\n");
      EXPECT_EQ(shut.Status, 5);
      EXPECT_EQ(Read("shut/icons.slb"), older);
      EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb", "lines.dwg", "shut/", "shut/icons.slb"}));
    }
    ASSERT_EQ(chmod(Path("shut").c_str(), 0755), 0);
    fs::remove_all(Path("shut"));
  }

  const RunResult done = Run({"--library", "new.slb", "house.dwg", "lines.dwg"});
  EXPECT_EQ(done.Status, 0);
  EXPECT_EQ(Read("new.slb"), BuildLibrary({{"HOUSE", HouseSlide()}, {"LINES", LoneSlide(LinesDrawing())}}));
  EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb", "lines.dwg", "new.slb"}));
}

// Runs side by side on one library lose nothing: each takes the library's lock before judging it and holds it
// until its own library is in place, so every run adds its slides to what the runs before it left. Eight runs at a
// time of one drawing each, and two runs of a hundred drawings at once, leave all 200 slides.
TEST_F(ModesRunTest, RunsSideBySideLoseNothing) {
  fs::create_directories(Path("d"));
  constexpr int kDrawings = 200;
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::set<std::string> all;
  for (int i = 1; i <= kDrawings; ++i) {
    const std::string number = std::to_string(i);
    std::string name = "d/h";
    name.append(number).append(".dwg");
    Write(name, SmallDrawing());
    (i <= kDrawings / 2 ? first : second).push_back(name);
    all.insert(std::string("H").append(number));
  }
  const Bytes slide = LoneSlide("x.dwg", SmallDrawing(), {"--all-releases"});
  const auto join = [](const std::vector<std::string>& names) {
    std::string line;
    for (const std::string& name : names) line += " " + name;
    return line;
  };
  const std::string program = std::string(DWG2SLD_PROGRAM) + " --all-releases --library ";
  const std::string runs[] = {
      "ls d/*.dwg | xargs -P8 -n1 " + program + "icons.slb",
      "(" + program + "pair.slb" + join(first) + " & " + program + "pair.slb" + join(second) + "; wait)",
  };
  for (const std::string& run : runs) {
    SCOPED_TRACE(run.substr(0, 40));
    const std::string library = run.find("pair.slb") != std::string::npos ? "pair.slb" : "icons.slb";
    for (int round = 0; round < 3; ++round) {
      fs::remove(Path(library));
      const std::string command = "cd '" + folder_.string() + "' && " + run + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
      std::string why;
      const auto members = fixtures::ReadLibrary(Read(library), &why);
      ASSERT_TRUE(members) << why;
      std::set<std::string> names;
      for (const fixtures::LibraryMember& member : *members) {
        names.insert(member.Name);
        EXPECT_EQ(member.Slide, slide) << member.Name;
      }
      EXPECT_EQ(members->size(), all.size());
      EXPECT_EQ(names, all);
      for (const std::string& name : Listing()) EXPECT_EQ(name.find(".dwg2sld-"), std::string::npos) << name;
    }
  }
}

// The program short of memory, by an address space limit: whatever allocation fails, a container's among them,
// the run ends with its report and the out-of-memory number, never by an abort, and leaves no temporary file;
// the library is as it was, or whole. A library of many entries makes the containers large.
TEST_F(ModesRunTest, ShortOfMemoryEndsWithTheReport) {
  constexpr rlim_t kStep = 512 * 1024;
  const auto runs = [&](rlim_t limit) {
    return Run({"--version"}, RunOptions{.AddressSpaceLimit = limit}).Status == 0;
  };
  if (!runs(64 * 1024 * 1024)) GTEST_SKIP() << "the program does not run in 64 MiB of address space (a sanitizer's)";
  rlim_t floor = kStep;
  while (!runs(floor)) floor += kStep;
  Write("house.dwg", fixtures::ExampleHouse(false));
  std::vector<fixtures::LibraryMember> members;
  for (int i = 0; i < 60000; ++i) members.push_back({std::string("S").append(std::to_string(i)), Bytes{1, 2, 3, 4}});
  const Bytes older = BuildLibrary(members);
  const std::string report = "Runtime error 203 at ";
  int containers = 0;
  int done = 0;
  for (rlim_t limit = floor; limit <= floor + 32 * 1024 * 1024 && done < 2; limit += kStep) {
    SCOPED_TRACE(testing::Message() << "limit " << limit / 1024 << " KiB");
    Write("icons.slb", older);
    const RunResult run = Run({"--library", "icons.slb", "house.dwg"}, RunOptions{.AddressSpaceLimit = limit});
    EXPECT_TRUE(run.Status == 0 || run.Status == 203) << run.Status << ": " << run.Out;
    EXPECT_EQ(Listing(), Sorted({"house.dwg", "icons.slb"}));
    if (run.Status == 0) {
      ++done;
      EXPECT_EQ(Read("icons.slb").size(), older.size() + 36 + HouseSlide().size());
      continue;
    }
    EXPECT_EQ(Read("icons.slb"), older);
    const std::size_t at = run.Out.rfind(report);
    ASSERT_NE(at, std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.size(), at + report.size() + 12) << run.Out;  // "OOOO:SSSS." CR LF: the last word
    if (run.Out.compare(at + report.size(), 9, "0001:00A0") == 0) ++containers;
  }
  EXPECT_GT(done, 0) << "no limit was large enough";
  EXPECT_GT(containers, 0) << "no container ran out of memory";
}

// A library may not grow past 2,147,483,647 bytes, the most its offsets can address: a slide that would make it
// larger is refused on a line of its own after its argument's text, status 5, and the run goes on; the library
// stays as it was when nothing else was taken. One that large is still listed, and a slide that replaces its
// largest entry counts instead of that entry's bytes.
TEST_F(ModesRunTest, LibraryBeyondItsSizeLimit) {
  constexpr std::uintmax_t kLargest = 2147483647;
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("big.sld", HouseSlide());
  Write("icons.slb", BuildLibrary({{"BIG", {0x5A}}}));
  const std::uintmax_t size = kLargest - HouseSlide().size() - 35;  // one byte too many with the house's entry
  std::error_code error;
  fs::resize_file(Path("icons.slb"), size, error);  // sparse where the file system allows
  if (error) GTEST_SKIP() << "a file of 2 GiB cannot be made here: " << error.message();
  const RunResult run = Run({"--library", "icons.slb", "house.dwg", "house.dwg"});
  EXPECT_EQ(run.Out, std::string(kHouseTranscript) + "slide HOUSE does not fit library icons.slb\r\n" +
                         "\r\nHOUSE.DWG\r\nslide HOUSE is given twice\r\n");
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(fs::file_size(Path("icons.slb")), size);
  EXPECT_EQ(Listing(), Sorted({"big.sld", "house.dwg", "icons.slb"}));
  const RunResult list = Run({"--list", "icons.slb"});
  EXPECT_EQ(list.Out, "BIG\t" + std::to_string(size - 104) + "\n");
  EXPECT_EQ(list.Status, 0);

  const RunResult replaced = Run({"--library", "icons.slb", "big.sld"});
  EXPECT_EQ(replaced.Out, "\r\nBIG.SLD\r\nslide\r\n\r\nlibrary icons.slb: 1 slide\r\n");
  EXPECT_EQ(replaced.Status, 0);
  EXPECT_EQ(Read("icons.slb"), BuildLibrary({{"BIG", HouseSlide()}}));
}

// --extract writes NAME.sld in the current folder as a lone run writes its slide, whatever stands there: a new file
// of 0666 less the umask, an older slide's permission bits kept (a read-only one of the user's own given its
// write permission first), a link replaced and never written through; the library itself, by any name, and a
// drawing are refused, a folder fails at the slide's creation. The bytes are the lone run's slide, the time the
// run's. The next name goes on in every case.
TEST_F(ModesRunTest, ExtractionOverWhatStandsAtTheName) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("small.dwg", SmallDrawing());
  ASSERT_EQ(Run({"--library", "icons.slb", "house.dwg", "small.dwg"}).Status, 0);
  const Bytes library = Read("icons.slb");
  ASSERT_EQ(Run({"house.dwg", "lone.sld"}).Status, 0);
  const Bytes lone = Read("lone.sld");
  fs::remove(Path("lone.sld"));
  const Bytes older = {'o', 'l', 'd'};
  enum class After { Slide, Link, Folder, Kept };
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
    std::string Text;  // after the slide's head
    After Then;
    mode_t Mode;  // of a slide written
  };
  const Case cases[] = {
      {"nothing", [] {}, "", After::Slide, 0644},
      {"an older slide", [&] { Write("HOUSE.sld", older), chmod(Path("HOUSE.sld").c_str(), 0640); }, "", After::Slide,
       0640},
      {"a read-only older slide", [&] { Write("HOUSE.sld", older), chmod(Path("HOUSE.sld").c_str(), 0444); }, "",
       After::Slide, 0644},
      {"a link to another file",
       [&] {
         Write("other.sld", older);
         fs::create_symlink("other.sld", Path("HOUSE.sld"));
       },
       "", After::Slide, 0644},
      {"a dangling link", [&] { fs::create_symlink("nothere.sld", Path("HOUSE.sld")); }, "", After::Slide, 0644},
      {"a link to the library", [&] { fs::create_symlink("icons.slb", Path("HOUSE.sld")); },
       "slide HOUSE.sld is the library itself\r\n", After::Link, 0},
      {"a hard link to the library", [&] { fs::create_hard_link(Path("icons.slb"), Path("HOUSE.sld")); },
       "slide HOUSE.sld is the library itself\r\n", After::Kept, 0},
      {"a drawing", [&] { Write("HOUSE.sld", fixtures::ExampleHouse(true)); }, "slide HOUSE.sld is a drawing\r\n",
       After::Kept, 0},
      {"a folder", [&] { fs::create_directory(Path("HOUSE.sld")); }, "Runtime error 005 at 0011:0001.\r\n",
       After::Folder, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Prepare();
    const std::vector<std::string> before = Listing();
    const Bytes kept = After::Kept == c.Then ? Read("HOUSE.sld") : Bytes();
    const RunResult run = Run({"--extract", "icons.slb", "house", "small"});
    EXPECT_EQ(run.Out, "\r\nHOUSE.sld\r\n" + c.Text + "\r\nSMALL.sld\r\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, c.Text.empty() ? 0 : 5);
    EXPECT_EQ(Read("SMALL.sld"), LoneSlide(SmallDrawing()));
    EXPECT_EQ(Read("icons.slb"), library);
    std::vector<std::string> after = before;
    after.push_back("SMALL.sld");
    if (c.Then == After::Slide) after.push_back("HOUSE.sld");
    std::sort(after.begin(), after.end());
    after.erase(std::unique(after.begin(), after.end()), after.end());
    EXPECT_EQ(Listing(), after);
    const fs::file_status status = fs::symlink_status(Path("HOUSE.sld"));
    switch (c.Then) {
      case After::Slide: {
        EXPECT_TRUE(fs::is_regular_file(status));
        EXPECT_EQ(Read("HOUSE.sld"), lone);
        EXPECT_EQ(ModeOf(Path("HOUSE.sld")), c.Mode);
        const std::time_t written = StatOf(Path("HOUSE.sld")).st_mtim.tv_sec;
        EXPECT_GE(written, run.Before.tv_sec) << "the run's time, not a release stamp";
        EXPECT_LE(written, run.After.tv_sec);
        break;
      }
      case After::Link:
        EXPECT_TRUE(fs::is_symlink(status));
        break;
      case After::Folder:
        EXPECT_TRUE(fs::is_directory(status));
        break;
      case After::Kept:
        EXPECT_EQ(Read("HOUSE.sld"), kept);
        break;
    }
    if (fs::exists(Path("other.sld"))) {
      EXPECT_EQ(Read("other.sld"), older) << "written through a link";
    }
    fs::remove_all(Path("HOUSE.sld"));
    fs::remove(Path("other.sld"));
    fs::remove(Path("SMALL.sld"));
  }
}

}  // namespace
}  // namespace dwg2sld
