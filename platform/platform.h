// The one seam between the converter and the operating system: files, file times, console, memory, exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dwg2sld {

// Error numbers of the converter. Platform refusals keep their own small numbers (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, or the raw errno); these are the converter's.
inline constexpr int kErrorNone = 0;
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorTooManyOpenFiles = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorShortRead = 100;
inline constexpr int kErrorShortWrite = 101;
inline constexpr int kErrorFileNotOpen = 103;
inline constexpr int kErrorOutOfMemory = 203;

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// What a probe learns about an existing name.
struct ProbeResult {
  int Error = kErrorNone;   // the open's error number; 0 when the name opened and closed
  bool Found = false;       // what the name leads to (through any links) was found, even when the open failed
  bool IsRegular = false;   // what it leads to is a plain file, not a directory, FIFO, device or socket
  bool IsSymlink = false;   // the name itself is a symbolic link
  bool IsWritable = false;  // the file has its owner's write permission
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

// A file's modification time as local calendar fields.
struct CalendarTime {
  int Year = 1980;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int IsDst = -1;  // daylight saving flag of the local time, carried back unchanged
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens the name read-only without blocking, learns what it is, and closes it again.
  virtual ProbeResult ProbeFile(const std::string& name) = 0;

  // Opens an existing file read-only. Returns the error number; *handle is set on success.
  virtual int OpenRead(const std::string& name, FileHandle* handle) = 0;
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

  // Starts writing the slide: a temporary file beside name that CommitSlide renames onto it, or, when name is
  // an existing file that is not a plain file (a device, say), that file itself (*inPlace is then true).
  virtual int CreateSlide(const std::string& name, FileHandle* handle, bool* inPlace) = 0;
  // Writes all size bytes; fewer is kErrorShortWrite.
  virtual int Write(FileHandle handle, const std::uint8_t* data, std::size_t size) = 0;
  // Closes the slide and puts it in place under its name. A temporary file that replaces a plain file takes
  // that file's permission bits and, where the system allows, its owner and group.
  virtual int CommitSlide(FileHandle handle) = 0;
  // Throws away a slide that was started and not committed. Never fails.
  virtual void DiscardSlide() = 0;

  // Modification time of an open plain file; an error for any other kind of file.
  virtual int GetFileTime(FileHandle handle, CalendarTime* time) = 0;
  virtual int SetFileTime(FileHandle handle, const CalendarTime& time) = 0;

  // Writes to standard output at once.
  virtual int WriteConsole(const char* text, std::size_t size) = 0;
  // Writes to standard error at once: the usage messages, which are not part of the transcript.
  virtual int WriteDiagnostic(const char* text, std::size_t size) = 0;

  // Buffers of the conversion; nullptr when memory is exhausted.
  virtual void* Allocate(std::size_t size) = 0;
  virtual void Release(void* block) = 0;
};

}  // namespace dwg2sld
