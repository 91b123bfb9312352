// Runs of the built program in a temporary folder: its transcript, status and clock, and the files it leaves.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"

namespace dwg2sld::fixtures {

// The user and group that unprivileged runs take: nobody.
inline constexpr uid_t kNobody = 65534;

// Where the program's standard output goes.
enum class Stdout { Pipe, DevFull, ClosedPipe };

struct RunOptions {
  std::string Tz = "UTC";
  mode_t Umask = 022;
  rlim_t FileSizeLimit = RLIM_INFINITY;      // a small limit stands in for a full disk (ulimit -f)
  rlim_t AddressSpaceLimit = RLIM_INFINITY;  // a small limit leaves the run short of memory (ulimit -v)
  Stdout Out = Stdout::Pipe;
  bool Unprivileged = false;  // run as nobody, so that permissions hold when the tests run as root
  int TimeoutSeconds = 10;    // after which the program is killed and the run fails
};

struct RunResult {
  std::string Out;
  std::string Err;
  int Status = -1;  // exit status, or -1 when the program did not exit normally
  timespec Before{};
  timespec After{};
};

// Runs program in folder with the arguments, TZ set and nothing else of the environment changed; gives up (and
// kills the program) after the options' timeout.
RunResult RunProgram(const std::string& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunOptions& options = {});

// Runs program in folder as from a user's terminal: standard input, output and error one pseudo-terminal. Out is
// all the terminal was sent, output and error in the order written (the terminal's line-end translation, LF sent
// as CR LF, included); Err stays empty.
RunResult RunOnTerminal(const std::string& program, const std::filesystem::path& folder,
                        const std::vector<std::string>& arguments, int timeoutSeconds = 10);

// The lines a terminal shows once the bytes were sent to it: CR returns to the line's start, LF moves a line down,
// ESC [ K erases to the line's end, ESC 7 saves the cursor's place and ESC 8 goes back to it, any other byte takes
// the place at the cursor; blanks at a line's end dropped.
std::vector<std::string> TerminalScreen(const std::string& bytes);

// Whether a child of a root test can become nobody and still run program (a checkout under a private home
// folder cannot be reached), so that permission cases still run as root.
bool CanDropPrivileges(const std::string& program);

Bytes ReadBytes(const std::filesystem::path& path);
// The file's bytes, or nothing when it cannot be opened (a drawing of the corpus that is not there).
std::optional<Bytes> ReadFile(const std::filesystem::path& path);
// Writes the file whole, making its folders first.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

// The file's own status, not that of what a symbolic link points to.
struct stat StatOf(const std::filesystem::path& path);
void SetTimes(const std::filesystem::path& path, std::time_t access, std::time_t modification, long nanoseconds);
std::time_t Utc(int year, int month, int day, int hour, int minute, int second);

// A fresh temporary folder for each test, removed after it whatever permissions the test left in it.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
  void Write(const std::string& name, const Bytes& bytes) const { WriteBytes(Path(name), bytes); }
  Bytes Read(const std::string& name) const { return ReadBytes(Path(name)); }

  // Every name in the folder, folders marked with a trailing "/", in order.
  std::vector<std::string> Listing() const;

  // Lets nobody work in the folder when the tests run as root.
  void OpenToEveryone() const;

  std::filesystem::path folder_;
};

}  // namespace dwg2sld::fixtures
