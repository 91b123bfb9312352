// Whole runs of the built program in temporary folders: transcript, status, files left, slide bytes and time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/memory_runs.h"
#include "tests/support/process_harness.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::HouseSlide;
using fixtures::kNobody;
using fixtures::ReadBytes;
using fixtures::RunOptions;
using fixtures::RunResult;
using fixtures::SetTimes;
using fixtures::StatOf;
using fixtures::Stdout;
using fixtures::Utc;

const Bytes kBlankSlide = {0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20, 0x53, 0x6C, 0x69,
                           0x64, 0x65, 0x0D, 0x0A, 0x1A, 0x00, 0x56, 0x02, 0xFF, 0x00, 0xBC,
                           0x00, 0x0D, 0xAE, 0xCE, 0x00, 0x02, 0x00, 0x34, 0x12, 0x00, 0xFC};

Bytes WithVersion(Bytes drawing, const std::string& version) {
  std::copy(version.begin(), version.end(), drawing.begin());
  return drawing;
}

// A drawing whose preview directory is valid but lists nothing.
Bytes WithoutBitmap(const std::string& version) {
  fixtures::DrawingSpec drawing;
  drawing.Version = version;
  drawing.Entries.clear();
  return fixtures::BuildDrawing(drawing);
}

std::string Transcript(const std::string& name, const std::string& rest) { return "\r\n" + name + "\r\n" + rest; }

// The slide was written during the run and stamped: its local minute (local = UTC + offset seconds) is the
// release minute, date, hour and second are those of the writing, and the sub-second part is 0.
void ExpectStamped(const fs::path& slide, const RunResult& run, int minute, long offset = 0) {
  const struct stat status = StatOf(slide);
  EXPECT_EQ(status.st_mtim.tv_nsec, 0) << slide;
  // The file system's clock is coarse and may lag the one read before the run by a tick.
  for (std::time_t written = run.Before.tv_sec - 1; written <= run.After.tv_sec; ++written) {
    const std::time_t local = written + offset;
    std::tm fields{};
    gmtime_r(&local, &fields);
    fields.tm_min = minute;
    if (timegm(&fields) - offset == status.st_mtim.tv_sec) return;
  }
  std::tm got{};
  const std::time_t local = status.st_mtim.tv_sec + offset;
  gmtime_r(&local, &got);
  ADD_FAILURE() << slide << " has local time " << got.tm_hour << ":" << got.tm_min << ":" << got.tm_sec
                << ", not the time of the run with minute " << minute;
}

// The program's runs, each in a folder of its own.
class RunTest : public fixtures::FolderTest {
 protected:
  RunResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const {
    return fixtures::RunProgram(DWG2SLD_PROGRAM, folder_, arguments, options);
  }
};

bool CanDropPrivileges() { return fixtures::CanDropPrivileges(DWG2SLD_PROGRAM); }

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Runs that end with one of the two messages: nothing is written and the status is 0.
TEST_F(RunTest, MessagesLeaveTheFolderAsItWas) {
  ASSERT_EQ(mkdir(Path("plans").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("pipe.dwg").c_str(), 0644), 0);
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("sock.dwg").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(socketFd);
  fs::create_symlink("sock.dwg", Path("socklink.dwg"));
  fs::create_symlink("missing.dwg", Path("dangling.dwg"));
  fs::create_symlink("loop.dwg", Path("loop.dwg"));
  const std::vector<std::string> before = Listing();
  struct Case {
    std::vector<std::string> Arguments;
    std::string Out;
  };
  const Case cases[] = {
      {{}, "parameter missing\r\n"},
      {{"house.dwg"}, "file house.dwg cannot be found 2\r\n"},
      {{"house.dwg", "out.sld"}, "file house.dwg cannot be found 2\r\n"},
      {{"nowhere/house.dwg"}, "file nowhere/house.dwg cannot be found 3\r\n"},
      {{"plans"}, "file plans cannot be found 5\r\n"},
      {{"pipe.dwg"}, "file pipe.dwg cannot be found 5\r\n"},          // a FIFO: the probe must not wait for a writer
      {{"sock.dwg"}, "file sock.dwg cannot be found 5\r\n"},          // a socket, which cannot be opened at all
      {{"socklink.dwg"}, "file socklink.dwg cannot be found 5\r\n"},  // judged by what the link leads to
      {{"dangling.dwg"}, "file dangling.dwg cannot be found 2\r\n"},
      {{"loop.dwg"}, "file loop.dwg cannot be found 3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    const RunResult run = Run(c.Arguments);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(Listing(), before);
  }
}

TEST_F(RunTest, UnreadableDrawingIsNotFound) {
  if (!CanDropPrivileges()) GTEST_SKIP() << "running as root without a way to become nobody";
  Write("secret.dwg", fixtures::ExampleHouse(false));
  fs::permissions(Path("secret.dwg"), fs::perms::none);
  OpenToEveryone();
  const RunResult run = Run({"secret.dwg"}, RunOptions{.Unprivileged = true});
  EXPECT_EQ(run.Out, "file secret.dwg cannot be found 5\r\n");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{"secret.dwg"});
}

// The version string decides the label, the path (blank slide or conversion) and the stamped minute. Every
// drawing but the short ones carries the house preview, which only R13, R14 and 2000 may read.
TEST_F(RunTest, ReleaseDecidesLabelSlideAndMinute) {
  const Bytes house = fixtures::ExampleHouse(false);
  const std::string blank;
  struct Case {
    Bytes Drawing;
    std::string Label;
    bool Converted;
    int Minute;
  };
  const Case cases[] = {
      {WithVersion(house, "AC1006"), "R10 ", false, 10},
      {WithVersion(house, "AC1009"), "R12 ", false, 12},
      {WithVersion(house, "AC1012"), "R13 ", true, 13},
      {WithVersion(house, "AC1013"), "R14 ", true, 14},
      {WithVersion(house, "AC1014"), "R14 ", true, 14},
      {WithVersion(house, "AC1015"), "R2000 ", true, 15},
      {WithVersion(house, "AC1004"), blank, false, 0},  // older than the table
      {WithVersion(house, "AC1018"), blank, false, 0},  // newer than the table
      {WithVersion(house, "ac1014"), blank, false, 0},  // compared case-sensitively
      {WithVersion(house, " AC101"), blank, false, 0},  // shifted by one byte
      {WithVersion(house, std::string(6, '\0')), blank, false, 0},
      {Bytes{'A', 'C', '1', '0', '1', '5'}, blank, false, 0},  // exactly six bytes are not examined
      {Bytes{'A', 'C', '1', '0', '1', '5', 0}, "R2000 ", false, 15},
      {Bytes{}, blank, false, 0},
      {WithoutBitmap("AC1012"), "R13 ", false, 13},  // a directory that lists no bitmap: label only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Drawing.begin(), c.Drawing.begin() + std::min<std::size_t>(6, c.Drawing.size())));
    fs::remove(Path("PLAN.sld"));
    Write("plan.dwg", c.Drawing);
    const RunResult run = Run({"plan.dwg"});
    EXPECT_EQ(run.Out, Transcript("PLAN.DWG", c.Label + (c.Converted ? "40x30\r\n" : "")));
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(Listing(), Sorted({"plan.dwg", "PLAN.sld"}));
    EXPECT_EQ(Read("PLAN.sld"), c.Converted ? HouseSlide() : kBlankSlide);
    ExpectStamped(Path("PLAN.sld"), run, c.Minute);
    EXPECT_EQ(Read("plan.dwg"), c.Drawing);
  }
}

// The stamp works on local calendar fields: in a zone half an hour off UTC the local minute is the release's.
TEST_F(RunTest, StampUsesLocalMinute) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  const RunResult run = Run({"house.dwg"}, RunOptions{.Tz = "XST-5:30"});
  EXPECT_EQ(run.Status, 0);
  ExpectStamped(Path("HOUSE.sld"), run, 14, 5 * 3600 + 30 * 60);
}

// Names: the drawing is opened as typed, the transcript shows it upper-cased, and the slide goes to the
// derived name (only the last component upper-cased) or exactly to the second argument.
TEST_F(RunTest, SlideNames) {
  const std::string deep = std::string(200, 'a') + "/" + std::string(200, 'b');  // longer than 255 bytes in all
  struct Case {
    std::string Drawing;
    std::vector<std::string> More;
    std::string Shown;
    std::string Slide;
  };
  const Case cases[] = {
      {"house.dwg", {}, "HOUSE.DWG", "HOUSE.sld"},
      {"House.Dwg", {}, "HOUSE.DWG", "HOUSE.sld"},
      {"plans/my.dir/house", {}, "PLANS/MY.DIR/HOUSE", "plans/my.dir/HOUSE.sld"},
      {"dir/sub/plan.v2.dwg", {}, "DIR/SUB/PLAN.V2.DWG", "dir/sub/PLAN.V2.sld"},
      {"A.B.C", {}, "A.B.C", "A.B.sld"},
      {"house", {}, "HOUSE", "HOUSE.sld"},
      {"house.", {}, "HOUSE.", "HOUSE.sld"},
      {"..\\house", {}, "..\\HOUSE", "..sld"},
      {deep + "/house.dwg",
       {},
       std::string(200, 'A') + "/" + std::string(200, 'B') + "/HOUSE.DWG",
       deep + "/HOUSE.sld"},
      {"house.dwg", {"Out.Slide"}, "HOUSE.DWG", "Out.Slide"},
      {"house.dwg", {"plans/out"}, "HOUSE.DWG", "plans/out"},
      {"house.dwg", {"Out.Slide", "third.sld", "fourth"}, "HOUSE.DWG", "Out.Slide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drawing + " -> " + c.Slide);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::create_directories(Path("plans"));
    Write(c.Drawing, fixtures::ExampleHouse(false));
    const std::vector<std::string> before = Listing();
    std::vector<std::string> arguments = {c.Drawing};
    arguments.insert(arguments.end(), c.More.begin(), c.More.end());
    const RunResult run = Run(arguments);
    EXPECT_EQ(run.Out, Transcript(c.Shown, "R14 40x30\r\n"));
    EXPECT_EQ(run.Status, 0);
    std::vector<std::string> after = before;
    after.push_back(c.Slide);
    EXPECT_EQ(Listing(), Sorted(after));
    EXPECT_EQ(Read(c.Slide), HouseSlide());
    ExpectStamped(Path(c.Slide), run, 14);
  }
}

// An existing slide, longer than the new one, is replaced whole, and the new slide keeps the old one's permission
// bits as they stand after the output probe (a read-only slide has been given its owner's write permission),
// whatever the umask; of special bits nothing is kept. A new slide gets 0666 less the umask.
TEST_F(RunTest, ReplacedSlideKeepsItsPermissions) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  struct Case {
    int Before;  // -1: no older slide
    mode_t Umask;
    int After;
  };
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 077, 0640},  {0444, 022, 0644}, {0444, 077, 0644},
      {0757, 022, 0757}, {04755, 022, 0755}, {-1, 022, 0644},   {-1, 077, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.Before << " umask " << c.Umask);
    fs::remove(Path("HOUSE.sld"));
    if (c.Before >= 0) {
      Write("HOUSE.sld", Bytes(2000, 0x5A));
      ASSERT_EQ(chmod(Path("HOUSE.sld").c_str(), static_cast<mode_t>(c.Before)), 0);
    }
    const RunResult run = Run({"house.dwg"}, RunOptions{.Umask = c.Umask});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(Read("HOUSE.sld"), HouseSlide());
    EXPECT_EQ(StatOf(Path("HOUSE.sld")).st_mode & 07777, static_cast<mode_t>(c.After));
    EXPECT_EQ(Listing(), Sorted({"house.dwg", "HOUSE.sld"}));
  }
}

// The replaced slide's owner and group are kept where the system allows it: root gives the new slide away; anyone
// else keeps a slide of another owner as their own, with its permission bits (which they could not widen).
TEST_F(RunTest, ReplacedSlideKeepsItsOwnerWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("HOUSE.sld", Bytes{'o', 'l', 'd'});
  ASSERT_EQ(chmod(Path("HOUSE.sld").c_str(), 0640), 0);
  ASSERT_EQ(chown(Path("HOUSE.sld").c_str(), kNobody, kNobody), 0);
  RunResult run = Run({"house.dwg"});
  EXPECT_EQ(run.Status, 0);
  struct stat status = StatOf(Path("HOUSE.sld"));
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Read("HOUSE.sld"), HouseSlide());
}

// A symbolic link as slide name is replaced by the slide; the file it pointed to is left exactly as it was.
TEST_F(RunTest, SymlinkSlideIsReplacedNotItsTarget) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  Write("target.sld", Bytes{'o', 'l', 'd'});
  fs::permissions(Path("target.sld"), fs::perms::owner_read);
  SetTimes(Path("target.sld"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 123);
  fs::create_symlink("target.sld", Path("link.sld"));
  const struct stat target = StatOf(Path("target.sld"));
  const RunResult run = Run({"house.dwg", "link.sld"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_TRUE(S_ISREG(StatOf(Path("link.sld")).st_mode));
  EXPECT_EQ(StatOf(Path("link.sld")).st_mode & 07777, 0644u);  // a new file's mode, not the target's
  EXPECT_EQ(Read("link.sld"), HouseSlide());
  ExpectStamped(Path("link.sld"), run, 14);
  const struct stat after = StatOf(Path("target.sld"));
  EXPECT_EQ(Read("target.sld"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(after.st_mode, target.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, target.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, target.st_mtim.tv_nsec);
  EXPECT_EQ(Listing(), Sorted({"house.dwg", "link.sld", "target.sld"}));
}

// A device as slide name is written into: no temporary file beside it, no rename, no stamp. As root the run
// gets a null device of its own in the folder, so that a converter that renamed onto it could not replace the
// system's /dev/null; anyone else may use /dev/null itself, which they cannot replace.
TEST_F(RunTest, DeviceSlideIsWrittenInPlace) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  std::string device = "/dev/null";
  if (geteuid() == 0) {
    device = "null";
    if (mknod(Path(device).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device";
  }
  const fs::path path = device == "null" ? Path(device) : fs::path(device);
  const std::vector<std::string> before = Listing();
  const struct stat old = StatOf(path);
  const RunResult run = Run({"house.dwg", device});
  EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", "R14 40x30\r\n"));
  EXPECT_EQ(run.Status, 0);
  const struct stat after = StatOf(path);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, old.st_rdev);
  EXPECT_EQ(after.st_mode, old.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, old.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
  EXPECT_EQ(Listing(), before);
}

// The slide may never replace the drawing, whichever name leads to it.
TEST_F(RunTest, SlideThatIsTheDrawingIsRefused) {
  const Bytes house = fixtures::ExampleHouse(false);
  Write("house.dwg", house);
  SetTimes(Path("house.dwg"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
  ASSERT_EQ(link(Path("house.dwg").c_str(), Path("hard.dwg").c_str()), 0);
  fs::create_symlink("house.dwg", Path("soft.dwg"));
  const std::vector<std::string> before = Listing();
  for (const std::string& slide : std::vector<std::string>{"house.dwg", "./house.dwg", "hard.dwg", "soft.dwg"}) {
    SCOPED_TRACE(slide);
    const RunResult run = Run({"house.dwg", slide});
    EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", "slide " + slide + " is the drawing itself\r\n"));
    EXPECT_EQ(run.Status, 5);
    EXPECT_EQ(Read("house.dwg"), house);
    EXPECT_EQ(StatOf(Path("house.dwg")).st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
    EXPECT_EQ(Listing(), before);
  }
  // Derived from the drawing's own name: a drawing called HOUSE.sld would be its own slide.
  Write("HOUSE.sld", house);
  const RunResult run = Run({"HOUSE.sld"});
  EXPECT_EQ(run.Out, Transcript("HOUSE.SLD", "slide HOUSE.sld is the drawing itself\r\n"));
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(Read("HOUSE.sld"), house);
}

// A plain file at the slide's name that starts like a drawing ("AC" and four digits or dots) is never replaced:
// the run says so after the transcript head, writes nothing, leaves the file's bytes, mode and times, and ends
// with status 5. Anything else there is replaced, and so is a link, which is never judged.
TEST_F(RunTest, SlideThatIsAnotherDrawingIsRefused) {
  const Bytes house = fixtures::ExampleHouse(false);
  Write("house.dwg", house);
  const auto starting = [](const std::string& start) { return Bytes(start.begin(), start.end()); };
  struct Case {
    Bytes Slide;
    bool Refused;
  };
  const Case cases[] = {
      {fixtures::ExampleHouse(true), true},
      {starting("AC1018 and more"), true},  // a release this program does not read is still a drawing
      {starting("AC1.50"), true},
      {starting("AC...."), true},
      {starting("AC1014"), true},  // exactly six bytes
      {starting("AC101"), false},  // too short to be judged
      {starting("AC10a4"), false},
      {starting("ac1014"), false},
      {starting(" AC1014"), false},
      {starting("AutoCAD Slide"), false},
      // DXF files: a first group of code 0 "SECTION" or of code 999 (a comment), in the first 64 bytes.
      {starting("  0\nSECTION\n  2\nHEADER\n"), true},
      {starting("0\r\nSECTION\r\n"), true},
      {starting(" 00 \nSECTION  \r\n"), true},  // the code by its value, the value without trailing spaces
      {starting("999\ndxfrw 0.6.3\n  0\nSECTION\n"), true},
      {starting("999\n\n"), true},                       // an empty comment
      {starting("0\nSECTION"), true},                    // the end of the file ends the value line
      {starting("999\n" + std::string(80, 'x')), true},  // the window's end ends it too
      {starting(std::string("AutoCAD Binary DXF\r\n\x1A\0", 22) + "rest"), true},
      {starting("999\n"), false},  // no value line
      {starting("0\nSECTIONS\n"), false},
      {starting("0\nsection\n"), false},
      {starting("1\nSECTION\n"), false},
      {starting("0\t\nSECTION\n"), false},                       // a tab is no space
      {starting("0\rSECTION\n"), false},                         // a lone CR ends no line
      {starting(std::string(63, ' ') + "0\nSECTION\n"), false},  // the code line does not end in the window
      {starting("AutoCAD Binary DXF\r\n\x1A"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.Slide.begin(), c.Slide.end()).substr(0, 24)));
    Write("other.dwg", c.Slide);
    ASSERT_EQ(chmod(Path("other.dwg").c_str(), 0444), 0);
    SetTimes(Path("other.dwg"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
    const RunResult run = Run({"house.dwg", "other.dwg"});
    EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", c.Refused ? "slide other.dwg is a drawing\r\n" : "R14 40x30\r\n"));
    EXPECT_EQ(run.Status, c.Refused ? 5 : 0);
    EXPECT_EQ(Read("other.dwg"), c.Refused ? c.Slide : HouseSlide());
    const struct stat after = StatOf(Path("other.dwg"));
    EXPECT_EQ(after.st_mode & 07777, c.Refused ? 0444u : 0644u);  // a refused file is not made writable
    if (c.Refused) {
      EXPECT_EQ(after.st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
    }
    EXPECT_EQ(Listing(), Sorted({"house.dwg", "other.dwg"}));
    EXPECT_EQ(Read("house.dwg"), house);
    fs::remove(Path("other.dwg"));
  }

  // The shell's expansion of *.dwg in a folder of two drawings: the second is taken as the slide's name.
  Write("plan.dwg", fixtures::ExampleHouse(true));
  const RunResult glob = Run({"house.dwg", "plan.dwg"});
  EXPECT_EQ(glob.Out, Transcript("HOUSE.DWG", "slide plan.dwg is a drawing\r\n"));
  EXPECT_EQ(glob.Status, 5);
  EXPECT_EQ(Read("plan.dwg"), fixtures::ExampleHouse(true));

  // A link to a drawing is replaced by the slide; the drawing it led to stays as it was.
  fs::create_symlink("plan.dwg", Path("link.sld"));
  const RunResult link = Run({"house.dwg", "link.sld"});
  EXPECT_EQ(link.Status, 0);
  EXPECT_TRUE(S_ISREG(StatOf(Path("link.sld")).st_mode));
  EXPECT_EQ(Read("link.sld"), HouseSlide());
  EXPECT_EQ(Read("plan.dwg"), fixtures::ExampleHouse(true));
}

// A plain file at the slide's name whose first bytes the run cannot read may be a drawing: it is kept, whoever owns
// it, with its bytes, mode and times, and nothing is written.
TEST_F(RunTest, SlideThatCannotBeReadIsKept) {
  if (!CanDropPrivileges())
    GTEST_SKIP() << "an unreadable file needs a run as a user other than root, and root cannot "
                    "become nobody here";
  Write("house.dwg", fixtures::ExampleHouse(false));
  OpenToEveryone();
  // The run's own file, and another user's: as root the run is nobody's; anyone else can only give it their own.
  const std::vector<uid_t> owners = geteuid() == 0 ? std::vector<uid_t>{kNobody, 0} : std::vector<uid_t>{geteuid()};
  for (const uid_t owner : owners) {
    SCOPED_TRACE(owner);
    Write("b.dwg", fixtures::ExampleHouse(true));
    if (geteuid() == 0) {  // anyone else has made the file their own already
      ASSERT_EQ(chown(Path("b.dwg").c_str(), owner, owner), 0);
    }
    ASSERT_EQ(chmod(Path("b.dwg").c_str(), 0), 0);
    SetTimes(Path("b.dwg"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
    const RunResult run = Run({"house.dwg", "b.dwg"}, RunOptions{.Unprivileged = true});
    EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", "slide b.dwg cannot be read\r\n"));
    EXPECT_EQ(run.Status, 5);
    const struct stat after = StatOf(Path("b.dwg"));
    EXPECT_EQ(after.st_mode & 07777, 0u);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
    ASSERT_EQ(chmod(Path("b.dwg").c_str(), 0644), 0);
    EXPECT_EQ(Read("b.dwg"), fixtures::ExampleHouse(true));
    EXPECT_EQ(Listing(), Sorted({"b.dwg", "house.dwg"}));
  }
}

// A plain file that the run's user may not write is not replaced, even in a folder the run may write: the slide's
// creation is refused, and the file keeps its bytes, mode, owner and times. Its owner gets write permission and
// replaces it, as before.
TEST_F(RunTest, SlideThatMayNotBeWrittenIsKept) {
  if (!CanDropPrivileges())
    GTEST_SKIP() << "another user's file needs a run as nobody, and root cannot become nobody "
                    "here";
  Write("house.dwg", fixtures::ExampleHouse(false));
  OpenToEveryone();
  struct Case {
    uid_t Owner;
    mode_t Mode;
    bool Replaced;
  };
  // As root the run is nobody's and root's files are another user's; anyone else can only give it their own.
  const bool root = geteuid() == 0;
  const uid_t runner = root ? kNobody : geteuid();
  std::vector<Case> cases{Case{runner, 0444, true}};
  if (root) cases.insert(cases.begin(), {Case{0, 0444, false}, Case{0, 0644, false}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Owner << " " << std::oct << c.Mode);
    Write("HOUSE.sld", Bytes{'o', 'l', 'd'});
    if (root) {  // anyone else has made the file their own already
      ASSERT_EQ(chown(Path("HOUSE.sld").c_str(), c.Owner, c.Owner), 0);
    }
    ASSERT_EQ(chmod(Path("HOUSE.sld").c_str(), c.Mode), 0);
    SetTimes(Path("HOUSE.sld"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
    const RunResult run = Run({"house.dwg"}, RunOptions{.Unprivileged = true});
    const struct stat after = StatOf(Path("HOUSE.sld"));
    EXPECT_EQ(after.st_uid, c.Replaced ? runner : c.Owner);
    EXPECT_EQ(after.st_mode & 07777, c.Replaced ? c.Mode | S_IWUSR : c.Mode);  // the owner's u+w, given by the run
    if (c.Replaced) {
      EXPECT_EQ(run.Status, 0);
      EXPECT_EQ(Read("HOUSE.sld"), HouseSlide());
    } else {
      EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", "R14 40x30\r\nRuntime error 005 at 0007:0001.\r\n"));
      EXPECT_EQ(run.Status, 5);
      EXPECT_EQ(Read("HOUSE.sld"), (Bytes{'o', 'l', 'd'}));
      EXPECT_EQ(after.st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
    }
    EXPECT_EQ(Listing(), Sorted({"HOUSE.sld", "house.dwg"}));  // no temporary file left
    fs::remove(Path("HOUSE.sld"));
  }
}

// A slide that cannot be created ends the run with the report of the create, and leaves nothing behind.
TEST_F(RunTest, SlideThatCannotBeCreated) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("locked").c_str(), 0555), 0);
  OpenToEveryone();
  const std::vector<std::string> before = Listing();
  struct Case {
    std::string Slide;
    int Status;
    bool Unprivileged;
  };
  const Case cases[] = {
      {"nowhere/house.sld", 3, false},
      {"house.dwg/house.sld", 3, false},  // a file where a folder should be
      {"folder", 5, false},
      {"locked/house.sld", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Slide);
    if (c.Unprivileged && !CanDropPrivileges()) continue;
    const RunResult run = Run({"house.dwg", c.Slide}, RunOptions{.Unprivileged = c.Unprivileged});
    const std::string number = "00" + std::to_string(c.Status);
    EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", "R14 40x30\r\nRuntime error " + number + " at 0007:0001.\r\n"));
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(Listing(), before);
  }
}

// Writes bytes under a relative path too long to name from outside the folder, one folder at a time.
void WriteDeep(const fs::path& folder, const std::string& relative, const Bytes& bytes) {
  int at = open(folder.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(at, 0);
  std::size_t start = 0;
  for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string part = relative.substr(start, slash - start);
    ASSERT_EQ(mkdirat(at, part.c_str(), 0755) == 0 || errno == EEXIST, true) << part.size();
    const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY);
    close(at);
    ASSERT_GE(at = next, 0);
  }
  const int file = openat(at, relative.substr(start).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  close(at);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(file);
}

// Removes name in the folder at, and everything below it, relative to folder handles all the way down.
void RemoveBelow(int at, const char* name) {
  const int folder = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (folder >= 0) {
    DIR* listing = fdopendir(folder);
    std::vector<std::string> names;
    while (const dirent* entry = listing == nullptr ? nullptr : readdir(listing)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
    }
    for (const std::string& inner : names) RemoveBelow(dirfd(listing), inner.c_str());
    if (listing != nullptr) closedir(listing);
  }
  if (unlinkat(at, name, AT_REMOVEDIR) != 0) unlinkat(at, name, 0);
}

// A slide whose name fits the system's limits is written, however little room its folder's name leaves for the
// temporary file's longer name beside it; a folder that may be written and searched but not read serves too.
TEST_F(RunTest, LongNamesAndUnreadableFolders) {
  const std::string folderPart(200, 'd');
  for (const std::size_t total : {std::size_t{4089}, std::size_t{4090}, std::size_t{4095}}) {
    SCOPED_TRACE(total);
    std::string drawing;
    while (drawing.size() + 201 + 20 < total) drawing += folderPart + "/";
    drawing += std::string(total - drawing.size() - 10, 'e') + "/house.dwg";
    ASSERT_EQ(drawing.size(), total);
    WriteDeep(folder_, drawing, fixtures::ExampleHouse(false));
    const RunResult run = Run({drawing});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.substr(run.Out.size() - 11), "R14 40x30\r\n");
    // The slide is beside the drawing, and nothing else is: looked at relative to the drawing's folder.
    const std::string slide = drawing.substr(0, drawing.size() - 9) + "HOUSE.sld";
    int at = open(folder_.c_str(), O_PATH | O_DIRECTORY);
    for (std::size_t start = 0, slash; (slash = drawing.find('/', start)) != std::string::npos; start = slash + 1) {
      const int next = openat(at, drawing.substr(start, slash - start).c_str(), O_RDONLY | O_DIRECTORY);
      close(at);
      at = next;
    }
    ASSERT_GE(at, 0);
    struct stat status {};
    EXPECT_EQ(fstatat(at, "HOUSE.sld", &status, 0), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(HouseSlide().size()));
    DIR* listing = fdopendir(at);
    ASSERT_NE(listing, nullptr);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    EXPECT_EQ(Sorted(names), Sorted({".", "..", "HOUSE.sld", "house.dwg"}));
    // The tree is too deep for the test's removal by names, so it goes here.
    const int top = open(folder_.c_str(), O_PATH | O_DIRECTORY);
    RemoveBelow(top, folderPart.c_str());
    close(top);
  }

  // A folder of mode 0300: written and searched, never listed.
  Write("house.dwg", fixtures::ExampleHouse(false));
  ASSERT_EQ(mkdir(Path("drop").c_str(), 0300), 0);
  OpenToEveryone();
  const bool unprivileged = CanDropPrivileges();
  if (unprivileged && geteuid() == 0) {
    ASSERT_EQ(chown(Path("drop").c_str(), kNobody, kNobody), 0);
  }
  const RunResult run = Run({"house.dwg", "drop/out.sld"}, RunOptions{.Unprivileged = unprivileged});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, Transcript("HOUSE.DWG", "R14 40x30\r\n"));
  fs::permissions(Path("drop"), fs::perms::owner_all);
  EXPECT_EQ(Read("drop/out.sld"), HouseSlide());
  EXPECT_EQ(Listing(), Sorted({"drop/", "drop/out.sld", "house.dwg"}));
}

// A full disk, or a file size limit (which the program does not let end it by SIGXFSZ), stops the writing with
// 101 through the report, which removes the temporary file; the older slide keeps its bytes.
TEST_F(RunTest, FullDiskKeepsOlderSlide) {
  struct Case {
    Bytes Drawing;
    rlim_t Limit;
    std::string Out;
  };
  const Case cases[] = {
      {fixtures::ExampleHouse(false), 0, Transcript("PLAN.DWG", "R14 40x30\r\nRuntime error 101 at 0007:0002.\r\n")},
      {WithVersion(fixtures::ExampleHouse(false), "AC1009"), 16,
       Transcript("PLAN.DWG", "R12 Runtime error 101 at 000A:0002.\r\n")},  // the blank slide's header
      {fixtures::ExampleHouse(false), 500,
       Transcript("PLAN.DWG", "R14 40x30\r\nRuntime error 101 at 0009:0001.\r\n")},  // the last block of vectors
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    Write("plan.dwg", c.Drawing);
    Write("PLAN.sld", Bytes{'o', 'l', 'd'});
    SetTimes(Path("PLAN.sld"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
    const RunResult run = Run({"plan.dwg"}, RunOptions{.FileSizeLimit = c.Limit});
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Status, 101);
    EXPECT_EQ(Read("PLAN.sld"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(StatOf(Path("PLAN.sld")).st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
    EXPECT_EQ(Listing(), Sorted({"plan.dwg", "PLAN.sld"}));
  }
}

// A console that refuses the transcript stops the run with its error before any slide is written.
// The console text goes out at the end of the run in one write: when that fails, the slide already made stays, and
// the status is the write's error number.
TEST_F(RunTest, FailingConsoleEndsTheRunWithItsNumber) {
  Write("house.dwg", fixtures::ExampleHouse(false));
  struct Case {
    Stdout Out;
    int Status;
  };
  for (const Case c : {Case{Stdout::DevFull, 101}, Case{Stdout::ClosedPipe, EPIPE}}) {
    SCOPED_TRACE(c.Status);
    const RunResult run = Run({"house.dwg"}, RunOptions{.Out = c.Out});
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Listing(), Sorted({"house.dwg", "HOUSE.sld"}));
    EXPECT_EQ(Read("HOUSE.sld"), HouseSlide());
    ExpectStamped(Path("HOUSE.sld"), run, 14);
    fs::remove(Path("HOUSE.sld"));
  }
}

// Runs side by side on one pipe, as xargs -P runs them: each transcript is written in one piece, so none is mixed
// with another's.
TEST_F(RunTest, RunsSideBySideKeepTheirTranscriptsWhole) {
  constexpr int kRuns = 2000;
  const Bytes drawings[] = {fixtures::ExampleHouse(false), fixtures::ExampleHouse(true)};
  std::string list;
  for (int i = 0; i < kRuns; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%d.dwg", i);
    Write(name, drawings[i % 2]);
    list.append(name).push_back('\0');
  }
  Write("list", Bytes(list.begin(), list.end()));
  // A sanitizer build starts slowly: 2,000 starts take their time.
  const RunResult run =
      fixtures::RunProgram("/bin/sh", folder_, {"-c", "xargs -0 -P 8 -n 1 \"$0\" < list", DWG2SLD_PROGRAM},
                           RunOptions{.TimeoutSeconds = 300});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<std::string> transcripts;
  std::size_t at = 0;
  while (at < run.Out.size()) {
    // Each transcript: an empty line, the name, the release and size line.
    const std::size_t end = run.Out.find("R14 40x30\r\n", at);
    ASSERT_NE(end, std::string::npos) << run.Out.substr(at, 80);
    transcripts.push_back(run.Out.substr(at, end - at));
    at = end + 11;
  }
  ASSERT_EQ(transcripts.size(), static_cast<std::size_t>(kRuns));
  std::vector<std::string> expected;
  for (int i = 0; i < kRuns; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "D%d.DWG", i);
    expected.push_back(Transcript(name, ""));
  }
  EXPECT_EQ(Sorted(transcripts), Sorted(expected));
}

// A preview that is not 8 bits per pixel writes no slide, but the stamp still needs one.
class NotEightBitTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    fixtures::BitmapSpec bitmap;
    bitmap.Width = 4;
    bitmap.Height = 3;
    bitmap.BitCount = 4;
    bitmap.Palette = {{0, 0, 0}, {255, 0, 0}};
    bitmap.Pixels = Bytes(12, 0x11);
    Write("plan.dwg", fixtures::DrawingWithBitmap(bitmap));
  }
};

TEST_F(NotEightBitTest, WithoutOlderSlideFailsAtTheStamp) {
  const RunResult run = Run({"plan.dwg"});
  EXPECT_EQ(run.Out, Transcript("PLAN.DWG", "R14 4x3\r\nRuntime error 002 at 000B:0001.\r\n"));
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(Listing(), std::vector<std::string>{"plan.dwg"});
}

// The stamp by name opens what it finds at the slide's name: a folder is refused, and stays as it was.
TEST_F(NotEightBitTest, FolderAsSlideIsRefusedAtTheStamp) {
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  SetTimes(Path("out"), Utc(2001, 2, 3, 4, 5, 6), Utc(2002, 3, 4, 5, 6, 7), 0);
  const RunResult run = Run({"plan.dwg", "out"});
  EXPECT_EQ(run.Out, Transcript("PLAN.DWG", "R14 4x3\r\nRuntime error 005 at 000B:0001.\r\n"));
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(Listing(), Sorted({"out/", "plan.dwg"}));
  EXPECT_EQ(StatOf(Path("out")).st_mtim.tv_sec, Utc(2002, 3, 4, 5, 6, 7));
}

TEST_F(NotEightBitTest, OlderSlideIsStampedAndKept) {
  Write("PLAN.sld", Bytes{'o', 'l', 'd'});
  fs::permissions(Path("PLAN.sld"), fs::perms::owner_read | fs::perms::group_read);
  const std::time_t access = Utc(2001, 2, 3, 4, 5, 6);
  SetTimes(Path("PLAN.sld"), access, Utc(2020, 5, 6, 7, 8, 58), 500000000);
  const RunResult run = Run({"plan.dwg"});
  EXPECT_EQ(run.Out, Transcript("PLAN.DWG", "R14 4x3\r\n"));
  EXPECT_EQ(run.Status, 0);
  const struct stat status = StatOf(Path("PLAN.sld"));  // before the file is read here, which sets its access time
  EXPECT_EQ(Read("PLAN.sld"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(status.st_mtim.tv_sec, Utc(2020, 5, 6, 7, 14, 58));
  EXPECT_EQ(status.st_mtim.tv_nsec, 0);
  // The stamp keeps the access time; the output probe's look at the slide's first bytes is an ordinary read, which
  // may have set it to the time of the run.
  EXPECT_TRUE(status.st_atim.tv_sec == access || status.st_atim.tv_sec >= run.Before.tv_sec - 1)
      << status.st_atim.tv_sec;
  EXPECT_EQ(status.st_mode & 07777, 0640u);  // the output probe gave its owner write permission
  EXPECT_EQ(Listing(), Sorted({"plan.dwg", "PLAN.sld"}));
}

}  // namespace
}  // namespace dwg2sld
