// The system calls of a conversion without the conversion: probes, reads of the drawing, the slide written under a
// temporary name, stamped and renamed, the transcript, and the signal handlers, as dwg2sld makes them, with no
// decoding or run extraction in between. What a run costs beyond this is the conversion's own work. With --many it
// makes the calls of many drawings in one process, one drawing after the other, as a batch does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

namespace {

// The largest slide of the largest canvas (6,553,600 pixels with --all-releases), which also holds the largest
// picture entry read; pages never touched cost nothing.
constexpr std::size_t kBufferSize = 33 + std::size_t{10} * 6553600;
unsigned char buffer[kBufferSize];
constexpr int kMaxSizes = 1024;
constexpr char kTemporaryName[] = ".dwg2sld-sequence";

// Comma-separated byte counts into sizes; false unless all are numbers whose sum fits the buffer.
bool ParseSizes(const char* text, std::size_t* sizes, int* count) {
  std::size_t total = 0;
  *count = 0;
  while (*text != '\0') {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *count == kMaxSizes || value > kBufferSize - total) return false;
    total += static_cast<std::size_t>(value);
    sizes[(*count)++] = static_cast<std::size_t>(value);
    text = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') return false;
  }
  return true;
}

void RemoveAndLeave(int) {
  unlink(kTemporaryName);
  _exit(1);
}

// Opens a name read-only, without blocking, as the converter's probes and stamp do.
int OpenProbe(const char* name) { return open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

bool ReadAll(int file, unsigned char* at, std::size_t size) {
  return read(file, at, size) == static_cast<ssize_t>(size);
}

// Once a process: SIGPIPE and SIGXFSZ ignored; the signals that end a run remove the temporary file.
void HandleSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction leave {};
  leave.sa_handler = RemoveAndLeave;
  // Each one's handler is looked at before it is set, as the converter does.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    sigaction(signal, &leave, nullptr);
  }
}

// The look at a new slide's folder: its name's part before the last slash, "." without one.
void StatFolder(const char* slide) {
  const char* const slash = std::strrchr(slide, '/');
  struct stat status {};
  if (slash == nullptr) {
    stat(".", &status);
    return;
  }
  const std::string folder(slide, slash == slide ? 1 : static_cast<std::size_t>(slash - slide));
  stat(folder.c_str(), &status);
}

// One drawing's calls, the slide's bytes taken from the buffer: 0, or 1 when a call fails.
int Convert(const char* drawing, const char* slide, const std::size_t* reads, int readCount, const std::size_t* writes,
            int writeCount) {
  struct stat status {};
  if (lstat(drawing, &status) != 0) return 1;
  int file = OpenProbe(drawing);
  if (file < 0) return 1;
  close(file);
  bool replaced = false;
  if (lstat(slide, &status) == 0 && (file = OpenProbe(slide)) >= 0) {
    replaced = true;
    close(file);
    // The look at the older slide's first bytes: is it a drawing?
    if (S_ISREG(status.st_mode) &&
        (file = open(slide, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW)) >= 0) {
      unsigned char start[64];
      static_cast<void>(read(file, start, sizeof start));
      close(file);
    }
  } else {
    StatFolder(slide);
  }

  const int input = OpenProbe(drawing);
  if (input < 0 || fstat(input, &status) != 0 || !ReadAll(input, buffer, reads[0])) {
    if (input >= 0) close(input);
    return 1;
  }
  if (replaced) static_cast<void>(access(slide, W_OK));
  sigset_t handled;
  sigset_t previous;
  sigemptyset(&handled);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&handled, signal);
  sigprocmask(SIG_BLOCK, &handled, &previous);
  int output = open(kTemporaryName, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (output < 0 && errno == EEXIST && unlink(kTemporaryName) == 0)
    output = open(kTemporaryName, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  bool done = output >= 0 && write(output, buffer, writes[0]) == static_cast<ssize_t>(writes[0]);
  std::size_t at = reads[0];
  for (int k = 1; done && k < readCount; at += reads[k++]) done = ReadAll(input, buffer + at, reads[k]);
  for (int k = 1; done && k < writeCount; ++k)
    done = write(output, buffer, writes[k]) == static_cast<ssize_t>(writes[k]);
  // The stamp through the temporary file's handle, then the replaced slide's permissions, then the rename.
  done = done && fstat(output, &status) == 0;
  if (done) {
    struct tm fields {};
    localtime_r(&status.st_mtime, &fields);
    done = fstat(output, &status) == 0;
  }
  if (done) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {status.st_mtime, 0}};
    futimens(output, times);
    if (fstatat(AT_FDCWD, slide, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
      static_cast<void>(fchown(output, status.st_uid, status.st_gid));
      static_cast<void>(fchmod(output, status.st_mode & 0777));
    }
  }
  if (output >= 0 && close(output) != 0) done = false;
  done = done && renameat(AT_FDCWD, kTemporaryName, AT_FDCWD, slide) == 0;
  if (!done) unlink(kTemporaryName);
  close(input);
  // The transcript in one write at the end of the drawing.
  static constexpr char kTranscript[] = "\r\nDRAWING.DWG\r\nR14 216x140\r\n";
  write(STDOUT_FILENO, kTranscript, sizeof kTranscript - 1);
  return done ? 0 : 1;
}

// The whole of a file, or of standard input for "-"; false when it cannot be read.
bool ReadList(const char* name, std::string* text) {
  const int file = std::strcmp(name, "-") == 0 ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char block[65536];
  ssize_t count = 0;
  while ((count = read(file, block, sizeof block)) > 0) text->append(block, static_cast<std::size_t>(count));
  if (file != STDIN_FILENO) close(file);
  return count == 0;
}

// The next field of a line, ended by a space or a tab, NUL-terminated in place; nullptr at the line's end.
char* NextField(char** at) {
  while (**at == ' ' || **at == '\t') ++*at;
  if (**at == '\0') return nullptr;
  char* const field = *at;
  while (**at != ' ' && **at != '\t' && **at != '\0') ++*at;
  if (**at != '\0') *(*at)++ = '\0';
  return field;
}

// The calls of every drawing of the list, one line "DRAWING SLIDE READS WRITES" each (empty lines skipped), in
// turn: 0, 1 at the first drawing whose calls fail, 2 at the first line that is not of that shape.
int ConvertMany(const char* list) {
  std::string text;
  if (!ReadList(list, &text)) return 1;
  std::size_t reads[kMaxSizes];
  std::size_t writes[kMaxSizes];
  int readCount = 0;
  int writeCount = 0;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    text[end] = '\0';  // the list's last line may end without a newline; then this is its terminator
    char* at = text.data() + begin;
    begin = end + 1;
    char* const drawing = NextField(&at);
    if (drawing == nullptr) continue;
    char* const slide = NextField(&at);
    char* const readList = slide == nullptr ? nullptr : NextField(&at);
    char* const writeList = readList == nullptr ? nullptr : NextField(&at);
    if (writeList == nullptr || NextField(&at) != nullptr || !ParseSizes(readList, reads, &readCount) ||
        !ParseSizes(writeList, writes, &writeCount) || readCount == 0 || writeCount == 0)
      return 2;
    if (Convert(drawing, slide, reads, readCount, writes, writeCount) != 0) return 1;
  }
  return 0;
}

}  // namespace

// dwg2sld_sequence DRAWING SLIDE READS WRITES, each of READS and WRITES a comma-separated list of byte counts
// dwg2sld_sequence --many LIST, LIST a file (- for standard input) of lines DRAWING SLIDE READS WRITES
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--many") == 0) {
    HandleSignals();
    return ConvertMany(argv[2]);
  }
  std::size_t reads[kMaxSizes];
  std::size_t writes[kMaxSizes];
  int readCount = 0;
  int writeCount = 0;
  if (argc != 5 || !ParseSizes(argv[3], reads, &readCount) || !ParseSizes(argv[4], writes, &writeCount) ||
      readCount == 0 || writeCount == 0)
    return 2;
  HandleSignals();
  return Convert(argv[1], argv[2], reads, readCount, writes, writeCount);
}
