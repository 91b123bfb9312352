// An in-memory platform for running whole conversions inside tests, fuzzers and benchmarks.
#include "platform/memory_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dwg2sld {

MemoryPlatform::File& MemoryPlatform::AddFile(const std::string& name, std::vector<std::uint8_t> bytes) {
  File& file = Files[name];
  file = File{};
  file.Bytes = std::move(bytes);
  file.Time = Now;
  file.Inode = nextInode_++;
  return file;
}

int MemoryPlatform::Fail(Call call) {
  if (BeforeCall) BeforeCall(call);
  CallLog.push_back(call);
  ++Calls;
  return Calls == FailCall ? FailError : kErrorNone;
}

int MemoryPlatform::MissingError(const std::string& name) const {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return kErrorFileNotFound;
  return Directories.count(name.substr(0, slash)) != 0 ? kErrorFileNotFound : kErrorPathNotFound;
}

MemoryPlatform::File* MemoryPlatform::Find(FileHandle handle) {
  const auto open = open_.find(handle);
  if (open == open_.end()) return nullptr;
  const auto file = Files.find(open->second.Name);
  if (file != Files.end()) return &file->second;
  const auto scratch = scratch_.find(open->second.Name);
  return scratch == scratch_.end() ? nullptr : &scratch->second;
}

ProbeResult MemoryPlatform::ProbeFile(const std::string& name) {
  ProbeResult probe;
  if ((probe.Error = Fail(Call::ProbeFile)) != 0) return probe;
  const auto file = Files.find(name);
  if (file == Files.end()) {
    probe.Found = Directories.count(name) != 0;
    probe.Error = probe.Found ? kErrorNone : MissingError(name);
    probe.Missing = !probe.Found;
    return probe;
  }
  probe.Found = true;
  probe.IsRegular = file->second.Regular;
  if (!file->second.Readable) {
    probe.Error = kErrorAccessDenied;
    return probe;
  }
  probe.IsWritable = file->second.Writable;
  probe.Device = 1;
  probe.Inode = file->second.Inode;
  return probe;
}

int MemoryPlatform::OpenRead(const std::string& name, FileHandle* handle, bool /*readAhead*/) {
  if (const int error = Fail(Call::OpenRead)) return error;
  const auto file = Files.find(name);
  if (file == Files.end()) return MissingError(name);
  if (!file->second.Readable) return kErrorAccessDenied;
  *handle = nextHandle_++;
  open_[*handle] = OpenFile{name, 0, false};
  return kErrorNone;
}

int MemoryPlatform::OpenSlideRead(const std::string& name, FileHandle* handle) {
  if (const int error = Fail(Call::OpenSlideRead)) return error;
  if (Directories.count(name) != 0) return kErrorAccessDenied;
  const auto file = Files.find(name);
  if (file == Files.end()) return MissingError(name);
  if (!file->second.Readable) return kErrorAccessDenied;
  *handle = nextHandle_++;
  open_[*handle] = OpenFile{name, 0, false};
  return kErrorNone;
}

int MemoryPlatform::ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) {
  *got = 0;
  if (const int error = Fail(Call::ReadFileStart)) return error;
  const auto file = Files.find(name);
  if (file == Files.end()) return MissingError(name);
  if (!file->second.Readable) return kErrorAccessDenied;
  const std::vector<std::uint8_t>& bytes = file->second.Bytes;
  const std::size_t there = std::min(size, bytes.size());
  if (there > 0) std::memcpy(data, bytes.data(), there);
  *got = there;
  return kErrorNone;
}

int MemoryPlatform::Read(FileHandle handle, std::uint8_t* data, std::size_t size) {
  if (const int error = Fail(Call::Read)) return error;
  File* file = Find(handle);
  if (file == nullptr) return kErrorFileNotOpen;
  OpenFile& open = open_[handle];
  if (size == 0) return kErrorNone;  // nothing asked, nothing short, wherever the position is (as read(2))
  if (open.Position > file->Bytes.size() || size > file->Bytes.size() - open.Position) {
    open.Position = file->Bytes.size();
    return kErrorShortRead;
  }
  if (size > 0) std::memcpy(data, file->Bytes.data() + open.Position, size);
  open.Position += size;
  return kErrorNone;
}

int MemoryPlatform::Seek(FileHandle handle, std::int64_t offset) {
  if (const int error = Fail(Call::Seek)) return error;
  if (Find(handle) == nullptr) return kErrorFileNotOpen;
  if (offset < 0) return 22;  // EINVAL, as lseek gives
  open_[handle].Position = static_cast<std::uint64_t>(offset);
  return kErrorNone;
}

int MemoryPlatform::Size(FileHandle handle, std::int64_t* size) {
  if (const int error = Fail(Call::Size)) return error;
  File* file = Find(handle);
  if (file == nullptr) return kErrorFileNotOpen;
  *size = static_cast<std::int64_t>(file->Bytes.size());
  return kErrorNone;
}

int MemoryPlatform::Close(FileHandle handle) {
  const int error = Fail(Call::Close);
  const auto open = open_.find(handle);
  if (open == open_.end()) return kErrorFileNotOpen;
  scratch_.erase(open->second.Name);  // a scratch file is gone with its handle
  open_.erase(open);
  return error;
}

int MemoryPlatform::MakeReplaceable(FileHandle handle) {
  if (const int error = Fail(Call::MakeReplaceable)) return error;
  File* file = Find(handle);
  if (file == nullptr) return kErrorFileNotOpen;
  if (file->Foreign) return kErrorAccessDenied;  // EPERM: only its owner may change its mode
  file->Writable = true;
  return kErrorNone;
}

int MemoryPlatform::CreateReplacement(const std::string& name, SlideTarget /*target*/, FileHandle* handle,
                                      bool* inPlace) {
  if (const int error = Fail(Call::CreateReplacement)) return error;
  if (Directories.count(name) != 0) return kErrorAccessDenied;  // a folder can be neither written nor replaced
  const auto existing = Files.find(name);
  // A plain file that the run may not write is not replaced.
  if (existing != Files.end() && existing->second.Regular && !existing->second.Writable) return kErrorAccessDenied;
  slideName_ = name;
  *inPlace = existing != Files.end() && !existing->second.Regular;
  if (*inPlace) {
    temporaryName_.clear();
    *handle = nextHandle_++;
    open_[*handle] = OpenFile{name, 0, true};
    return kErrorNone;
  }
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  if (!folder.empty() && Directories.count(name.substr(0, slash)) == 0) return kErrorPathNotFound;
  temporaryName_ = folder + ".dwg2sld-" + std::to_string(++temporaryCount_);
  AddFile(temporaryName_, {});
  *handle = nextHandle_++;
  open_[*handle] = OpenFile{temporaryName_, 0, true};
  return kErrorNone;
}

int MemoryPlatform::Write(FileHandle handle, const std::uint8_t* data, std::size_t size) {
  const int error = Fail(Call::Write);
  File* file = Find(handle);
  if (file == nullptr) return kErrorFileNotOpen;
  if (error == kErrorShortWrite) {
    // A full disk takes part of the block.
    file->Bytes.insert(file->Bytes.end(), data, data + size / 2);
    return error;
  }
  if (error) return error;
  // Room for the largest slide of a 65535-pixel preview at once, when a slide grows past a few blocks, and
  // twice the room whenever a larger picture's slide outgrows it: growing step by step would copy it over and
  // over, work no file system does.
  constexpr std::size_t kSmallFile = 4096;
  constexpr std::size_t kLargestSlide = 33 + 10 * 65535;
  const std::size_t needed = file->Bytes.size() + size;
  if (needed > file->Bytes.capacity())
    file->Bytes.reserve(needed <= kSmallFile ? kSmallFile
                                             : std::max({needed, kLargestSlide, 2 * file->Bytes.capacity()}));
  file->Bytes.insert(file->Bytes.end(), data, data + size);
  file->Time = Now;
  return kErrorNone;
}

int MemoryPlatform::CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) {
  *copied = false;
  if (!CopiesRanges) return kErrorNone;
  if (const int error = Fail(Call::CopyRange)) return error;
  File* source = Find(from);
  File* target = Find(to);
  if (source == nullptr || target == nullptr) return kErrorFileNotOpen;
  const auto begin = static_cast<std::size_t>(start);
  if (begin > source->Bytes.size() || static_cast<std::size_t>(size) > source->Bytes.size() - begin)
    return kErrorShortRead;
  const std::vector<std::uint8_t> bytes(source->Bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                        source->Bytes.begin() + static_cast<std::ptrdiff_t>(begin + size));
  target->Bytes.insert(target->Bytes.end(), bytes.begin(), bytes.end());
  target->Time = Now;
  *copied = true;
  return kErrorNone;
}

int MemoryPlatform::CommitReplacement(FileHandle handle) {
  const int error = Fail(Call::CommitReplacement);
  open_.erase(handle);
  if (error) {
    DropReplacement();
    return error;
  }
  if (temporaryName_.empty()) return kErrorNone;
  File written = std::move(Files[temporaryName_]);
  Files.erase(temporaryName_);
  const auto replaced = Files.find(slideName_);
  if (replaced != Files.end() && replaced->second.Regular) written.Writable = replaced->second.Writable;
  Files[slideName_] = std::move(written);
  temporaryName_.clear();
  return kErrorNone;
}

void MemoryPlatform::AbandonRun(int status) {
  DropReplacement();
  throw RunAbandoned(status);
}

int MemoryPlatform::Flush(FileHandle handle) {
  if (const int error = Fail(Call::Flush)) return error;
  return Find(handle) == nullptr ? kErrorFileNotOpen : kErrorNone;
}

int MemoryPlatform::LockExclusive(const std::string& name, FileHandle* lock) {
  *lock = kNoFile;
  if (const int error = Fail(Call::LockExclusive)) return error;
  for (const auto& [handle, locked] : locks_) {
    if (locked == name) return kErrorAccessDenied;
  }
  *lock = nextHandle_++;
  locks_[*lock] = name;
  return kErrorNone;
}

void MemoryPlatform::Unlock(FileHandle lock) { locks_.erase(lock); }

std::set<std::string> MemoryPlatform::Locked() const {
  std::set<std::string> names;
  for (const auto& [handle, name] : locks_) names.insert(name);
  return names;
}

void MemoryPlatform::DiscardReplacement(FileHandle handle) {
  const auto open = open_.find(handle);
  if (open != open_.end() && !temporaryName_.empty() && open->second.Name == temporaryName_) DropReplacement();
}

void MemoryPlatform::DropReplacement() {
  if (!temporaryName_.empty()) {
    for (auto open = open_.begin(); open != open_.end();) {
      open = open->second.Name == temporaryName_ ? open_.erase(open) : std::next(open);
    }
    Files.erase(temporaryName_);
  }
  temporaryName_.clear();
}

int MemoryPlatform::GetFileTime(FileHandle handle, CalendarTime* time) {
  if (const int error = Fail(Call::GetFileTime)) return error;
  File* file = Find(handle);
  if (file == nullptr) return kErrorFileNotOpen;
  if (!file->Regular) return kErrorAccessDenied;
  *time = file->Time;
  return kErrorNone;
}

int MemoryPlatform::SetFileTime(FileHandle handle, const CalendarTime& time) {
  if (const int error = Fail(Call::SetFileTime)) return error;
  File* file = Find(handle);
  if (file == nullptr) return kErrorFileNotOpen;
  if (!file->Regular) return kErrorAccessDenied;
  file->Time = time;
  return kErrorNone;
}

int MemoryPlatform::WriteConsole(const char* text, std::size_t size) {
  if (const int error = Fail(Call::WriteConsole)) return error;
  Console.append(text, size);
  return kErrorNone;
}

bool MemoryPlatform::DiagnosticIsTerminal() { return DiagnosticTerminal; }

int MemoryPlatform::MayWrite(const std::string& name) {
  if (const int error = Fail(Call::MayWrite)) return error;
  const auto file = Files.find(name);
  if (file == Files.end()) return MissingError(name);
  return file->second.Writable ? kErrorNone : kErrorAccessDenied;
}

int MemoryPlatform::CreateScratch(const std::string& nearName, FileHandle* handle) {
  if (const int error = Fail(Call::CreateScratch)) return error;
  static_cast<void>(nearName);  // a scratch file can always be made, if only in the system's folder
  // Held apart from the named files: nothing of it is ever seen in a folder.
  const std::string name = "scratch " + std::to_string(++temporaryCount_);
  scratch_[name] = File{};
  *handle = nextHandle_++;
  open_[*handle] = OpenFile{name, 0, true};
  return kErrorNone;
}

int MemoryPlatform::WriteDiagnostic(const char* text, std::size_t size) {
  if (const int error = Fail(Call::WriteDiagnostic)) return error;
  Diagnostics.append(text, size);
  return kErrorNone;
}

void* MemoryPlatform::Allocate(std::size_t size) {
  if (Fail(Call::Allocate) != 0) return nullptr;
  return std::malloc(size);
}

// Counted and failed as Allocate is: the two are one call for the tests that fail each call in turn.
void* MemoryPlatform::AllocateZeroed(std::size_t size) {
  if (Fail(Call::Allocate) != 0) return nullptr;
  return std::calloc(1, size);
}

void MemoryPlatform::Release(void* block) { std::free(block); }

}  // namespace dwg2sld
