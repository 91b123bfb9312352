// The POSIX platform in process, in a temporary folder: the slide's temporary file.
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

}  // namespace
}  // namespace dwg2sld
