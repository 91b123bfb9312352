// An in-memory platform: files, console and time held in maps, and any call made to fail on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dwg2sld {

class MemoryPlatform final : public Platform {
 public:
  enum class Call {
    ProbeFile,
    ReadFileStart,
    OpenRead,
    OpenSlideRead,
    Read,
    Seek,
    Size,
    Close,
    MakeReplaceable,
    CreateReplacement,
    Write,
    CommitReplacement,
    GetFileTime,
    SetFileTime,
    WriteConsole,
    Allocate,
    WriteDiagnostic,
    MayWrite,
    CreateScratch,
    Flush,
    LockExclusive,
    CopyRange,
  };

  struct File {
    std::vector<std::uint8_t> Bytes;
    bool Regular = true;   // false for a device such as /dev/null
    bool Readable = true;  // false: opening it read-only is refused (5)
    bool Writable = true;  // the owner's write permission; a slide that replaces the file takes it over
    bool Foreign = false;  // another user's: its permissions cannot be changed, and it may be written only when
                           // Writable says so
    CalendarTime Time;
    std::uint64_t Inode = 0;
  };

  // Adds or replaces a plain file.
  File& AddFile(const std::string& name, std::vector<std::uint8_t> bytes);
  // Names of folders that exist; the current folder always does.
  std::set<std::string> Directories;
  std::map<std::string, File> Files;
  std::string Console;
  std::string Diagnostics;                        // standard error
  bool DiagnosticTerminal = false;                // whether standard error stands for a terminal
  CalendarTime Now{2026, 12, 23, 14, 37, 22, 0};  // the time a written slide gets

  // Every call is counted from 1 and logged; call number FailCall, when set, fails with FailError
  // (kErrorShortRead and kErrorShortWrite stand for a short read or write; an allocation just fails).
  long Calls = 0;
  long FailCall = 0;
  int FailError = 0;
  std::vector<Call> CallLog;
  // Called before each counted call, with the files as they stand: a test changes them from here, as another
  // process could between two calls.
  std::function<void(Call)> BeforeCall;
  // Whether CopyRange copies, as a kernel that copies between files does.
  bool CopiesRanges = false;

  // Handles still open and locks still held, for checks after a run.
  std::size_t OpenHandles() const { return open_.size() + locks_.size(); }
  // The names locked now.
  std::set<std::string> Locked() const;

  ProbeResult ProbeFile(const std::string& name) override;
  int OpenRead(const std::string& name, FileHandle* handle, bool readAhead) override;
  int OpenSlideRead(const std::string& name, FileHandle* handle) override;
  int ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) override;
  int Read(FileHandle handle, std::uint8_t* data, std::size_t size) override;
  int Seek(FileHandle handle, std::int64_t offset) override;
  int Size(FileHandle handle, std::int64_t* size) override;
  int Close(FileHandle handle) override;
  int MakeReplaceable(FileHandle handle) override;
  // Looks at the files as they stand when it is called, whatever the target says: a test that changes them
  // between the probe and the create sees what the file system would do with them.
  int CreateReplacement(const std::string& name, SlideTarget target, FileHandle* handle, bool* inPlace) override;
  int Write(FileHandle handle, const std::uint8_t* data, std::size_t size) override;
  // Copies only when CopiesRanges says so; otherwise the caller reads and writes the bytes itself.
  int CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) override;
  int CommitReplacement(FileHandle handle) override;
  int Flush(FileHandle handle) override;
  void DiscardReplacement(FileHandle handle) override;
  // Locks the name itself; a name locked already is a failure (5), as a run in memory has no one to wait for.
  int LockExclusive(const std::string& name, FileHandle* lock) override;
  void Unlock(FileHandle lock) override;
  int GetFileTime(FileHandle handle, CalendarTime* time) override;
  int SetFileTime(FileHandle handle, const CalendarTime& time) override;
  int WriteConsole(const char* text, std::size_t size) override;
  int WriteDiagnostic(const char* text, std::size_t size) override;
  bool DiagnosticIsTerminal() override;
  int MayWrite(const std::string& name) override;
  int CreateScratch(const std::string& nearName, FileHandle* handle) override;
  // Thrown by AbandonRun, where a process would end: a test catches it (it is a bad_alloc, which an allocation that
  // fails may throw) and looks at the files and the console the run left.
  struct RunAbandoned : std::bad_alloc {
    explicit RunAbandoned(int status) : Status(status) {}
    int Status;
  };
  [[noreturn]] void AbandonRun(int status) override;
  void* Allocate(std::size_t size) override;
  void* AllocateZeroed(std::size_t size) override;
  void Release(void* block) override;

 private:
  // The replacement in progress through a temporary file is thrown away with its handles.
  void DropReplacement();
  struct OpenFile {
    std::string Name;
    std::uint64_t Position = 0;
    bool Writing = false;
  };

  // Counts the call; returns the error it is to fail with, or 0.
  int Fail(Call call);
  int MissingError(const std::string& name) const;
  File* Find(FileHandle handle);

  std::map<FileHandle, OpenFile> open_;
  std::map<FileHandle, std::string> locks_;  // the names locked, by the lock's handle
  std::map<std::string, File> scratch_;      // scratch files, by a name that no folder shows
  FileHandle nextHandle_ = 3;
  std::uint64_t nextInode_ = 1;
  std::string slideName_;
  std::string temporaryName_;
  int temporaryCount_ = 0;
};

}  // namespace dwg2sld
