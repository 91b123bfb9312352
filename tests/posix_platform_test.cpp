// The POSIX platform in process, in a temporary folder: probes and the slide's temporary file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix_platform.h"

namespace dwg2sld {
namespace {

namespace fs = std::filesystem;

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
    ASSERT_EQ(platform_.CreateSlide(Path("sub/out.sld"), &file), kErrorNone);
    const std::vector<std::string> pending = Listing();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0], "sub");
    const std::string temporary = fs::path(pending[1]).filename().string();
    EXPECT_EQ(fs::path(pending[1]).parent_path(), "sub");
    EXPECT_TRUE(IsTemporaryName(temporary)) << temporary;
    EXPECT_TRUE(seen.insert(temporary).second) << "name used twice: " << temporary;
    platform_.DiscardSlide();
    EXPECT_EQ(Listing(), std::vector<std::string>{"sub"});

    ASSERT_EQ(platform_.CreateSlide(Path("sub/out.sld"), &file), kErrorNone);
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(platform_.Write(file, bytes, sizeof bytes), kErrorNone);
    EXPECT_EQ(platform_.CommitSlide(file), kErrorNone);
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
  fs::create_symlink("file", folder_ / "link");
  fs::create_symlink("missing", folder_ / "dangling");
  fs::create_symlink("loop", folder_ / "loop");
  fs::create_directory_symlink("dir", folder_ / "dirlink");
  struct Case {
    std::string Name;
    int Error;
    bool Regular;
    bool Symlink;
    std::string Target;  // the file whose device and inode the probe gives, when it opens
  };
  const Case cases[] = {
      {"file", kErrorNone, true, false, "file"},
      {"dir", kErrorNone, false, false, "dir"},
      {"dir/", kErrorNone, false, false, "dir"},
      {"pipe", kErrorNone, false, false, "pipe"},  // opened without waiting for a writer
      {"link", kErrorNone, true, true, "file"},
      {"dirlink", kErrorNone, false, true, "dir"},
      {"dirlink/", kErrorNone, false, false, "dir"},  // the slash makes lstat follow the link
      {"dangling", kErrorFileNotFound, false, true, ""},
      {"loop", kErrorPathNotFound, false, true, ""},
      {"missing", kErrorFileNotFound, false, false, ""},
      {"nowhere/missing", kErrorPathNotFound, false, false, ""},
      {"file/missing", kErrorPathNotFound, false, false, ""},  // a file where a folder should be
      {"file/", kErrorPathNotFound, false, false, ""},
      {"link/", kErrorPathNotFound, false, false, ""},
      {std::string(5000, 'x'), kErrorPathNotFound, false, false, ""},  // too long a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name.substr(0, 20));
    const ProbeResult probe = platform_.ProbeFile(Path(c.Name));
    EXPECT_EQ(probe.Error, c.Error);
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

// A device is written in place and any other name through a temporary file, whichever name was probed last.
// Only discards follow, so that nothing is ever renamed onto the device.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Probed + " then " + c.Slide);
    if (!c.Probed.empty()) static_cast<void>(platform_.ProbeFile(c.Probed));
    FileHandle handle = kNoFile;
    ASSERT_EQ(platform_.CreateSlide(c.Slide, &handle), kErrorNone);
    struct stat status {};
    ASSERT_EQ(fstat(handle, &status), 0);
    EXPECT_EQ(S_ISCHR(status.st_mode), c.InPlace);
    EXPECT_EQ(Listing().size(), c.InPlace ? 0u : 1u);
    platform_.DiscardSlide();
    EXPECT_TRUE(Listing().empty());
  }
}

}  // namespace
}  // namespace dwg2sld
