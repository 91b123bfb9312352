// The converter's platform on a POSIX system: the one place that knows errno.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace dwg2sld {
namespace {

constexpr int kOpenRead = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
constexpr char kTemporaryPrefix[] = ".dwg2sld-";
constexpr std::size_t kTemporarySuffixSize = 6;
constexpr int kTemporaryTries = 100;      // names already taken before the create gives up with EEXIST
constexpr mode_t kPermissionBits = 0777;  // what a replacing slide takes of the file it replaces
// The signals that end a run from outside, and SIGABRT, by which the runtime ends it should anything go wrong.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// The unfinished slide, for the signal handler: its folder's handle and its short name in fixed storage, since
// the handler may not allocate. They are written only while the handled signals are blocked, and pendingSet
// tells the handler whether they hold a name.
int pendingFolder = AT_FDCWD;
char pendingName[sizeof kTemporaryPrefix + kTemporarySuffixSize];
volatile std::sig_atomic_t pendingSet = 0;

void RemovePendingSlideAndDie(int signalNumber) {
  if (pendingSet != 0) unlinkat(pendingFolder, pendingName, 0);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Called with the handled signals blocked.
void SetPendingSlide(int folder, const std::string& name) {
  pendingFolder = folder;
  std::memcpy(pendingName, name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pendingSet = 1;
}

// After the temporary file is gone or renamed: from here a signal has nothing to remove.
void ClearPendingSlide() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pendingSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The splitmix64 finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15u;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

// A clock reading that costs no system call: the processor's time stamp counter where there is one (it touches
// no memory, not even the vDSO's time page), otherwise the clock through the vDSO.
std::uint64_t ClockTicks() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
#endif
}

// kTemporarySuffixSize characters from [A-Za-z0-9] that differ between runs and tries without a system call: the clock
// differs between runs, the stack's address between processes, and the counter between tries.
void FillTemporarySuffix(char* suffix) {
  static std::uint64_t counter = 0;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::uint64_t kLetters = sizeof kAlphabet - 1;
  const int onStack = 0;
  std::uint64_t value = Mix(ClockTicks());
  value = Mix(value ^ reinterpret_cast<std::uintptr_t>(&onStack));
  value = Mix(value ^ ++counter);
  for (std::size_t i = 0; i < kTemporarySuffixSize; ++i) {
    suffix[i] = kAlphabet[value % kLetters];
    value /= kLetters;
  }
}

// Makes a file of a fresh name with the handled signals blocked, so that none ends the run between the create and
// what made does with the new descriptor (tells the signal handler its name, or unlinks it): tries up to
// kTemporaryTries suffixes, written at suffix, while create (a descriptor, or -1 with errno) finds the name taken.
// The descriptor, or -1 with *error the create's errno.
template <typename Create, typename Made>
int CreateFreshlyNamed(char* suffix, Create&& create, Made&& made, int* error) {
  sigset_t handled;
  sigset_t previous;
  sigemptyset(&handled);
  for (const int signalNumber : kHandledSignals) sigaddset(&handled, signalNumber);
  sigprocmask(SIG_BLOCK, &handled, &previous);
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < kTemporaryTries; ++tries) {
    FillTemporarySuffix(suffix);
    fd = create();
    if (fd < 0 && errno != EEXIST) break;
  }
  *error = fd < 0 ? errno : 0;
  if (fd >= 0) made(fd);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return fd;
}

// Writes all size bytes at data to fd, again where a signal interrupts; name is the file's, for the error number.
int WriteAll(int fd, const void* data, std::size_t size, const std::string& name) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return MapErrno(errno, name);
    if (put == 0) return kErrorShortWrite;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return kErrorNone;
}

bool IsDirectory(const std::string& name) {
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int MapErrno(int error, const std::string& name) {
  switch (error) {
    case 0:
      return kErrorNone;
    case ENOENT:
      return IsDirectory(DirectoryOf(name)) ? kErrorFileNotFound : kErrorPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorShortWrite;
    default:
      return error;
  }
}

PosixPlatform::PosixPlatform() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  for (int signalNumber : kHandledSignals) {
    // A signal the caller ignores stays ignored (nohup, a job started in the background): it cannot end the run.
    struct sigaction inherited {};
    if (sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    signal(signalNumber, RemovePendingSlideAndDie);
  }
}

ProbeResult PosixPlatform::ProbeFile(const std::string& name) {
  ProbeResult probe;
  struct stat status {};
  const bool named = lstat(name.c_str(), &status) == 0;
  const int lstatError = named ? 0 : errno;
  if (lstatError == ENOENT || lstatError == ENOTDIR) {
    // The open would fail on the same missing name.
    probe.Error = MapErrno(lstatError, name);
    probe.Missing = lstatError == ENOENT;
    return probe;
  }
  probe.IsSymlink = named && S_ISLNK(status.st_mode);
  const int fd = open(name.c_str(), kOpenRead);
  if (fd < 0) {
    probe.Missing = errno == ENOENT;  // a link to nothing
    probe.Error = MapErrno(errno, name);
    // What the name leads to still tells what it is (a socket cannot be opened at all); a link is followed.
    if ((named && !probe.IsSymlink) || (probe.IsSymlink && stat(name.c_str(), &status) == 0)) {
      probe.Found = true;
      probe.IsRegular = S_ISREG(status.st_mode);
    }
    return probe;
  }
  // Unless the name is a link, lstat has already described the file that opened.
  if ((named && !probe.IsSymlink) || fstat(fd, &status) == 0) {
    probe.Found = true;
    probe.IsRegular = S_ISREG(status.st_mode);
    probe.IsWritable = (status.st_mode & S_IWUSR) != 0;
    probe.Device = static_cast<std::uint64_t>(status.st_dev);
    probe.Inode = static_cast<std::uint64_t>(status.st_ino);
  }
  if (close(fd) != 0) probe.Error = MapErrno(errno, name);
  return probe;
}

int PosixPlatform::OpenRead(const std::string& name, FileHandle* handle, bool readAhead) {
  const int fd = open(name.c_str(), kOpenRead);
  if (fd < 0) return MapErrno(errno, name);
  *handle = fd;
  if (readAhead) TakeReadAhead(fd);
  return kErrorNone;
}

void PosixPlatform::TakeReadAhead(FileHandle handle) {
  // A file that still holds the read-ahead (one not closed after a failed run, say) is read straight from where
  // it stands: its descriptor is put there first. Should that fail, it keeps the read-ahead, and the new file is
  // read straight.
  if (cachedFile_ != kNoFile && kernelPosition_ != position_ &&
      lseek(cachedFile_, static_cast<off_t>(position_), SEEK_SET) < 0)
    return;
  cachedFile_ = handle;
  cacheStart_ = 0;
  cacheLength_ = 0;
  position_ = 0;
  kernelPosition_ = 0;
}

int PosixPlatform::OpenSlideRead(const std::string& name, FileHandle* handle) {
  const int fd = open(name.c_str(), kOpenRead);
  if (fd < 0) return MapErrno(errno, name);
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? kErrorAccessDenied : MapErrno(errno, name);
    close(fd);
    return error;
  }
  *handle = fd;
  return kErrorNone;
}

namespace {

// Reads into the room bytes at data until at least least bytes are there; stops early at the end of the file
// (kErrorShortRead). *got counts the bytes read.
int ReadAtLeast(FileHandle handle, std::uint8_t* data, std::size_t least, std::size_t room, std::size_t* got) {
  *got = 0;
  while (*got < least) {
    const ssize_t part = read(handle, data + *got, room - *got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return MapErrno(errno, std::string());
    if (part == 0) return kErrorShortRead;
    *got += static_cast<std::size_t>(part);
  }
  return kErrorNone;
}

// Reads until size bytes are in data.
int ReadFully(FileHandle handle, std::uint8_t* data, std::size_t size, std::size_t* got) {
  return ReadAtLeast(handle, data, size, size, got);
}

}  // namespace

int PosixPlatform::ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) {
  // An ordinary read: the access time is the system's to update, as for any reader of the file.
  *got = 0;
  const int fd = open(name.c_str(), kOpenRead | O_NOFOLLOW);
  if (fd < 0) return MapErrno(errno, name);
  const int error = ReadFully(fd, data, size, got);
  close(fd);
  return error == kErrorShortRead ? kErrorNone : error;
}

int PosixPlatform::Read(FileHandle handle, std::uint8_t* data, std::size_t size) {
  std::size_t got = 0;
  if (handle != cachedFile_) return ReadFully(handle, data, size, &got);
  if (size == 0) return kErrorNone;
  // The part that the read-ahead already holds.
  if (position_ >= cacheStart_ && position_ < cacheStart_ + static_cast<std::int64_t>(cacheLength_)) {
    const std::size_t skip = static_cast<std::size_t>(position_ - cacheStart_);
    const std::size_t held = std::min(size, cacheLength_ - skip);
    std::memcpy(data, cache_ + skip, held);
    data += held;
    size -= held;
    position_ += static_cast<std::int64_t>(held);
    if (size == 0) return kErrorNone;
  }
  if (kernelPosition_ != position_) {
    if (lseek(handle, static_cast<off_t>(position_), SEEK_SET) < 0) return MapErrno(errno, std::string());
    kernelPosition_ = position_;
  }
  if (size >= sizeof cache_) {
    // Too large for the read-ahead: straight into the caller's memory.
    const int error = ReadFully(handle, data, size, &got);
    kernelPosition_ += static_cast<std::int64_t>(got);
    position_ = kernelPosition_;
    return error;
  }
  // The read-ahead is filled from here, as far as one read gives, but at least with the rest of this read.
  cacheStart_ = position_;
  const int error = ReadAtLeast(handle, cache_, size, sizeof cache_, &cacheLength_);
  kernelPosition_ = cacheStart_ + static_cast<std::int64_t>(cacheLength_);
  const std::size_t copied = std::min(size, cacheLength_);
  std::memcpy(data, cache_, copied);
  position_ += static_cast<std::int64_t>(copied);
  return error;
}

int PosixPlatform::Seek(FileHandle handle, std::int64_t offset) {
  if (handle == cachedFile_ && offset >= 0) {
    position_ = offset;  // the descriptor follows when a read needs it there
    return kErrorNone;
  }
  const off_t at = lseek(handle, static_cast<off_t>(offset), SEEK_SET);
  if (at < 0) return MapErrno(errno, std::string());
  if (handle == cachedFile_) position_ = kernelPosition_ = at;
  return kErrorNone;
}

int PosixPlatform::Size(FileHandle handle, std::int64_t* size) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return MapErrno(errno, std::string());
  *size = static_cast<std::int64_t>(status.st_size);
  return kErrorNone;
}

int PosixPlatform::Close(FileHandle handle) {
  if (handle == cachedFile_) cachedFile_ = kNoFile;
  return close(handle) != 0 && errno != EINTR ? MapErrno(errno, std::string()) : kErrorNone;
}

int PosixPlatform::MakeReplaceable(FileHandle handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return MapErrno(errno, std::string());
  if (!S_ISREG(status.st_mode)) return kErrorAccessDenied;
  if ((status.st_mode & S_IWUSR) != 0) return kErrorNone;  // already replaceable
  return fchmod(handle, (status.st_mode & 07777) | S_IWUSR) != 0 ? MapErrno(errno, std::string()) : kErrorNone;
}

int PosixPlatform::CreateReplacement(const std::string& name, SlideTarget target, FileHandle* handle, bool* inPlace) {
  // A plain file that the run's user may not write is not replaced either: a create-and-truncate of it would be
  // refused, and the rename must not get past that. A link is replaced, not written through.
  if (target == SlideTarget::RegularFile && access(name.c_str(), W_OK) != 0 && errno != ENOENT)
    return MapErrno(errno, name);
  if (target == SlideTarget::SpecialFile) {
    // A device or other special file is written in place: it cannot be replaced by a rename.
    const int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return MapErrno(errno, name);
    slideFile_ = *handle = fd;
    slideName_ = name;
    temporaryName_.clear();
    *inPlace = true;
    return kErrorNone;
  }
  // The temporary file is made, renamed and removed relative to a handle of the slide's folder: its name stays
  // short however long the folder's is, and a folder that may be written and searched but not read serves too.
  const std::size_t slash = name.rfind('/');
  int folder = AT_FDCWD;
  if (slash != std::string::npos) {
    folder = open(DirectoryOf(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return MapErrno(errno, name);
  }
  std::string temporary = std::string(kTemporaryPrefix) + std::string(kTemporarySuffixSize, 'X');
  char* const suffix = temporary.data() + temporary.size() - kTemporarySuffixSize;
  // From just before the create until the handler knows the name, no handled signal can end the run.
  int createError = 0;
  const int fd = CreateFreshlyNamed(
      suffix,
      [&] {
        // Created with 0666 so that the kernel applies the umask, as for any new file.
        return openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      },
      [&](int) {
        if (AfterExclusiveCreate != nullptr) AfterExclusiveCreate();
        SetPendingSlide(folder, temporary);
      },
      &createError);
  if (fd < 0) {
    if (folder != AT_FDCWD) close(folder);
    return MapErrno(createError, name);
  }
  slideFolder_ = folder;
  slideBase_ = slash == std::string::npos ? name : name.substr(slash + 1);
  temporaryName_ = temporary;
  slideName_ = name;
  slideFile_ = *handle = fd;
  *inPlace = false;
  return kErrorNone;
}

int PosixPlatform::Write(FileHandle handle, const std::uint8_t* data, std::size_t size) {
  return WriteAll(handle, data, size, slideName_);
}

void PosixPlatform::KeepReplacedFileMode(FileHandle handle) {
  struct stat replaced {};
  if (fstatat(slideFolder_, slideBase_.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode))
    return;
  // Only root may give a file away; anyone may give it one of their own groups. Refusals are ignored.
  if (fchown(handle, replaced.st_uid, replaced.st_gid) != 0)
    static_cast<void>(fchown(handle, static_cast<uid_t>(-1), replaced.st_gid));
  static_cast<void>(fchmod(handle, replaced.st_mode & kPermissionBits));
}

void PosixPlatform::ForgetTemporaryFile() {
  ClearPendingSlide();
  temporaryName_.clear();
  if (slideFolder_ >= 0) close(slideFolder_);
  slideFolder_ = AT_FDCWD;
}

int PosixPlatform::CommitReplacement(FileHandle handle) {
  if (!temporaryName_.empty()) KeepReplacedFileMode(handle);
  slideFile_ = kNoFile;
  if (close(handle) != 0 && errno != EINTR) {
    const int error = MapErrno(errno, slideName_);
    DropReplacement();
    return error;
  }
  if (temporaryName_.empty()) return kErrorNone;
  if (renameat(slideFolder_, temporaryName_.c_str(), slideFolder_, slideBase_.c_str()) != 0) {
    const int error = MapErrno(errno, slideName_);
    DropReplacement();
    return error;
  }
  ForgetTemporaryFile();
  return kErrorNone;
}

int PosixPlatform::CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) {
  *copied = false;
  if (from == cachedFile_) return kErrorNone;  // its reads go through the read-ahead, which knows its position
  loff_t in = static_cast<loff_t>(start);
  bool first = true;
  while (size > 0) {
    const ssize_t moved = copy_file_range(from, &in, to, nullptr, static_cast<std::size_t>(size), 0);
    if (moved < 0 && errno == EINTR) continue;
    // Not between these files (other file systems, an older kernel, a kind of file it does not copy): nothing
    // was copied, and the caller copies through the process.
    if (moved < 0 && first && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
      return kErrorNone;
    if (moved < 0) return MapErrno(errno, slideName_);
    if (moved == 0) return kErrorShortRead;  // the source ends first
    *copied = true;
    first = false;
    size -= moved;
  }
  *copied = true;
  return kErrorNone;
}

int PosixPlatform::Flush(FileHandle handle) {
  while (fsync(handle) != 0) {
    if (errno != EINTR) return MapErrno(errno, slideName_);
  }
  return kErrorNone;
}

namespace {

// Waits for the exclusive lock of the open file; 0 or the errno.
int LockWhole(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int PosixPlatform::LockExclusive(const std::string& name, FileHandle* lock) {
  *lock = kNoFile;
  // The folder's lock covers a library that does not exist yet, and outlives the renames onto its name.
  const int folder = open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    if (const int error = LockWhole(folder)) {
      close(folder);
      return MapErrno(error, name);
    }
    *lock = folder;
    return kErrorNone;
  }
  // No folder: nothing is there to protect, and the library's temporary file cannot be made there either.
  if (errno == ENOENT || errno == ENOTDIR) return kErrorNone;
  // A folder that may be searched but not read: the library itself, until the name still leads to the file locked
  // (another run may have renamed its new library onto the name while this one waited).
  for (;;) {
    const int fd = open(name.c_str(), kOpenRead);
    if (fd < 0) return kErrorNone;  // nothing there that can be locked: the library is judged as it stands
    struct stat locked {};
    if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      close(fd);
      return kErrorNone;  // not a library's file: the judgement refuses it
    }
    if (BeforeFileLock != nullptr) BeforeFileLock();
    if (const int error = LockWhole(fd)) {
      close(fd);
      return MapErrno(error, name);
    }
    struct stat named {};
    if (fstat(fd, &locked) == 0 && stat(name.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      *lock = fd;
      return kErrorNone;
    }
    close(fd);
  }
}

void PosixPlatform::Unlock(FileHandle lock) {
  if (lock != kNoFile) close(lock);  // the lock goes with the descriptor
}

void PosixPlatform::DiscardReplacement(FileHandle handle) {
  if (handle != kNoFile && handle == slideFile_) DropReplacement();
}

void PosixPlatform::DropReplacement() {
  if (slideFile_ != kNoFile) close(slideFile_);
  slideFile_ = kNoFile;
  if (!temporaryName_.empty()) unlinkat(slideFolder_, temporaryName_.c_str(), 0);
  ForgetTemporaryFile();
}

int PosixPlatform::GetFileTime(FileHandle handle, CalendarTime* time) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return MapErrno(errno, std::string());
  if (!S_ISREG(status.st_mode)) return kErrorAccessDenied;
  struct tm fields {};
  const time_t seconds = status.st_mtim.tv_sec;
  if (localtime_r(&seconds, &fields) == nullptr) return EOVERFLOW;
  *time = CalendarTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                       fields.tm_min,         fields.tm_sec,     fields.tm_isdst};
  time->UtcOffset = fields.tm_gmtoff;
  time->HasUtcOffset = true;
  return kErrorNone;
}

namespace {

// The seconds of the local calendar time from the UTC offset it carries, when that offset fits.
bool LocalSecondsFromOffset(const CalendarTime& time, const struct tm& fields, time_t* seconds) {
  // mktime looks at the zone's file again on every call; the offset of the time as it was read usually fits, and
  // localtime_r, which loaded the zone once, tells whether it does.
  if (!time.HasUtcOffset) return false;
  struct tm universal = fields;
  const time_t asUtc = timegm(&universal);
  if (asUtc == static_cast<time_t>(-1)) return false;
  const time_t candidate = asUtc - static_cast<time_t>(time.UtcOffset);
  struct tm local {};
  if (localtime_r(&candidate, &local) == nullptr) return false;
  const bool same = local.tm_year + 1900 == time.Year && local.tm_mon + 1 == time.Month && local.tm_mday == time.Day &&
                    local.tm_hour == time.Hour && local.tm_min == time.Minute && local.tm_sec == time.Second &&
                    (time.IsDst < 0 || local.tm_isdst == time.IsDst);
  if (same) *seconds = candidate;
  return same;
}

}  // namespace

int PosixPlatform::SetFileTime(FileHandle handle, const CalendarTime& time) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return MapErrno(errno, std::string());
  if (!S_ISREG(status.st_mode)) return kErrorAccessDenied;
  struct tm fields {};
  fields.tm_year = time.Year - 1900;
  fields.tm_mon = time.Month - 1;
  fields.tm_mday = time.Day;
  fields.tm_hour = time.Hour;
  fields.tm_min = time.Minute;
  fields.tm_sec = time.Second;
  fields.tm_isdst = time.IsDst;
  time_t seconds = 0;
  if (!LocalSecondsFromOffset(time, fields, &seconds)) {
    errno = 0;
    seconds = mktime(&fields);
    if (seconds == static_cast<time_t>(-1) && errno != 0) return MapErrno(errno, std::string());
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};  // access time kept, modification set
  return futimens(handle, times) != 0 ? MapErrno(errno, std::string()) : kErrorNone;
}

int PosixPlatform::WriteConsole(const char* text, std::size_t size) {
  return WriteAll(STDOUT_FILENO, text, size, std::string());
}

int PosixPlatform::WriteDiagnostic(const char* text, std::size_t size) {
  return WriteAll(STDERR_FILENO, text, size, std::string());
}

bool PosixPlatform::DiagnosticIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int PosixPlatform::MayWrite(const std::string& name) {
  return access(name.c_str(), W_OK) != 0 ? MapErrno(errno, name) : kErrorNone;
}

int PosixPlatform::CreateScratch(const std::string& nearName, FileHandle* handle) {
  // A file without a name in the folder, where its file system has them; otherwise one named there and unlinked
  // at once, which the signals that end a run cannot find in between (they are blocked).
  // Beside the name, on its file system, unless its folder does not exist (yet): then in the system's.
  std::string folder = DirectoryOf(nearName);
  if (!IsDirectory(folder)) folder = P_tmpdir;
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = folder + "/" + kTemporaryPrefix + std::string(kTemporarySuffixSize, 'X');
    char* const suffix = name.data() + name.size() - kTemporarySuffixSize;
    int createError = 0;
    fd = CreateFreshlyNamed(
        suffix, [&] { return open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600); },
        [&](int) { unlink(name.c_str()); }, &createError);
    if (fd < 0) return MapErrno(createError, nearName);
  }
  if (fd < 0) return MapErrno(errno, nearName);
  *handle = fd;
  return kErrorNone;
}

void PosixPlatform::AbandonRun(int status) {
  DropReplacement();
  Exit(status);
}

void* PosixPlatform::Allocate(std::size_t size) { return std::malloc(size); }

void* PosixPlatform::AllocateZeroed(std::size_t size) { return std::calloc(1, size); }

void PosixPlatform::Release(void* block) { std::free(block); }

void PosixPlatform::Exit(int status) { _exit(status); }

}  // namespace dwg2sld
