// The driver's own rules in process: slide names, the failure report, errno mapping, a failing console.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "platform/posix_platform.h"
#include "tests/support/drawing_builder.h"

namespace dwg2sld {
namespace {

namespace fs = std::filesystem;

TEST(DeriveSlideName, LastComponentUpperCasedAndExtensionReplaced) {
  struct Case {
    const char* Drawing;
    const char* Slide;
  };
  const Case cases[] = {
      {"house.dwg", "HOUSE.sld"},
      {"HOUSE.DWG", "HOUSE.sld"},
      {"A.B.C", "A.B.sld"},
      {"HOUSE.", "HOUSE.sld"},
      {"house", "HOUSE.sld"},  // no dot: the extension is appended
      {"..\\HOUSE", "..sld"},  // a backslash is an ordinary character
      {"c:\\work\\house.dwg", "C:\\WORK\\HOUSE.sld"},
      {"plans/my.dir/house", "plans/my.dir/HOUSE.sld"},  // a dot in a folder is not the extension
      {"dir/sub/plan.v2.dwg", "dir/sub/PLAN.V2.sld"},
      {"Plans/House.dwg", "Plans/HOUSE.sld"},  // the folder keeps its case
      {"/abs/path/x.dwg", "/abs/path/X.sld"},
      {"dir/.hidden", "dir/.sld"},
      {"`az{.dwg", "`AZ{.sld"},                  // only a to z change: the bytes beside them do not
      {"\xE4\xF6\xFC.dwg", "\xE4\xF6\xFC.sld"},  // nor do bytes above 127
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveSlideName(c.Drawing), c.Slide) << c.Drawing;
  const std::string longName = std::string(300, 'x') + ".dwg";  // used whole, not cut at 255 bytes
  EXPECT_EQ(DeriveSlideName(longName), std::string(300, 'X') + ".sld");
}

TEST(RuntimeErrorReport, PrintsNumberAndLocationAndReturnsTheNumber) {
  struct Case {
    int Number;
    Location Where;
    const char* Text;
  };
  const Case cases[] = {
      {2, {Operation::StampRelease, 1}, "Runtime error 002 at 000B:0001.\r\n"},
      {32, {Operation::MainSequence, 0x81}, "Runtime error 032 at 0001:0081.\r\n"},
      {101, {Operation::WriteBlankSlide, 2}, "Runtime error 101 at 000A:0002.\r\n"},
      {203, {Operation::ConvertPreview, 0xC}, "Runtime error 203 at 0006:000C.\r\n"},
      {5, {static_cast<Operation>(0xABCD), 0xEF09}, "Runtime error 005 at ABCD:EF09.\r\n"},
  };
  for (const Case& c : cases) {
    MemoryPlatform memory;
    memory.Console = "R14 ";
    ConversionContext context(memory);
    EXPECT_EQ(RuntimeErrorReport(context, Error{c.Number, c.Where}), c.Number);
    EXPECT_EQ(memory.Console, std::string("R14 ") + c.Text);
  }
}

TEST(RuntimeErrorReport, ThrowsAwayTheSlideInProgress) {
  MemoryPlatform memory;
  memory.AddFile("HOUSE.sld", {'o', 'l', 'd'});
  ConversionContext context(memory);
  bool inPlace = true;
  ASSERT_EQ(memory.CreateReplacement("HOUSE.sld", SlideTarget::RegularFile, &context.Slide.File, &inPlace), 0);
  EXPECT_FALSE(inPlace);
  ASSERT_EQ(memory.Files.size(), 2u);  // the older slide and the temporary file
  EXPECT_EQ(RuntimeErrorReport(context, Error{101, {Operation::BeginSlide, 2}}), 101);
  ASSERT_EQ(memory.Files.size(), 1u);
  EXPECT_EQ(memory.Files["HOUSE.sld"].Bytes, (fixtures::Bytes{'o', 'l', 'd'}));
}

TEST(MapErrno, ErrorNumbers) {
  std::string pattern = (fs::temp_directory_path() / "dwg2sld-errno-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const fs::path file = folder / "file";
  ASSERT_GE(creat(file.c_str(), 0644), 0);
  struct Case {
    int Errno;
    std::string Name;
    int Number;
  };
  const Case cases[] = {
      {0, "x", 0},
      {ENOENT, "house.dwg", 2},  // the current folder exists
      {ENOENT, (folder / "house.dwg").string(), 2},
      {ENOENT, "/house.dwg", 2},
      {ENOENT, (folder / "missing" / "house.dwg").string(), 3},
      {ENOENT, (file / "house.dwg").string(), 3},  // the folder part is a file
      {ENOTDIR, "x", 3},
      {ENAMETOOLONG, "x", 3},
      {ELOOP, "x", 3},
      {EMFILE, "x", 4},
      {ENFILE, "x", 4},
      {EACCES, "x", 5},
      {EPERM, "x", 5},
      {EROFS, "x", 5},
      {EISDIR, "x", 5},
      {ETXTBSY, "x", 5},
      {ENOSPC, "x", 101},
      {EDQUOT, "x", 101},
      {EFBIG, "x", 101},
      {EINVAL, "x", EINVAL},  // any other errno is its own number
      {EPIPE, "x", EPIPE},
      {ENXIO, "x", ENXIO},
      {EOVERFLOW, "x", EOVERFLOW},
  };
  for (const Case& c : cases) EXPECT_EQ(MapErrno(c.Errno, c.Name), c.Number) << c.Errno << " " << c.Name;
  fs::remove_all(folder);
}

// Another run may put its own slide under the same name at any moment after this run's rename. The stamp is on
// this run's slide before the rename, so that slide is complete and stamped the moment it has its name, and
// nothing after the rename touches the name: the other run's slide keeps its own time.
TEST(ReleaseStamp, IsOnTheSlideBeforeItHasItsName) {
  const CalendarTime otherTime{2026, 12, 23, 14, 12, 22, 0};  // stamped by the other run, an R12 drawing
  const fixtures::Bytes otherSlide = {'o', 't', 'h', 'e', 'r'};
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older);
    MemoryPlatform memory;
    memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
    if (older) memory.AddFile("HOUSE.sld", {'o', 'l', 'd'});
    bool committed = false;
    bool replaced = false;
    fixtures::Bytes renamed;
    CalendarTime renamedTime;
    memory.BeforeCall = [&](MemoryPlatform::Call call) {
      if (committed && !replaced) {
        // The first call after the rename: what this run put there, then the other run's slide in its place.
        renamed = memory.Files["HOUSE.sld"].Bytes;
        renamedTime = memory.Files["HOUSE.sld"].Time;
        memory.AddFile("HOUSE.sld", otherSlide).Time = otherTime;
        replaced = true;
      }
      committed = committed || call == MemoryPlatform::Call::CommitReplacement;
    };
    ASSERT_EQ(RunConverter(memory, {"house.dwg"}), 0);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(renamed.empty());
    EXPECT_EQ(renamedTime.Minute, 14) << "the slide had its name before its stamp";
    EXPECT_EQ(renamedTime.Second, memory.Now.Second);
    EXPECT_EQ(memory.Files["HOUSE.sld"].Bytes, otherSlide);
    EXPECT_EQ(memory.Files["HOUSE.sld"].Time.Minute, otherTime.Minute) << "the other run's slide was stamped";
    const std::vector<MemoryPlatform::Call>& log = memory.CallLog;
    const auto commit = std::find(log.begin(), log.end(), MemoryPlatform::Call::CommitReplacement);
    ASSERT_NE(commit, log.end());
    EXPECT_NE(std::find(log.begin(), commit, MemoryPlatform::Call::SetFileTime), commit);
    // Only the drawing is closed, and the console text written.
    EXPECT_EQ(std::vector<MemoryPlatform::Call>(commit + 1, log.end()),
              (std::vector<MemoryPlatform::Call>{MemoryPlatform::Call::Close, MemoryPlatform::Call::WriteConsole}));
  }
}

// The console text of a run goes out in one write, after its files are done, so that runs side by side never mix
// their lines. When that write fails, the files stay as the run made them and the status is the write's number;
// the report follows on its own, at the place of the text's first line. A text that carries a runtime error report
// is written with it, and its status stays that error's.
TEST(ConsoleText, IsWrittenOnceAtTheEndOfTheRun) {
  constexpr int kBrokenPipe = EPIPE;
  fixtures::BitmapSpec fourBits;
  fourBits.Width = 4;
  fourBits.Height = 3;
  fourBits.BitCount = 4;
  fourBits.Palette = {{0, 0, 0}, {255, 0, 0}};
  fourBits.Pixels = fixtures::Bytes(12, 0x11);
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    fixtures::Bytes Drawing;
    std::string Console;
    int Status;
    const char* Location;  // of the report when the one write fails; none when the text carried a report
  };
  const Case cases[] = {
      {"conversion", {"house.dwg"}, fixtures::ExampleHouse(false), "\r\nHOUSE.DWG\r\nR14 40x30\r\n", 0, "0001:0006"},
      {"refusal",
       {"house.dwg", "house.dwg"},
       fixtures::ExampleHouse(false),
       "\r\nHOUSE.DWG\r\nslide house.dwg is the drawing itself\r\n",
       5,
       "0001:0006"},
      {"runtime error",
       {"house.dwg"},
       fixtures::DrawingWithBitmap(fourBits),
       "\r\nHOUSE.DWG\r\nR14 4x3\r\nRuntime error 002 at 000B:0001.\r\n",
       2,
       nullptr},
      {"parameter missing", {}, {}, "parameter missing\r\n", 0, "0001:0002"},
      {"not found", {"missing.dwg"}, {}, "file missing.dwg cannot be found 2\r\n", 0, "0001:0004"},
      {"help", {"--help"}, {}, "", 0, "0001:000A"},
      {"version", {"--version"}, {}, "dwg2sld " DWG2SLD_VERSION "\n", 0, "0001:000C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto prepare = [&](MemoryPlatform& memory) {
      if (!c.Drawing.empty()) memory.AddFile("house.dwg", c.Drawing);
    };
    MemoryPlatform clean;
    prepare(clean);
    EXPECT_EQ(RunConverter(clean, c.Arguments), c.Status);
    if (!c.Console.empty()) {
      EXPECT_EQ(clean.Console, c.Console);
    }
    EXPECT_EQ(std::count(clean.CallLog.begin(), clean.CallLog.end(), MemoryPlatform::Call::WriteConsole), 1);
    ASSERT_EQ(clean.CallLog.back(), MemoryPlatform::Call::WriteConsole) << "the files are done before the text";

    MemoryPlatform failing;
    prepare(failing);
    failing.FailCall = static_cast<long>(clean.CallLog.size());
    failing.FailError = kBrokenPipe;
    if (c.Location == nullptr) {
      EXPECT_EQ(RunConverter(failing, c.Arguments), c.Status);
      EXPECT_EQ(failing.Console, "");
    } else {
      EXPECT_EQ(RunConverter(failing, c.Arguments), kBrokenPipe);
      EXPECT_EQ(failing.Console, std::string("Runtime error 032 at ") + c.Location + ".\r\n");
    }
    ASSERT_EQ(failing.Files.size(), clean.Files.size());
    for (const auto& [name, file] : clean.Files) {
      EXPECT_EQ(failing.Files[name].Bytes, file.Bytes) << name;
      EXPECT_EQ(failing.Files[name].Time.Minute, file.Time.Minute) << name;
    }
  }
}

}  // namespace
}  // namespace dwg2sld
