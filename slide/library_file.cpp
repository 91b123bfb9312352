// The slide library a run makes, updates, lists or prunes, and the slide files it takes.
#include "slide/library_file.h"

#include <algorithm>

#include "core/conversion_buffer.h"
#include "core/report_locations.h"

namespace dwg2sld {
namespace {

constexpr std::size_t kCopyBlock = 65536;  // bytes moved at a time from one file to another

// Copies size bytes from offset start of source to the end of write's target, a block at a time.
template <typename Write>
Error CopyBytes(Platform& platform, FileHandle source, std::int64_t start, std::int64_t size, std::uint8_t* bytes,
                Location readStep, Write&& write) {
  DWG2SLD_TRY(CheckedOperation(platform.Seek(source, start), readStep));
  while (size > 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(size, kCopyBlock));
    DWG2SLD_TRY(CheckedOperation(platform.Read(source, bytes, piece), readStep));
    DWG2SLD_TRY(write(bytes, piece));
    size -= static_cast<std::int64_t>(piece);
  }
  return kOk;
}

// Checks the slide file open at file and, when it is one whole slide, adds it as it stands to the collected slides.
Error CollectSlideFile(Platform& platform, FileHandle file, SlideCollector& collector, bool* whole,
                       LibraryMember* member) {
  std::int64_t size = 0;
  DWG2SLD_TRY(CheckedOperation(platform.Size(file, &size), kOpenTakenSlide));
  SlideFault fault = SlideFault::None;
  DWG2SLD_TRY(CheckSlideFile(platform, file, size, kCheckTakenSlide, &fault));
  *whole = fault == SlideFault::None;
  if (!*whole) return kOk;
  ConversionBuffer block(platform);
  std::uint8_t* const bytes = block.Allocate(kCopyBlock);
  if (bytes == nullptr) return CheckedOperation(kErrorOutOfMemory, kCopyTakenSlide);
  DWG2SLD_TRY(collector.Begin(kCopyTakenSlide));
  DWG2SLD_TRY(CopyBytes(
      platform, file, 0, size, bytes, kCopyTakenSlide,
      [&](const std::uint8_t* data, std::size_t piece) { return collector.Write(data, piece, kCopyTakenSlide); }));
  DWG2SLD_TRY(collector.Commit(kCopyTakenSlide));
  collector.TakeCommitted(&member->Start, &member->Size);
  member->Collected = true;
  return kOk;
}

// Writes the library's header and directory of entries to file, then every member's bytes from the older library
// or the collected slides.
Error WriteMembers(Platform& platform, FileHandle file, const std::vector<LibraryEntry>& entries,
                   const LibraryFile& library, const SlideCollector& collector,
                   const std::vector<LibraryMember>& members, std::uint8_t* bytes) {
  const std::vector<std::uint8_t> directory = LibraryDirectoryBytes(entries);
  DWG2SLD_TRY(CheckedOperation(platform.Write(file, directory.data(), directory.size()), kWriteLibraryDirectory));
  for (const LibraryMember& member : members) {
    const FileHandle source = member.Collected ? collector.Scratch() : library.File;
    // Within the kernel where the system can (it may share the blocks); through the process otherwise.
    bool copied = false;
    DWG2SLD_TRY(
        CheckedOperation(platform.CopyRange(source, member.Start, member.Size, file, &copied), kCopyIntoLibrary));
    if (copied) continue;
    DWG2SLD_TRY(CopyBytes(platform, source, member.Start, member.Size, bytes, kReadLibrarySlide,
                          [&](const std::uint8_t* data, std::size_t size) {
                            return CheckedOperation(platform.Write(file, data, size), kCopyIntoLibrary);
                          }));
  }
  return kOk;
}

// Writes the members into the library's replacement, flushed to the disk, and puts it in place.
Error WriteReplacement(Platform& platform, LibraryFile& library, const SlideCollector& collector,
                       const std::vector<LibraryMember>& members) {
  std::vector<LibraryEntry> entries;
  entries.reserve(members.size());
  for (const LibraryMember& member : members) entries.push_back(LibraryEntry{member.Name, 0, member.Size});
  // Larger than its 32-bit offsets allow: as a file beyond its size limit.
  if (!LayOutLibrary(entries)) return CheckedOperation(kErrorShortWrite, kWriteLibraryDirectory);
  ConversionBuffer block(platform);
  std::uint8_t* const bytes = block.Allocate(kCopyBlock);
  if (bytes == nullptr) return CheckedOperation(kErrorOutOfMemory, kCopyIntoLibrary);
  const FileHandle file = library.Replacement;
  DWG2SLD_TRY(WriteMembers(platform, file, entries, library, collector, members, bytes));
  DWG2SLD_TRY(CheckedOperation(platform.Flush(file), kCommitLibrary));
  library.Replacement = kNoFile;
  return CheckedOperation(platform.CommitReplacement(file), kCommitLibrary);
}

}  // namespace

Error OpenLibrary(Platform& platform, const std::string& name, bool writing, bool mustExist, LibraryFile* library,
                  LibraryFault* fault) {
  library->Probe = platform.ProbeFile(name);
  const ProbeResult& probe = library->Probe;
  *fault = LibraryFault::None;
  if (probe.Missing && !mustExist) return kOk;
  if (!probe.Found) {
    *fault = LibraryFault::NotFound;
    return kOk;
  }
  if (!probe.IsRegular) {
    *fault = LibraryFault::NotALibrary;
    return kOk;
  }
  if (probe.Error != kErrorNone) {
    *fault = LibraryFault::Unreadable;
    return kOk;
  }
  if (writing) DWG2SLD_TRY(CheckedOperation(platform.MayWrite(name), kCreateLibrary));
  if (platform.OpenRead(name, &library->File, /*readAhead=*/false) != kErrorNone) {
    library->File = kNoFile;
    *fault = LibraryFault::Unreadable;
    return kOk;
  }
  std::int64_t size = 0;
  LibraryVerdict verdict = LibraryVerdict::NotALibrary;
  if (platform.Size(library->File, &size) != kErrorNone ||
      ReadLibraryDirectory(platform, library->File, size, kReadLibraryDirectory, &library->Entries, &verdict)) {
    *fault = LibraryFault::Unreadable;
    return kOk;
  }
  if (verdict != LibraryVerdict::Library) {
    *fault = verdict == LibraryVerdict::NotALibrary ? LibraryFault::NotALibrary : LibraryFault::Damaged;
    return kOk;
  }
  library->Exists = true;
  return kOk;
}

Error CloseLibrary(Platform& platform, LibraryFile& library) {
  if (library.File == kNoFile) return kOk;
  const FileHandle file = library.File;
  library.File = kNoFile;
  return CheckedOperation(platform.Close(file), kCloseLibrary);
}

std::vector<LibraryMember> MergeMembers(const LibraryFile& library, const std::vector<LibraryMember>& taken) {
  std::vector<LibraryMember> members;
  members.reserve(library.Entries.size() + taken.size());
  for (const LibraryEntry& entry : library.Entries)
    members.push_back(LibraryMember{entry.Name, false, entry.Start, entry.Size});
  // The run's names are all different (a to z without case), so no entry is replaced twice; the first entry of a
  // name takes the slide and its upper-cased name, a later entry of that name is kept.
  for (const LibraryMember& slide : taken) {
    const auto same = std::find_if(library.Entries.begin(), library.Entries.end(),
                                   [&](const LibraryEntry& entry) { return SameLibraryName(entry.Name, slide.Name); });
    if (same == library.Entries.end()) {
      members.push_back(slide);
    } else {
      members[static_cast<std::size_t>(same - library.Entries.begin())] = slide;
    }
  }
  return members;
}

Error BeginLibrary(Platform& platform, const std::string& name, LibraryFile& library) {
  bool inPlace = false;
  return CheckedOperation(
      platform.CreateReplacement(name, SlideTargetOf(library.Probe), &library.Replacement, &inPlace), kCreateLibrary);
}

void DiscardLibrary(Platform& platform, LibraryFile& library) {
  platform.DiscardReplacement(library.Replacement);
  library.Replacement = kNoFile;
}

std::int64_t LibrarySize(const LibraryFile& library) {
  const auto entries = static_cast<std::int64_t>(library.Entries.size());
  std::int64_t size = static_cast<std::int64_t>(kLibraryHeaderSize + kLibraryEntrySize) +
                      entries * static_cast<std::int64_t>(kLibraryEntrySize);
  for (const LibraryEntry& entry : library.Entries) size += entry.Size;
  return size;
}

std::int64_t LibrarySizeWith(const LibraryFile& library, std::int64_t size, const LibraryMember& member) {
  const auto same = std::find_if(library.Entries.begin(), library.Entries.end(),
                                 [&](const LibraryEntry& entry) { return SameLibraryName(entry.Name, member.Name); });
  if (same != library.Entries.end()) return size - same->Size + member.Size;
  return size + static_cast<std::int64_t>(kLibraryEntrySize) + member.Size;
}

Error WriteLibrary(Platform& platform, LibraryFile& library, const SlideCollector& collector,
                   const std::vector<LibraryMember>& members) {
  const Error failure = WriteReplacement(platform, library, collector, members);
  if (failure) DiscardLibrary(platform, library);
  return failure;
}

Error ExtractLibrarySlide(Platform& platform, const LibraryFile& library, const LibraryEntry& entry,
                          const std::string& name, SlideTarget target) {
  ConversionBuffer block(platform);
  std::uint8_t* const bytes = block.Allocate(kCopyBlock);
  if (bytes == nullptr) return CheckedOperation(kErrorOutOfMemory, kReadExtractedSlide);
  FileHandle file = kNoFile;
  bool inPlace = false;
  DWG2SLD_TRY(CheckedOperation(platform.CreateReplacement(name, target, &file, &inPlace), kCreateExtractedSlide));
  if (const Error failure = CopyBytes(platform, library.File, entry.Start, entry.Size, bytes, kReadExtractedSlide,
                                      [&](const std::uint8_t* data, std::size_t size) {
                                        return CheckedOperation(platform.Write(file, data, size), kWriteExtractedSlide);
                                      })) {
    platform.DiscardReplacement(file);
    return failure;
  }
  return CheckedOperation(platform.CommitReplacement(file), kCommitExtractedSlide);
}

Error TakeSlideFile(Platform& platform, const std::string& name, SlideCollector& collector, bool* whole,
                    LibraryMember* member) {
  OwnedFile file(platform);
  DWG2SLD_TRY(CheckedOperation(file.OpenRead(name, /*readAhead=*/false), kOpenTakenSlide));
  DWG2SLD_TRY(CollectSlideFile(platform, file.Handle(), collector, whole, member));
  return CheckedOperation(file.Close(), kCloseTakenSlide);
}

}  // namespace dwg2sld
