// The one seam between the converter and the operating system: files, file times, console, memory, exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/error_numbers.h"

namespace dwg2sld {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// What a probe learns about an existing name.
struct ProbeResult {
  int Error = kErrorNone;   // the open's error number; 0 when the name opened and closed
  bool Found = false;       // what the name leads to (through any links) was found, even when the open failed
  bool IsRegular = false;   // what it leads to is a plain file, not a directory, FIFO, device or socket
  bool IsSymlink = false;   // the name itself is a symbolic link
  bool IsWritable = false;  // the file has its owner's write permission
  bool Missing = false;     // the name leads to nothing (ENOENT, also through a dangling link): a file may be made
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

// What stands at the slide's name before the slide is written, as the output probe found it.
enum class SlideTarget {
  New,          // nothing
  RegularFile,  // a plain file, which the slide replaces
  Link,         // a symbolic link, dangling or not, which the slide replaces (never what it points to)
  SpecialFile,  // a device, FIFO, folder or other file that is not plain, which the slide is written into
};

// The target a probe of the slide's name describes. The name itself decides: a link is a link even when what it
// leads to is missing.
inline SlideTarget SlideTargetOf(const ProbeResult& probe) {
  if (probe.IsSymlink) return SlideTarget::Link;
  if (!probe.Found) return SlideTarget::New;
  return probe.IsRegular ? SlideTarget::RegularFile : SlideTarget::SpecialFile;
}

// A file's modification time as local calendar fields.
struct CalendarTime {
  int Year = 1980;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int IsDst = -1;  // daylight saving flag of the local time, carried back unchanged
  // The offset from UTC, in seconds east, of the time read, carried back unchanged: it spares setting the time a
  // search for its offset. HasUtcOffset is false for a time that was not read from a file.
  long UtcOffset = 0;
  bool HasUtcOffset = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens the name read-only without blocking, learns what it is, and closes it again.
  virtual ProbeResult ProbeFile(const std::string& name) = 0;

  // Opens an existing file read-only. Returns the error number; *handle is set on success. With readAhead, the
  // file is read through a buffer of read-ahead until it is closed: the drawing, read in many small pieces. The
  // buffer serves one file, the latest opened so; a file that held it before is read straight from then on.
  virtual int OpenRead(const std::string& name, FileHandle* handle, bool readAhead) = 0;
  // Opens the slide read-only to set its time, as OpenRead does, but refuses a folder (5).
  virtual int OpenSlideRead(const std::string& name, FileHandle* handle) = 0;
  // Opens a plain file read-only (not through a symbolic link), reads up to its first size bytes and closes it
  // again. *got is how many it holds, fewer than size for a shorter file; an error when it cannot be read.
  virtual int ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) = 0;
  // Reads exactly size bytes; fewer is kErrorShortRead.
  virtual int Read(FileHandle handle, std::uint8_t* data, std::size_t size) = 0;
  virtual int Seek(FileHandle handle, std::int64_t offset) = 0;
  virtual int Size(FileHandle handle, std::int64_t* size) = 0;
  virtual int Close(FileHandle handle) = 0;

  // Gives an open plain file its owner's write permission, so that it can be replaced.
  virtual int MakeReplaceable(FileHandle handle) = 0;

  // Starts writing a replacement of the file at name (a slide, or a slide library): a temporary file beside name
  // that CommitReplacement renames onto it, or, when target says
  // that name is an existing file that is not a plain file (a device, say), that file itself (*inPlace is then
  // true). A plain file at name that the run's user may not write is refused before anything is made.
  virtual int CreateReplacement(const std::string& name, SlideTarget target, FileHandle* handle, bool* inPlace) = 0;
  // Writes all size bytes; fewer is kErrorShortWrite.
  virtual int Write(FileHandle handle, const std::uint8_t* data, std::size_t size) = 0;
  // Copies size bytes from offset start of the file open at from to where the file open at to stands (which moves
  // on by as many), within the kernel, which may share the blocks instead of copying them. *copied is false, with
  // nothing copied and 0 returned, where the system cannot copy so between these files: the caller then reads
  // and writes the bytes itself.
  virtual int CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) = 0;
  // Closes the replacement and puts it in place under its name. A temporary file that replaces a plain file takes
  // that file's permission bits and, where the system allows, its owner and group.
  virtual int CommitReplacement(FileHandle handle) = 0;
  // Flushes what was written to the file open at handle to the disk, so that a replacement put in place after it
  // holds its bytes even when the system stops soon after.
  virtual int Flush(FileHandle handle) = 0;
  // Throws away the replacement open at handle, started and not committed; nothing for any other handle (kNoFile,
  // or a replacement already committed). One replacement at a time is in progress. Never fails.
  virtual void DiscardReplacement(FileHandle handle) = 0;

  // Takes an exclusive lock that other runs taking it for the same name wait for, held until Unlock (or the end of
  // the process): the lock of the name's folder, or, where that folder cannot be read, of the file at name itself
  // as long as the name still leads to it once locked. *lock is kNoFile when there is nothing to lock (no folder;
  // or an unreadable folder and no file at name that can be read). Waits as long as another run holds it.
  virtual int LockExclusive(const std::string& name, FileHandle* lock) = 0;
  // Releases a lock that LockExclusive took; nothing for kNoFile.
  virtual void Unlock(FileHandle lock) = 0;

  // Modification time of an open plain file; an error for any other kind of file.
  virtual int GetFileTime(FileHandle handle, CalendarTime* time) = 0;
  virtual int SetFileTime(FileHandle handle, const CalendarTime& time) = 0;

  // Writes to standard output at once.
  virtual int WriteConsole(const char* text, std::size_t size) = 0;
  // Writes to standard error at once: the usage messages and the progress line, which are not part of the
  // transcript.
  virtual int WriteDiagnostic(const char* text, std::size_t size) = 0;
  // Whether standard error is a terminal, where a progress line may be shown.
  virtual bool DiagnosticIsTerminal() = 0;

  // Whether the run's user may write what the name leads to (links followed): 0, or the refusal's error number.
  virtual int MayWrite(const std::string& name) = 0;
  // Creates a scratch file without a name (nothing is left of it when it is closed or the run ends), in the
  // folder of nearName where the system allows, for slides collected before they are copied elsewhere. It is
  // written with Write, read with Seek and Read, and closed with Close.
  virtual int CreateScratch(const std::string& nearName, FileHandle* handle) = 0;

  // Ends a run that cannot go on (its memory is exhausted) with status, after its report: a replacement in progress
  // is thrown away first.
  [[noreturn]] virtual void AbandonRun(int status) = 0;

  // Buffers of the conversion; nullptr when memory is exhausted. Allocate's bytes are not set.
  virtual void* Allocate(std::size_t size) = 0;
  // Allocate, with every byte 0. A system that hands out fresh pages zeroed serves a large block without writing
  // it, so that its pages that are only ever read cost no memory.
  virtual void* AllocateZeroed(std::size_t size) {
    void* block = Allocate(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
  }
  virtual void Release(void* block) = 0;
};

// A file open for reading that closes itself at the end of its life, unchecked; Close closes it checked. Moves only.
class OwnedFile {
 public:
  explicit OwnedFile(Platform& platform) : platform_(&platform) {}
  OwnedFile(OwnedFile&& other) noexcept : platform_(other.platform_), handle_(std::exchange(other.handle_, kNoFile)) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      Drop();
      platform_ = other.platform_;
      handle_ = std::exchange(other.handle_, kNoFile);
    }
    return *this;
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { Drop(); }

  // Opens name as Platform::OpenRead does (a file held before is closed first); the open's error number.
  int OpenRead(const std::string& name, bool readAhead) {
    Drop();
    return platform_->OpenRead(name, &handle_, readAhead);
  }
  FileHandle Handle() const { return handle_; }
  // Closes the file: the close's error number (none when it was not open).
  int Close() {
    const FileHandle handle = std::exchange(handle_, kNoFile);
    return handle == kNoFile ? kErrorNone : platform_->Close(handle);
  }

 private:
  void Drop() {
    if (handle_ != kNoFile) static_cast<void>(platform_->Close(std::exchange(handle_, kNoFile)));
  }

  Platform* platform_;
  FileHandle handle_ = kNoFile;
};

}  // namespace dwg2sld
