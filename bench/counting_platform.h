// The in-memory platform with the bytes its blocks hold counted, and their peak: the working memory a
// benchmark's decoding takes from the platform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/memory_platform.h"

namespace dwg2sld::bench {

class CountingPlatform final : public Platform {
 public:
  ProbeResult ProbeFile(const std::string& name) override { return files_.ProbeFile(name); }
  int OpenRead(const std::string& name, FileHandle* handle, bool readAhead) override {
    return files_.OpenRead(name, handle, readAhead);
  }
  int OpenSlideRead(const std::string& name, FileHandle* handle) override { return files_.OpenSlideRead(name, handle); }
  int ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) override {
    return files_.ReadFileStart(name, data, size, got);
  }
  int Read(FileHandle handle, std::uint8_t* data, std::size_t size) override { return files_.Read(handle, data, size); }
  int Seek(FileHandle handle, std::int64_t offset) override { return files_.Seek(handle, offset); }
  int Size(FileHandle handle, std::int64_t* size) override { return files_.Size(handle, size); }
  int Close(FileHandle handle) override { return files_.Close(handle); }
  int MakeReplaceable(FileHandle handle) override { return files_.MakeReplaceable(handle); }
  int CreateReplacement(const std::string& name, SlideTarget target, FileHandle* handle, bool* inPlace) override {
    return files_.CreateReplacement(name, target, handle, inPlace);
  }
  int Write(FileHandle handle, const std::uint8_t* data, std::size_t size) override {
    return files_.Write(handle, data, size);
  }
  int CommitReplacement(FileHandle handle) override { return files_.CommitReplacement(handle); }
  void DiscardReplacement(FileHandle handle) override { files_.DiscardReplacement(handle); }
  int Flush(FileHandle handle) override { return files_.Flush(handle); }
  int CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) override {
    return files_.CopyRange(from, start, size, to, copied);
  }
  int LockExclusive(const std::string& name, FileHandle* lock) override { return files_.LockExclusive(name, lock); }
  void Unlock(FileHandle lock) override { files_.Unlock(lock); }
  [[noreturn]] void AbandonRun(int status) override { files_.AbandonRun(status); }
  int GetFileTime(FileHandle handle, CalendarTime* time) override { return files_.GetFileTime(handle, time); }
  int SetFileTime(FileHandle handle, const CalendarTime& time) override { return files_.SetFileTime(handle, time); }
  int WriteConsole(const char* text, std::size_t size) override { return files_.WriteConsole(text, size); }
  int WriteDiagnostic(const char* text, std::size_t size) override { return files_.WriteDiagnostic(text, size); }
  bool DiagnosticIsTerminal() override { return files_.DiagnosticIsTerminal(); }
  int MayWrite(const std::string& name) override { return files_.MayWrite(name); }
  int CreateScratch(const std::string& nearName, FileHandle* handle) override {
    return files_.CreateScratch(nearName, handle);
  }

  // Each block carries its size in front of it.
  void* Allocate(std::size_t size) override {
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    held_ += size;
    Peak = std::max(Peak, held_);
    return block + sizeof(std::max_align_t);
  }
  void Release(void* block) override {
    if (block == nullptr) return;
    std::uint8_t* start = static_cast<std::uint8_t*>(block) - sizeof(std::max_align_t);
    std::size_t size = 0;
    std::memcpy(&size, start, sizeof size);
    held_ -= size;
    std::free(start);
  }

  std::size_t Peak = 0;

 private:
  MemoryPlatform files_;
  std::size_t held_ = 0;
};

}  // namespace dwg2sld::bench
