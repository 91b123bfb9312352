// Runs of the built program in a temporary folder: its transcript, status and clock, and the files it leaves.
#include "tests/support/process_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace dwg2sld::fixtures {
namespace {

namespace fs = std::filesystem;

// Reads both pipes to their end, giving up (and killing the program) after the seconds given.
void Drain(pid_t child, int out, int err, int seconds, RunResult* result) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result->Out, &result->Err};
  int open = 2;
  const std::time_t deadline = std::time(nullptr) + seconds;
  while (open > 0) {
    if (std::time(nullptr) > deadline) {
      kill(child, SIGKILL);
      ADD_FAILURE() << "the program did not end within " << seconds << " seconds";
      break;
    }
    if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
}

// The program and its arguments as exec takes them: the strings kept here, and the array of pointers into them that
// a null pointer ends. Neither copied nor moved, so that the pointers stay valid.
struct ArgumentVector {
  ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) : Strings{program} {
    Strings.insert(Strings.end(), arguments.begin(), arguments.end());
    for (std::string& text : Strings) Pointers.push_back(text.data());
    Pointers.push_back(nullptr);
  }
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  std::vector<std::string> Strings;
  std::vector<char*> Pointers;
};

}  // namespace

RunResult RunProgram(const std::string& program, const fs::path& folder, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "TZ=", 3) != 0) environment.emplace_back(*variable);
  }
  environment.push_back("TZ=" + options.Tz);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  ArgumentVector argv(program, arguments);

  RunResult result;
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  clock_gettime(CLOCK_REALTIME, &result.Before);
  const pid_t child = fork();
  if (child == 0) {
    int stdoutFd = out[1];
    if (options.Out == Stdout::DevFull) stdoutFd = open("/dev/full", O_WRONLY);
    if (options.Out == Stdout::ClosedPipe) {
      int unread[2];
      if (pipe(unread) != 0) _exit(126);
      close(unread[0]);
      stdoutFd = unread[1];
    }
    if (stdoutFd < 0 || dup2(stdoutFd, STDOUT_FILENO) < 0 || dup2(err[1], STDERR_FILENO) < 0) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    umask(options.Umask);
    if (options.FileSizeLimit != RLIM_INFINITY) {
      // SIGXFSZ keeps its default action: the program itself must turn the signal into a failing write.
      const rlimit limit{options.FileSizeLimit, options.FileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.AddressSpaceLimit != RLIM_INFINITY) {
      const rlimit limit{options.AddressSpaceLimit, options.AddressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (options.Unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    execve(argv.Pointers[0], argv.Pointers.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(out[0]);
    close(err[0]);
    return result;
  }
  Drain(child, out[0], err[0], options.TimeoutSeconds, &result);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  clock_gettime(CLOCK_REALTIME, &result.After);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

RunResult RunOnTerminal(const std::string& program, const fs::path& folder, const std::vector<std::string>& arguments,
                        int timeoutSeconds) {
  ArgumentVector argv(program, arguments);
  RunResult result;
  clock_gettime(CLOCK_REALTIME, &result.Before);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(argv.Pointers[0], argv.Pointers.data());
    _exit(127);
  }
  if (child < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return result;
  }
  // The terminal's reading ends (EIO) once the program, its only user, has ended.
  const std::time_t deadline = std::time(nullptr) + timeoutSeconds;
  pollfd fd = {terminal, POLLIN, 0};
  while (true) {
    if (std::time(nullptr) > deadline) {
      kill(child, SIGKILL);
      ADD_FAILURE() << "the program did not end within " << timeoutSeconds << " seconds";
      break;
    }
    if (poll(&fd, 1, 1000) < 0 && errno != EINTR) break;
    if (fd.revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      result.Out.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(terminal);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  clock_gettime(CLOCK_REALTIME, &result.After);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> TerminalScreen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0, savedRow = 0, savedColumn = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1B' && i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
      if (bytes[++i] == '7') {
        savedRow = row;
        savedColumn = column;
      } else {
        row = savedRow;
        column = savedColumn;
      }
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      if (++row == lines.size()) lines.emplace_back();
    } else if (c == '\x1B' && bytes.compare(i, 3, "\x1B[K") == 0) {
      if (column < lines[row].size()) lines[row].resize(column);
      i += 2;
    } else {
      std::string& line = lines[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

bool CanDropPrivileges(const std::string& program) {
  if (geteuid() != 0) return true;
  const pid_t child = fork();
  if (child == 0) {
    const bool dropped = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
    _exit(dropped && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Bytes> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct stat StatOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

void SetTimes(const fs::path& path, std::time_t access, std::time_t modification, long nanoseconds) {
  const timespec times[2] = {{access, 0}, {modification, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

void FolderTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "dwg2sld-run-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
}

void FolderTest::TearDown() {
  // Give every folder back its permissions so that it can be removed.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder_, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_symlink() && it->is_directory()) fs::permissions(it->path(), fs::perms::owner_all, error);
  }
  fs::remove_all(folder_, error);
}

std::vector<std::string> FolderTest::Listing() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_)) {
    std::string name = entry.path().lexically_relative(folder_).string();
    if (!entry.is_symlink() && entry.is_directory()) name += "/";  // a link is not followed: it may loop
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void FolderTest::OpenToEveryone() const {
  if (geteuid() != 0) return;
  fs::permissions(folder_, fs::perms::all);
}

}  // namespace dwg2sld::fixtures
