// The POSIX platform in process, in a temporary folder: probes, reads and seeks, the slide's temporary file, times.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_platform.h"
#include "platform/posix_platform.h"
#include "tests/support/process_harness.h"

namespace dwg2sld {
namespace {

namespace fs = std::filesystem;
using fixtures::Utc;

class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dwg2sld-posix-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Every name in the folder and below, relative to it.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_)) {
      names.push_back(fs::relative(entry.path(), folder_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  PosixPlatform platform_;
};

std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937 random(seed);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Seeks and reads on the platform next to a plain model of the file: each read gives the file's bytes or, where
// the file ends first, a short read after what there was, and leaves the position after what it gave.
class ReadModel {
 public:
  ReadModel(PosixPlatform& platform, FileHandle handle, const std::vector<std::uint8_t>& bytes)
      : platform_(platform), handle_(handle), bytes_(bytes) {}

  void Seek(std::int64_t offset) {
    ASSERT_EQ(platform_.Seek(handle_, offset), kErrorNone) << offset;
    position_ = offset;
  }

  void Read(std::size_t size) {
    SCOPED_TRACE(testing::Message() << "read " << size << " at " << position_);
    std::vector<std::uint8_t> got(size + 1, 0xEE);  // one byte more, which must stay untouched
    const std::int64_t end = static_cast<std::int64_t>(bytes_.size());
    const std::size_t there = position_ >= end ? 0 : std::min<std::size_t>(size, end - position_);
    EXPECT_EQ(platform_.Read(handle_, got.data(), size), there == size ? kErrorNone : kErrorShortRead);
    for (std::size_t i = 0; i < there; ++i) {
      if (got[i] != bytes_[position_ + i]) {
        ADD_FAILURE() << "byte " << i << " differs";
        break;
      }
    }
    EXPECT_EQ(got[size], 0xEE);
    position_ += static_cast<std::int64_t>(there);
  }

 private:
  PosixPlatform& platform_;
  FileHandle handle_;
  const std::vector<std::uint8_t>& bytes_;
  std::int64_t position_ = 0;
};

bool IsTemporaryName(const std::string& name) {
  const std::string prefix = ".dwg2sld-";
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The temporary file lies beside the slide under a fresh name of six letters and digits each time, is gone
// after a discard, and the committed slide has 0666 less the umask.
TEST_F(PosixPlatformTest, TemporarySlideBesideTheSlideWithModeFromUmask) {
  fs::create_directories(folder_ / "sub");
  std::set<std::string> seen;
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{0137}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    FileHandle file = kNoFile;
    bool inPlace = true;
    ASSERT_EQ(platform_.CreateReplacement(Path("sub/out.sld"), SlideTarget::New, &file, &inPlace), kErrorNone);
    const std::vector<std::string> pending = Listing();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0], "sub");
    const std::string temporary = fs::path(pending[1]).filename().string();
    EXPECT_EQ(fs::path(pending[1]).parent_path(), "sub");
    EXPECT_TRUE(IsTemporaryName(temporary)) << temporary;
    EXPECT_TRUE(seen.insert(temporary).second) << "name used twice: " << temporary;
    platform_.DiscardReplacement(file);
    EXPECT_EQ(Listing(), std::vector<std::string>{"sub"});

    ASSERT_EQ(platform_.CreateReplacement(Path("sub/out.sld"), SlideTarget::New, &file, &inPlace), kErrorNone);
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(platform_.Write(file, bytes, sizeof bytes), kErrorNone);
    EXPECT_EQ(platform_.CommitReplacement(file), kErrorNone);
    umask(previous);
    struct stat status {};
    ASSERT_EQ(lstat(Path("sub/out.sld").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(status.st_size, 3);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"sub", "sub/out.sld"}));
    fs::remove(Path("sub/out.sld"));
  }
}

// What a probe learns of each kind of name, with the same error numbers an open of the name gives.
TEST_F(PosixPlatformTest, ProbesEachKindOfName) {
  ASSERT_EQ(close(creat(Path("file").c_str(), 0644)), 0);
  fs::create_directories(folder_ / "dir");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(Path("socket").size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, Path("socket").c_str(), Path("socket").size() + 1);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(socketFd);
  fs::create_symlink("socket", folder_ / "socketlink");
  fs::create_symlink("file", folder_ / "link");
  fs::create_symlink("missing", folder_ / "dangling");
  fs::create_symlink("loop", folder_ / "loop");
  fs::create_directory_symlink("dir", folder_ / "dirlink");
  struct Case {
    std::string Name;
    int Error;
    bool Found;  // what the name leads to is known, opened or not
    bool Regular;
    bool Symlink;
    std::string Target;  // the file whose device and inode the probe gives, when it opens
  };
  const Case cases[] = {
      {"file", kErrorNone, true, true, false, "file"},
      {"dir", kErrorNone, true, false, false, "dir"},
      {"dir/", kErrorNone, true, false, false, "dir"},
      {"pipe", kErrorNone, true, false, false, "pipe"},  // opened without waiting for a writer
      {"socket", ENXIO, true, false, false, ""},         // which no open reaches
      {"socketlink", ENXIO, true, false, true, ""},
      {"link", kErrorNone, true, true, true, "file"},
      {"dirlink", kErrorNone, true, false, true, "dir"},
      {"dirlink/", kErrorNone, true, false, false, "dir"},  // the slash makes lstat follow the link
      {"dangling", kErrorFileNotFound, false, false, true, ""},
      {"loop", kErrorPathNotFound, false, false, true, ""},
      {"missing", kErrorFileNotFound, false, false, false, ""},
      {"nowhere/missing", kErrorPathNotFound, false, false, false, ""},
      {"file/missing", kErrorPathNotFound, false, false, false, ""},  // a file where a folder should be
      {"file/", kErrorPathNotFound, false, false, false, ""},
      {"link/", kErrorPathNotFound, false, false, false, ""},
      {std::string(5000, 'x'), kErrorPathNotFound, false, false, false, ""},  // too long a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name.substr(0, 20));
    const ProbeResult probe = platform_.ProbeFile(Path(c.Name));
    EXPECT_EQ(probe.Error, c.Error);
    EXPECT_EQ(probe.Found, c.Found);
    EXPECT_EQ(probe.IsRegular, c.Regular);
    EXPECT_EQ(probe.IsSymlink, c.Symlink);
    struct stat target {};
    if (!c.Target.empty()) {
      ASSERT_EQ(stat(Path(c.Target).c_str(), &target), 0);
    }
    EXPECT_EQ(probe.Device, static_cast<std::uint64_t>(target.st_dev));
    EXPECT_EQ(probe.Inode, static_cast<std::uint64_t>(target.st_ino));
  }
}

// A device is written in place and any other name through a temporary file, whichever name was probed last:
// only the target that the caller passes counts. Only discards follow, so that nothing is ever renamed onto the
// device.
TEST_F(PosixPlatformTest, CreateSlideWritesADeviceInPlaceWhateverWasProbed) {
  const std::string device = "/dev/null";
  const std::string file = Path("out.sld");
  struct Case {
    std::string Probed;
    std::string Slide;
    bool InPlace;
  };
  const Case cases[] = {
      {device, device, true}, {file, device, true}, {"", device, true},
      {device, file, false},  {file, file, false},  {"", file, false},
  };
  const SlideTarget deviceTarget = SlideTargetOf(platform_.ProbeFile(device));
  EXPECT_EQ(deviceTarget, SlideTarget::SpecialFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Probed + " then " + c.Slide);
    if (!c.Probed.empty()) static_cast<void>(platform_.ProbeFile(c.Probed));
    FileHandle handle = kNoFile;
    bool inPlace = false;
    const SlideTarget target = c.Slide == device ? deviceTarget : SlideTarget::New;
    ASSERT_EQ(platform_.CreateReplacement(c.Slide, target, &handle, &inPlace), kErrorNone);
    EXPECT_EQ(inPlace, c.InPlace);
    struct stat status {};
    ASSERT_EQ(fstat(handle, &status), 0);
    EXPECT_EQ(S_ISCHR(status.st_mode), c.InPlace);
    EXPECT_EQ(Listing().size(), c.InPlace ? 0u : 1u);
    platform_.DiscardReplacement(handle);
    EXPECT_TRUE(Listing().empty());
  }
}

// The signal that the hook sends; the handler must already know the temporary file when it is delivered.
int hookSignal = 0;
void SendHookSignal() { raise(hookSignal); }

// Each handled signal, sent between the exclusive create of the temporary file and the moment the handler learns
// its name, ends the process only once the name is known: the handler removes the file and the process ends by
// that signal. The slide's name has a folder part, so the file is removed relative to the folder's handle.
TEST_F(PosixPlatformTest, SignalDuringTheCreateLeavesNoTemporaryFile) {
  fs::create_directories(folder_ / "sub");
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    SCOPED_TRACE(signalNumber);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixPlatform platform;
      hookSignal = signalNumber;
      platform.AfterExclusiveCreate = SendHookSignal;
      FileHandle handle = kNoFile;
      bool inPlace = false;
      static_cast<void>(platform.CreateReplacement(Path("sub/out.sld"), SlideTarget::New, &handle, &inPlace));
      _exit(0);  // not reached when the signal ends the process, as it must
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    EXPECT_EQ(Listing(), std::vector<std::string>{"sub"});
  }
}

// CopyRange copies the bytes asked for within the kernel to where the target stands, which moves on; between files
// the kernel does not copy (into a pipe) nothing is copied and the caller is told to copy itself.
TEST_F(PosixPlatformTest, CopyRangeCopiesWithinTheKernelOrSaysItCannot) {
  const std::vector<std::uint8_t> bytes = PatternBytes(200000, 7);
  WriteFile(Path("from"), bytes);
  FileHandle from = kNoFile;
  ASSERT_EQ(platform_.OpenRead(Path("from"), &from, /*readAhead=*/false), kErrorNone);
  const int to = open(Path("to").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(to, 0);
  ASSERT_EQ(platform_.Write(to, bytes.data(), 3), kErrorNone);
  bool copied = false;
  ASSERT_EQ(platform_.CopyRange(from, 1000, 150000, to, &copied), kErrorNone);
  if (copied) {
    ASSERT_EQ(platform_.CopyRange(from, 5, 2, to, &copied), kErrorNone);
    EXPECT_TRUE(copied);
    ASSERT_EQ(platform_.Write(to, bytes.data(), 1), kErrorNone);
    std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + 3);
    expected.insert(expected.end(), bytes.begin() + 1000, bytes.begin() + 151000);
    expected.insert(expected.end(), bytes.begin() + 5, bytes.begin() + 7);
    expected.push_back(bytes[0]);
    std::ifstream in(Path("to"), std::ios::binary);
    const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(platform_.CopyRange(from, 199990, 20, to, &copied), kErrorShortRead);
  } else {
    std::cout << "this file system does not copy within the kernel: only the fallback is seen\n";
  }
  close(to);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  copied = true;
  EXPECT_EQ(platform_.CopyRange(from, 0, 100, pipeEnds[1], &copied), kErrorNone);
  EXPECT_FALSE(copied);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_EQ(platform_.Close(from), kErrorNone);
}

// Whether another open of path can take its exclusive lock at once (it is then released again).
bool CanLockNow(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}

// The library's lock is its folder's, which covers a library not made yet and outlives renames onto its name;
// no folder, nothing to lock. Unlock releases it.
TEST_F(PosixPlatformTest, LockExclusiveLocksTheLibrarysFolder) {
  fs::create_directories(folder_ / "sub");
  for (const std::string& name : {Path("sub/icons.slb"), std::string("icons.slb")}) {
    SCOPED_TRACE(name);
    const std::string held = name == "icons.slb" ? "." : Path("sub");
    FileHandle lock = kNoFile;
    ASSERT_EQ(platform_.LockExclusive(name, &lock), kErrorNone);
    EXPECT_NE(lock, kNoFile);
    EXPECT_FALSE(CanLockNow(held));
    platform_.Unlock(lock);
    EXPECT_TRUE(CanLockNow(held));
  }
  FileHandle lock = 99;
  EXPECT_EQ(platform_.LockExclusive(Path("nowhere/icons.slb"), &lock), kErrorNone);
  EXPECT_EQ(lock, kNoFile);
  EXPECT_EQ(platform_.LockExclusive(Path("sub/icons.slb/x.slb"), &lock), kErrorNone);
  EXPECT_EQ(lock, kNoFile);
}

std::string renameFrom;  // for RenameOntoOnce: what is renamed onto renameTo, once
std::string renameTo;
int fileLocks = 0;
void RenameOntoOnce() {
  if (fileLocks++ == 0) static_cast<void>(rename(renameFrom.c_str(), renameTo.c_str()));
}

// Where the folder may be searched but not read, the library's own file is locked, and locked again when another
// file was renamed onto its name in the meantime, until the lock is on the file the name leads to. A new library
// there has nothing to lock.
TEST_F(PosixPlatformTest, LockExclusiveFallsBackToTheLibraryInAFolderThatCannotBeRead) {
  const bool root = geteuid() == 0;
  fs::create_directories(folder_ / "shut");
  WriteFile(Path("shut/icons.slb"), {1, 2, 3});
  WriteFile(Path("shut/newer"), {4, 5});
  if (root) {
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(chown(Path("shut/icons.slb").c_str(), fixtures::kNobody, fixtures::kNobody), 0);
    ASSERT_EQ(chown(Path("shut/newer").c_str(), fixtures::kNobody, fixtures::kNobody), 0);
  }
  ASSERT_EQ(chmod(Path("shut").c_str(), root ? 0733 : 0333), 0);  // searched and written, not read
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (setgid(fixtures::kNobody) != 0 || setuid(fixtures::kNobody) != 0)) _exit(10);
    if (open(Path("shut").c_str(), O_RDONLY | O_DIRECTORY) >= 0) _exit(11);  // the folder can be read after all
    PosixPlatform platform;
    renameFrom = Path("shut/newer");
    renameTo = Path("shut/icons.slb");
    platform.BeforeFileLock = RenameOntoOnce;
    FileHandle lock = kNoFile;
    if (platform.LockExclusive(renameTo, &lock) != kErrorNone || lock == kNoFile) _exit(1);
    struct stat locked {};
    struct stat named {};
    if (fstat(lock, &locked) != 0 || stat(renameTo.c_str(), &named) != 0 || locked.st_ino != named.st_ino) _exit(2);
    if (fileLocks != 2) _exit(3);  // locked twice: the file renamed away, then the one at the name
    if (CanLockNow(renameTo)) _exit(4);
    platform.Unlock(lock);
    if (!CanLockNow(renameTo)) _exit(5);
    if (platform.LockExclusive(Path("shut/new.slb"), &lock) != kErrorNone || lock != kNoFile) _exit(6);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(chmod(Path("shut").c_str(), 0755), 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 10) GTEST_SKIP() << "root cannot become nobody here";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 11) GTEST_SKIP() << "this user reads any folder";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// An abort while the library's temporary file is being written (the runtime's end of a run that went wrong)
// removes it, as the signals that end a run from outside do.
TEST_F(PosixPlatformTest, AbortLeavesNoTemporaryFile) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixPlatform platform;
    FileHandle handle = kNoFile;
    bool inPlace = false;
    if (platform.CreateReplacement(Path("icons.slb"), SlideTarget::New, &handle, &inPlace) != kErrorNone) _exit(1);
    const std::uint8_t bytes[3] = {1, 2, 3};
    if (platform.Write(handle, bytes, sizeof bytes) != kErrorNone) _exit(2);
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}

// A signal the run was started with ignored (nohup, a job in the background) stays ignored and cannot end it; the
// others of the handled signals get the handler that removes an unfinished slide.
TEST_F(PosixPlatformTest, SignalsStartedIgnoredStayIgnored) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    PosixPlatform platform;
    struct sigaction now {};
    for (const int ignored : {SIGHUP, SIGINT}) {
      if (sigaction(ignored, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) _exit(1);
    }
    if (sigaction(SIGTERM, nullptr, &now) != 0 || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) _exit(2);
    raise(SIGHUP);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A slide that replaces a plain file takes its permission bits (of 0777) and its owner and group; one that replaces
// a link, or nothing, gets 0666 less the umask.
TEST_F(PosixPlatformTest, CommittedSlideKeepsThePermissionsOfTheFileItReplaces) {
  const mode_t previous = umask(022);
  WriteFile(Path("target"), {9});
  ASSERT_EQ(chmod(Path("target").c_str(), 0600), 0);
  struct Case {
    const char* Name;
    int Before;  // -1: nothing there; -2: a link to target
    mode_t After;
  };
  const Case cases[] = {
      {"plain", 0640, 0640},
      {"special bits", 06751, 0751},
      {"none", -1, 0644},
      {"link", -2, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string slide = Path(c.Name);
    if (c.Before >= 0) {
      WriteFile(slide, {1});
      ASSERT_EQ(chmod(slide.c_str(), static_cast<mode_t>(c.Before)), 0);
    }
    if (c.Before == -2) fs::create_symlink("target", slide);
    FileHandle handle = kNoFile;
    bool inPlace = true;
    ASSERT_EQ(platform_.CreateReplacement(slide, SlideTargetOf(platform_.ProbeFile(slide)), &handle, &inPlace),
              kErrorNone);
    ASSERT_EQ(platform_.CommitReplacement(handle), kErrorNone);
    struct stat status {};
    ASSERT_EQ(lstat(slide.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, c.After);
  }
  struct stat target {};
  ASSERT_EQ(stat(Path("target").c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 0600u);
  umask(previous);
}

// The start of a file is read from the file itself, never through a link; a shorter file gives what it holds,
// and what cannot be read is an error.
TEST_F(PosixPlatformTest, ReadFileStartReadsPlainFilesOnly) {
  WriteFile(Path("drawing"), {'A', 'C', '1', '0', '1', '4', 0});
  WriteFile(Path("short"), {'A', 'C'});
  fs::create_symlink("drawing", folder_ / "link");
  fs::create_directories(folder_ / "dir");
  struct Case {
    const char* Name;
    int Error;
    const char* Start;
  };
  const Case cases[] = {
      {"drawing", kErrorNone, "AC1014"}, {"short", kErrorNone, "AC"},
      {"link", kErrorPathNotFound, ""},  // ELOOP of O_NOFOLLOW
      {"dir", kErrorAccessDenied, ""},   {"missing", kErrorFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::uint8_t start[6] = {};
    std::size_t got = 99;
    EXPECT_EQ(platform_.ReadFileStart(Path(c.Name), start, sizeof start, &got), c.Error);
    EXPECT_EQ(std::string(start, start + got), c.Start);
  }
}

// The stamp's opening refuses a folder; anything else that opens for reading it takes, as the drawing's does.
TEST_F(PosixPlatformTest, OpenSlideReadRefusesAFolder) {
  fs::create_directories(folder_ / "dir");
  WriteFile(Path("file"), {1});
  for (const auto& [name, error] : std::vector<std::pair<std::string, int>>{{Path("dir"), kErrorAccessDenied},
                                                                            {Path("file"), kErrorNone},
                                                                            {"/dev/null", kErrorNone},
                                                                            {Path("missing"), kErrorFileNotFound}}) {
    SCOPED_TRACE(name);
    FileHandle handle = kNoFile;
    EXPECT_EQ(platform_.OpenSlideRead(name, &handle), error);
    if (error == kErrorNone) {
      EXPECT_EQ(platform_.Close(handle), kErrorNone);
    }
  }
}

// The drawing's reads as the converter makes them, and reads that start in, before and after what was read
// ahead, run into the end of the file or go past it, large and small.
TEST_F(PosixPlatformTest, ReadsGiveTheFileWhereverTheySeek) {
  const std::vector<std::uint8_t> bytes = PatternBytes(20000, 1);
  WriteFile(Path("drawing"), bytes);
  FileHandle handle = kNoFile;
  ASSERT_EQ(platform_.OpenRead(Path("drawing"), &handle, /*readAhead=*/true), kErrorNone);
  std::int64_t size = 0;
  EXPECT_EQ(platform_.Size(handle, &size), kErrorNone);
  EXPECT_EQ(size, 20000);
  ReadModel model(platform_, handle, bytes);
  // A preview directory and bitmap near the start, its palette and pixels across the end of the read-ahead.
  for (const std::size_t size : {6, 0}) model.Read(size);
  model.Seek(13);
  model.Read(4);
  model.Seek(88);
  for (const std::size_t size : {16, 4, 1, 18}) model.Read(size);
  model.Seek(207);
  for (const std::size_t size : {4, 8, 24}) model.Read(size);
  model.Seek(3800);
  model.Read(1024);   // part held, the rest read ahead
  model.Read(30000);  // part held, the rest straight and past the end
  model.Read(1);      // at the end
  model.Seek(4096);
  model.Read(4095);
  model.Seek(100);  // back before what is held
  model.Read(4096);
  model.Read(4096);
  model.Seek(19990);
  model.Read(20);  // runs into the end
  model.Seek(25000);
  model.Read(0);
  model.Read(1);  // past the end
  model.Seek(0);
  model.Read(20000);

  std::mt19937 random(7);
  const std::size_t sizes[] = {0, 1, 2, 4, 16, 100, 1024, 4095, 4096, 4097, 9000};
  for (int step = 0; step < 3000 && !HasFailure(); ++step) {
    if (random() % 3 == 0) model.Seek(static_cast<std::int64_t>(random() % 21000));
    model.Read(sizes[random() % std::size(sizes)]);
  }
  EXPECT_EQ(platform_.Close(handle), kErrorNone);
}

// A second file read while the first is open is read on its own; a file opened after the first is closed
// does not see the first one's bytes.
TEST_F(PosixPlatformTest, EachFileReadsItsOwnBytes) {
  const std::vector<std::uint8_t> first = PatternBytes(6000, 2);
  const std::vector<std::uint8_t> second = PatternBytes(6000, 3);
  WriteFile(Path("first"), first);
  WriteFile(Path("second"), second);
  FileHandle one = kNoFile;
  FileHandle two = kNoFile;
  ASSERT_EQ(platform_.OpenRead(Path("first"), &one, /*readAhead=*/true), kErrorNone);
  ASSERT_EQ(platform_.OpenRead(Path("second"), &two, /*readAhead=*/false), kErrorNone);
  ReadModel a(platform_, one, first);
  ReadModel b(platform_, two, second);
  a.Read(10);
  b.Read(10);
  b.Seek(5000);
  a.Read(100);
  b.Read(100);
  a.Seek(5000);
  a.Read(100);
  b.Read(2000);
  EXPECT_EQ(platform_.Close(one), kErrorNone);
  ASSERT_EQ(platform_.OpenRead(Path("first"), &one, /*readAhead=*/true), kErrorNone);  // read ahead again
  ReadModel again(platform_, one, first);
  again.Read(50);
  EXPECT_EQ(platform_.Close(two), kErrorNone);
  EXPECT_EQ(platform_.Close(one), kErrorNone);
  ASSERT_EQ(platform_.OpenRead(Path("second"), &two, /*readAhead=*/true), kErrorNone);
  ReadModel fresh(platform_, two, second);
  fresh.Read(50);
  fresh.Seek(5990);
  fresh.Read(20);
  EXPECT_EQ(platform_.Close(two), kErrorNone);
}

// A second file opened with read-ahead while the first still holds it takes it over, and the first reads on
// straight from where it stood, whether that lay in what was read ahead or past it after a seek.
TEST_F(PosixPlatformTest, ReadAheadGoesToTheLatestFileOpenedWithIt) {
  const std::vector<std::uint8_t> first = PatternBytes(9000, 4);
  const std::vector<std::uint8_t> second = PatternBytes(9000, 5);
  const std::vector<std::uint8_t> third = PatternBytes(9000, 6);
  WriteFile(Path("first"), first);
  WriteFile(Path("second"), second);
  WriteFile(Path("third"), third);
  FileHandle one = kNoFile;
  FileHandle two = kNoFile;
  FileHandle three = kNoFile;
  ASSERT_EQ(platform_.OpenRead(Path("first"), &one, /*readAhead=*/true), kErrorNone);
  ReadModel a(platform_, one, first);
  a.Read(10);  // reads ahead far past the tenth byte
  ASSERT_EQ(platform_.OpenRead(Path("second"), &two, /*readAhead=*/true), kErrorNone);
  ReadModel b(platform_, two, second);
  a.Read(100);
  b.Read(10);
  b.Seek(6000);  // a seek that only the read-ahead knows of
  ASSERT_EQ(platform_.OpenRead(Path("third"), &three, /*readAhead=*/true), kErrorNone);
  ReadModel c(platform_, three, third);
  b.Read(100);
  c.Read(20);
  a.Read(5000);
  c.Seek(8990);
  c.Read(20);
  b.Seek(3);
  b.Read(4);
  EXPECT_EQ(platform_.Close(one), kErrorNone);
  EXPECT_EQ(platform_.Close(two), kErrorNone);
  EXPECT_EQ(platform_.Close(three), kErrorNone);
}

// A read error is reported by the read that needed the bytes, with the error's own number.
TEST_F(PosixPlatformTest, ReadErrorIsTheReadersOwn) {
  fs::create_directories(folder_ / "dir");
  FileHandle handle = kNoFile;
  ASSERT_EQ(platform_.OpenRead(Path("dir"), &handle, /*readAhead=*/true), kErrorNone);
  std::uint8_t byte = 0;
  EXPECT_EQ(platform_.Read(handle, &byte, 0), kErrorNone);
  EXPECT_EQ(platform_.Seek(handle, 10), kErrorNone);
  EXPECT_EQ(platform_.Read(handle, &byte, 1), kErrorAccessDenied);  // EISDIR
  EXPECT_EQ(platform_.Seek(handle, -1), EINVAL);                    // refused by the system at once
  EXPECT_EQ(platform_.Close(handle), kErrorNone);
}

// Sets TZ for the process while it lives, and puts the old value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string old_;
};

// A local calendar time set on a file gives the seconds mktime gives for it: after the file's own time was read
// in the same or in another offset, or none was read, on either side of a change of offset, in the hour a clock
// turned back shows twice, in the hour a clock skipped, and with fields out of their range.
TEST_F(PosixPlatformTest, SetFileTimeGivesWhatMktimeGives) {
  constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
  constexpr const char* kAtTenPast = "EST5EDT,M3.2.0/2:10,M11.1.0/1:10";  // the clocks change at ten past
  const std::time_t summer = Utc(2020, 7, 1, 12, 8, 58);
  const std::time_t winter = Utc(2020, 1, 1, 12, 8, 58);
  struct Case {
    const char* Zone;
    std::time_t Read;  // the file's time when GetFileTime reads it first; 0 for no read
    CalendarTime Set;
    std::time_t Expected;  // 0: as mktime gives
  };
  const Case cases[] = {
      {"UTC", Utc(2020, 5, 6, 7, 8, 58), {2020, 5, 6, 7, 14, 58, 0}, Utc(2020, 5, 6, 7, 14, 58)},
      {"UTC", Utc(2020, 5, 6, 7, 8, 58), {2020, 5, 6, 7, 14, 60, 0}, Utc(2020, 5, 6, 7, 15, 0)},
      {"UTC", Utc(2020, 5, 6, 7, 8, 58), {2020, 2, 30, 7, 14, 0, 0}, Utc(2020, 3, 1, 7, 14, 0)},
      {"XST-5:30", Utc(2020, 5, 6, 7, 8, 58), {2020, 5, 6, 12, 13, 58, 0}, Utc(2020, 5, 6, 6, 43, 58)},
      {kNewYork, summer, {2020, 7, 1, 8, 14, 58, 1}, Utc(2020, 7, 1, 12, 14, 58)},
      {kNewYork, summer, {2020, 7, 1, 8, 14, 58, -1}, Utc(2020, 7, 1, 12, 14, 58)},
      {kNewYork, 0, {2020, 7, 1, 8, 14, 58, 1}, Utc(2020, 7, 1, 12, 14, 58)},
      {kNewYork, winter, {2020, 1, 1, 7, 15, 58, 0}, Utc(2020, 1, 1, 12, 15, 58)},
      {kNewYork, summer, {2020, 1, 1, 7, 15, 58, 0}, Utc(2020, 1, 1, 12, 15, 58)},
      {kNewYork, winter, {2020, 7, 1, 8, 14, 58, 1}, Utc(2020, 7, 1, 12, 14, 58)},
      // 01:14:58 on 1 November shows first in summer time, then in winter time.
      {kNewYork, Utc(2020, 11, 1, 5, 8, 58), {2020, 11, 1, 1, 14, 58, 1}, Utc(2020, 11, 1, 5, 14, 58)},
      {kNewYork, Utc(2020, 11, 1, 6, 8, 58), {2020, 11, 1, 1, 14, 58, 0}, Utc(2020, 11, 1, 6, 14, 58)},
      {kNewYork, summer, {2020, 11, 1, 1, 14, 58, 0}, Utc(2020, 11, 1, 6, 14, 58)},
      {kNewYork, winter, {2020, 11, 1, 1, 14, 58, 1}, Utc(2020, 11, 1, 5, 14, 58)},
      {kAtTenPast, Utc(2020, 11, 1, 5, 5, 0), {2020, 11, 1, 1, 14, 0, 1}, 0},  // summer time has ended at 01:10
      {kAtTenPast, Utc(2020, 11, 1, 5, 15, 0), {2020, 11, 1, 0, 5, 0, 0}, 0},  // winter time began after 00:10
      {kAtTenPast, Utc(2020, 3, 8, 7, 5, 0), {2020, 3, 8, 2, 14, 0, 0}, 0},    // 02:10 to 03:10 were skipped
      {kAtTenPast, Utc(2020, 3, 8, 7, 15, 0), {2020, 3, 8, 3, 5, 0, 1}, 0},
  };
  const std::string path = Path("slide");
  WriteFile(path, {1, 2, 3});
  for (const Case& c : cases) {
    const CalendarTime& set = c.Set;
    SCOPED_TRACE(testing::Message() << c.Zone << " read " << c.Read << " set " << set.Year << "-" << set.Month << "-"
                                    << set.Day << " " << set.Hour << ":" << set.Minute << ":" << set.Second << " dst "
                                    << set.IsDst);
    const ZoneScope zone(c.Zone);
    std::tm fields{};
    fields.tm_year = set.Year - 1900;
    fields.tm_mon = set.Month - 1;
    fields.tm_mday = set.Day;
    fields.tm_hour = set.Hour;
    fields.tm_min = set.Minute;
    fields.tm_sec = set.Second;
    fields.tm_isdst = set.IsDst;
    const std::time_t byMktime = std::mktime(&fields);
    if (c.Expected != 0) {
      EXPECT_EQ(byMktime, c.Expected) << "the case itself";
    }
    const timespec times[2] = {{c.Read, 0}, {c.Read, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    PosixPlatform platform;
    FileHandle handle = kNoFile;
    ASSERT_EQ(platform.OpenRead(path, &handle, /*readAhead=*/false), kErrorNone);
    CalendarTime read;
    if (c.Read != 0) {
      ASSERT_EQ(platform.GetFileTime(handle, &read), kErrorNone);
    }
    // The time set carries the offset of the one read, as the stamp's does.
    CalendarTime carried = set;
    carried.UtcOffset = read.UtcOffset;
    carried.HasUtcOffset = read.HasUtcOffset;
    EXPECT_EQ(platform.SetFileTime(handle, carried), kErrorNone);
    EXPECT_EQ(platform.Close(handle), kErrorNone);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, byMktime);
    EXPECT_EQ(status.st_mtim.tv_nsec, 0);
  }
}

// A time read carries the offset from UTC of the file's own time, in seconds east.
TEST_F(PosixPlatformTest, GetFileTimeCarriesItsOffset) {
  const std::string path = Path("slide");
  WriteFile(path, {1});
  struct Case {
    const char* Zone;
    std::time_t Time;
    long Offset;
  };
  const Case cases[] = {
      {"UTC", Utc(2020, 5, 6, 7, 8, 58), 0},
      {"XST-5:30", Utc(2020, 5, 6, 7, 8, 58), 19800},
      {"EST5EDT,M3.2.0,M11.1.0", Utc(2020, 7, 1, 12, 8, 58), -14400},
      {"EST5EDT,M3.2.0,M11.1.0", Utc(2020, 1, 1, 12, 8, 58), -18000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Zone);
    const ZoneScope zone(c.Zone);
    const timespec times[2] = {{c.Time, 0}, {c.Time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    FileHandle handle = kNoFile;
    ASSERT_EQ(platform_.OpenRead(path, &handle, /*readAhead=*/false), kErrorNone);
    CalendarTime read;
    EXPECT_EQ(platform_.GetFileTime(handle, &read), kErrorNone);
    EXPECT_TRUE(read.HasUtcOffset);
    EXPECT_EQ(read.UtcOffset, c.Offset);
    EXPECT_EQ(platform_.Close(handle), kErrorNone);
  }
}

// An owned file is closed once: by Close, checked, or at the end of its life, also after it was moved or opened
// again; a file that did not open is never closed.
TEST(OwnedFile, ClosesItsFileOnceWhereverItEnds) {
  MemoryPlatform memory;
  memory.AddFile("a", {1});
  memory.AddFile("b", {2});
  const auto closes = [&] {
    return std::count(memory.CallLog.begin(), memory.CallLog.end(), MemoryPlatform::Call::Close);
  };
  {
    OwnedFile first(memory);
    ASSERT_EQ(first.OpenRead("a", false), kErrorNone);
    OwnedFile second = std::move(first);
    EXPECT_EQ(first.Handle(), kNoFile);
    ASSERT_EQ(second.OpenRead("b", false), kErrorNone);  // "a" closed first
    EXPECT_EQ(closes(), 1);
    EXPECT_EQ(memory.OpenHandles(), 1u);
  }
  EXPECT_EQ(closes(), 2);
  EXPECT_EQ(memory.OpenHandles(), 0u);
  {
    OwnedFile file(memory);
    EXPECT_NE(file.OpenRead("missing", false), kErrorNone);
    ASSERT_EQ(file.OpenRead("a", false), kErrorNone);
    memory.FailCall = memory.Calls + 1;
    memory.FailError = kErrorAccessDenied;
    EXPECT_EQ(file.Close(), kErrorAccessDenied);
    EXPECT_EQ(file.Close(), kErrorNone);
  }
  EXPECT_EQ(closes(), 3);
}

}  // namespace
}  // namespace dwg2sld
