// The converter's platform on a POSIX system.
#pragma once

#include <fcntl.h>

#include <string>

#include "platform/platform.h"

namespace dwg2sld {

// Maps an errno value from an operation on name to the converter's error number.
int MapErrno(int error, const std::string& name);

class PosixPlatform final : public Platform {
 public:
  // Ignores SIGPIPE, so that a closed console is a checked failure, and SIGXFSZ, so that a write beyond the
  // file size limit fails (EFBIG) instead of ending the process; removes an unfinished slide on the signals that
  // end a run from outside, unless the run was started with them ignored.
  PosixPlatform();

  ProbeResult ProbeFile(const std::string& name) override;
  int OpenRead(const std::string& name, FileHandle* handle, bool readAhead) override;
  int OpenSlideRead(const std::string& name, FileHandle* handle) override;
  int ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) override;
  int Read(FileHandle handle, std::uint8_t* data, std::size_t size) override;
  int Seek(FileHandle handle, std::int64_t offset) override;
  int Size(FileHandle handle, std::int64_t* size) override;
  int Close(FileHandle handle) override;
  int MakeReplaceable(FileHandle handle) override;
  int CreateReplacement(const std::string& name, SlideTarget target, FileHandle* handle, bool* inPlace) override;
  int Write(FileHandle handle, const std::uint8_t* data, std::size_t size) override;
  int CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) override;
  int CommitReplacement(FileHandle handle) override;
  int Flush(FileHandle handle) override;
  void DiscardReplacement(FileHandle handle) override;
  int LockExclusive(const std::string& name, FileHandle* lock) override;
  void Unlock(FileHandle lock) override;
  int GetFileTime(FileHandle handle, CalendarTime* time) override;
  int SetFileTime(FileHandle handle, const CalendarTime& time) override;
  int WriteConsole(const char* text, std::size_t size) override;
  int WriteDiagnostic(const char* text, std::size_t size) override;
  bool DiagnosticIsTerminal() override;
  int MayWrite(const std::string& name) override;
  int CreateScratch(const std::string& nearName, FileHandle* handle) override;
  [[noreturn]] void AbandonRun(int status) override;
  void* Allocate(std::size_t size) override;
  void* AllocateZeroed(std::size_t size) override;
  void Release(void* block) override;

  // Ends the process with the status.
  [[noreturn]] static void Exit(int status);

  // Called, when set, between the exclusive create of the temporary file and the moment the signal handler
  // learns its name, with the handled signals blocked: a test sends a signal from here.
  void (*AfterExclusiveCreate)() = nullptr;
  // Called, when set, where a lock falls back to the library's own file: after its open, before its lock. A test
  // renames another file onto the name from here, as a run that held the lock would.
  void (*BeforeFileLock)() = nullptr;

 private:
  // Gives the temporary file the permission bits, owner and group of the plain file it is to replace, if any.
  void KeepReplacedFileMode(FileHandle handle);
  // The temporary file is renamed or removed: nothing is left for the signal handler or the folder's handle.
  void ForgetTemporaryFile();
  // The replacement in progress is closed and its temporary file removed.
  void DropReplacement();

  // Gives the read-ahead to the file just opened, from its start.
  void TakeReadAhead(FileHandle handle);

  // The read-ahead of the file last opened with it, until that file is closed.
  FileHandle cachedFile_ = kNoFile;
  std::int64_t cacheStart_ = 0;      // the file offset of cache_[0]
  std::size_t cacheLength_ = 0;      // how many bytes of cache_ hold the file from there
  std::int64_t position_ = 0;        // where the next read begins
  std::int64_t kernelPosition_ = 0;  // where the descriptor's own offset stands
  std::uint8_t cache_[4096];

  FileHandle slideFile_ = kNoFile;
  std::string slideName_;
  // The temporary file, by its short name relative to a handle of the slide's folder (the current folder's
  // when the slide's name has no folder part); the short name is empty when the slide is written in place.
  int slideFolder_ = AT_FDCWD;
  std::string slideBase_;  // the slide's name relative to that folder
  std::string temporaryName_;
};

}  // namespace dwg2sld
