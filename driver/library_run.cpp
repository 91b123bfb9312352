// The slide library runs: a library made or updated from drawings and slide files, listed, or pruned.
#include <algorithm>
#include <cstring>
#include <set>

#include "core/console.h"
#include "core/conversion_buffer.h"
#include "core/report_locations.h"
#include "driver/driver.h"
#include "driver/run_steps.h"
#include "slide/slide_collector.h"
#include "slide/slide_library.h"
#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

constexpr std::size_t kCopyBlock = 65536;  // bytes moved at a time from one file to another

// The library named on the command line, as the run found it.
struct LibraryFile {
  ProbeResult Probe;
  bool Exists = false;
  FileHandle File = kNoFile;  // open for reading while the run lasts, when it exists
  std::vector<LibraryEntry> Entries;

  LibraryFile() = default;
  LibraryFile(const LibraryFile&) = delete;
  LibraryFile& operator=(const LibraryFile&) = delete;
};

// A slide of the library to be written: its name, and where its bytes are now.
struct Member {
  std::string Name;
  bool Collected = false;  // among the collected slides; otherwise in the older library
  std::int64_t Start = 0;
  std::int64_t Size = 0;
};

void Message(ConversionContext& context, const std::string& text, Location where) {
  StartConsoleText(context, text + std::string(kLineEnd), where);
}

// Judges the library named name before any other argument is looked at: a missing one is a new library (or, when
// it must exist, "cannot be found"); otherwise it must be a plain file that can be read, that the run may write
// (when writing), that starts as a library and is not damaged. *ended is set, with the message kept and *status,
// when the run ends here. A library that may not be written is the one fatal failure.
Error JudgeLibrary(ConversionContext& context, const std::string& name, bool writing, bool mustExist,
                   LibraryFile* library, bool* ended, int* status) {
  Platform& system = context.System;
  *ended = true;
  *status = kErrorAccessDenied;
  library->Probe = system.ProbeFile(name);
  const ProbeResult& probe = library->Probe;
  if (probe.Missing && !mustExist) {
    *ended = false;
    return kOk;
  }
  if (!probe.Found) {
    std::string text = "file " + name + " cannot be found ";
    AppendNumber(text, probe.Error);
    Message(context, text, kPrintLibraryMessage);
    *status = probe.Error;
    return kOk;
  }
  const std::string notALibrary = "file " + name + " is not a slide library";
  const std::string unreadable = "slide library " + name + " cannot be read";
  if (!probe.IsRegular) {
    Message(context, notALibrary, kPrintLibraryMessage);
    return kOk;
  }
  if (probe.Error != kErrorNone) {
    Message(context, unreadable, kPrintLibraryMessage);
    return kOk;
  }
  if (writing) DWG2SLD_TRY(CheckedOperation(system.MayWrite(name), kCreateLibrary));
  std::int64_t size = 0;
  if (system.OpenRead(name, &library->File, /*readAhead=*/false) != kErrorNone) {
    library->File = kNoFile;
    Message(context, unreadable, kPrintLibraryMessage);
    return kOk;
  }
  LibraryVerdict verdict = LibraryVerdict::Damaged;
  if (system.Size(library->File, &size) != kErrorNone ||
      ReadLibraryDirectory(system, library->File, size, kReadLibraryDirectory, &library->Entries, &verdict)) {
    Message(context, unreadable, kPrintLibraryMessage);
    return kOk;
  }
  if (verdict != LibraryVerdict::Library) {
    Message(context, verdict == LibraryVerdict::NotALibrary ? notALibrary : "slide library " + name + " is damaged",
            kPrintLibraryMessage);
    return kOk;
  }
  library->Exists = true;
  *ended = false;
  return kOk;
}

Error CloseLibrary(Platform& platform, LibraryFile& library) {
  if (library.File == kNoFile) return kOk;
  const FileHandle file = library.File;
  library.File = kNoFile;
  return CheckedOperation(platform.Close(file), kCloseLibrary);
}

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

// Writes the library anew through a temporary file beside it, renamed onto it: its header and directory, then
// every member's bytes from the older library or the collected slides.
Error WriteLibrary(ConversionContext& context, const std::string& name, const LibraryFile& library,
                   const SlideCollector& collector, const std::vector<Member>& members) {
  Platform& system = context.System;
  std::vector<LibraryEntry> entries;
  entries.reserve(members.size());
  for (const Member& member : members) entries.push_back(LibraryEntry{member.Name, 0, member.Size});
  // Larger than its 32-bit offsets allow: as a file beyond its size limit.
  if (!LayOutLibrary(entries)) return CheckedOperation(kErrorShortWrite, kWriteLibraryDirectory);
  ConversionBuffer block(system);
  std::uint8_t* const bytes = block.Allocate(kCopyBlock);
  if (bytes == nullptr) return CheckedOperation(kErrorOutOfMemory, kCopyIntoLibrary);

  FileHandle file = kNoFile;
  bool inPlace = false;
  DWG2SLD_TRY(
      CheckedOperation(system.CreateSlide(name, SlideTargetOf(library.Probe), &file, &inPlace), kCreateLibrary));
  const std::vector<std::uint8_t> directory = LibraryDirectoryBytes(entries);
  DWG2SLD_TRY(CheckedOperation(system.Write(file, directory.data(), directory.size()), kWriteLibraryDirectory));
  for (const Member& member : members) {
    const FileHandle source = member.Collected ? collector.Scratch() : library.File;
    DWG2SLD_TRY(CopyBytes(system, source, member.Start, member.Size, bytes, kReadLibrarySlide,
                          [&](const std::uint8_t* data, std::size_t size) {
                            return CheckedOperation(system.Write(file, data, size), kCopyIntoLibrary);
                          }));
  }
  return CheckedOperation(system.CommitSlide(file), kCommitLibrary);
}

// Checks the slide file open at file and, when it is one whole slide, adds it as it stands to the collected slides.
Error CollectSlideFile(Platform& system, FileHandle file, SlideCollector& collector, bool* whole, Member* member) {
  std::int64_t size = 0;
  DWG2SLD_TRY(CheckedOperation(system.Size(file, &size), kOpenTakenSlide));
  DWG2SLD_TRY(CheckSlideFile(system, file, size, kCheckTakenSlide, whole));
  if (!*whole) return kOk;
  ConversionBuffer block(system);
  std::uint8_t* const bytes = block.Allocate(kCopyBlock);
  if (bytes == nullptr) return CheckedOperation(kErrorOutOfMemory, kCopyTakenSlide);
  DWG2SLD_TRY(collector.Begin(kCopyTakenSlide));
  DWG2SLD_TRY(CopyBytes(
      system, file, 0, size, bytes, kCopyTakenSlide,
      [&](const std::uint8_t* data, std::size_t piece) { return collector.Write(data, piece, kCopyTakenSlide); }));
  DWG2SLD_TRY(collector.Commit(kCopyTakenSlide));
  collector.TakeCommitted(&member->Start, &member->Size);
  member->Collected = true;
  return kOk;
}

// Adds a slide file given to the run, whole and as it stands, to the collected slides; *whole is false for a file
// that is not one whole slide. The file is closed whatever happens: the run goes on after a failure.
Error TakeSlideFile(ConversionContext& context, const std::string& argument, SlideCollector& collector, bool* whole,
                    Member* member) {
  Platform& system = context.System;
  FileHandle file = kNoFile;
  DWG2SLD_TRY(CheckedOperation(system.OpenRead(argument, &file, /*readAhead=*/false), kOpenTakenSlide));
  if (const Error failure = CollectSlideFile(system, file, collector, whole, member)) {
    static_cast<void>(system.Close(file));
    return failure;
  }
  return CheckedOperation(system.Close(file), kCloseTakenSlide);
}

// Reads up to size of the argument's first bytes, through a link as its conversion reads it: they tell a library
// or a slide file from a drawing. What cannot be read is taken for a drawing, whose own reading then tells. The
// number of bytes read.
std::size_t ReadArgumentStart(Platform& system, const std::string& argument, std::uint8_t* start, std::size_t size) {
  FileHandle file = kNoFile;
  if (system.OpenRead(argument, &file, /*readAhead=*/false) != kErrorNone) return 0;
  std::int64_t length = 0;
  std::size_t got = 0;
  if (system.Size(file, &length) == kErrorNone) {
    const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, static_cast<std::int64_t>(size)));
    if (system.Read(file, start, wanted) == kErrorNone) got = wanted;
  }
  static_cast<void>(system.Close(file));  // only read from
  return got;
}

// One argument of a library run, in order: its input probe, the transcript head, the library itself, the name's
// fit, the name given twice, then the file's kind from its first bytes: a library, a slide file, or a drawing,
// whose slide goes to the collected slides. *member is set when the argument gave a slide.
Error TakeArgument(ConversionContext& context, const std::string& argument, const LibraryFile& library,
                   SlideCollector& collector, std::set<std::string>& names, DrawingEnd* end, bool* taken,
                   Member* member) {
  *end = DrawingEnd{};
  *taken = false;
  ProbeResult probe;
  if (!ProbeAndPrintHead(context, argument, &probe, end)) return kOk;
  const auto refuse = [&](const std::string& text) {
    PrintText(context, text + std::string(kLineEnd));
    end->Status = kErrorAccessDenied;
    return kOk;
  };
  if (library.Exists && probe.Device == library.Probe.Device && probe.Inode == library.Probe.Inode)
    return refuse("file " + argument + " is the library itself");
  member->Name = LibrarySlideName(argument);
  if (member->Name.empty() || member->Name.size() > kLibraryMaxName)
    return refuse("name " + member->Name + " does not fit a slide library");
  if (!names.insert(member->Name).second) return refuse("slide " + member->Name + " is given twice");

  std::uint8_t start[kLibraryIdSize];
  const std::size_t got = ReadArgumentStart(context.System, argument, start, sizeof start);
  if (got == kLibraryIdSize && std::memcmp(start, kLibraryHeader, kLibraryIdSize) == 0)
    return refuse("file " + argument + " is a slide library");
  if (got >= kSlideIdSize && std::memcmp(start, kSlideIdString, kSlideIdSize) == 0) {
    PrintText(context, "slide" + std::string(kLineEnd));
    bool whole = false;
    DWG2SLD_TRY(TakeSlideFile(context, argument, collector, &whole, member));
    if (!whole) return refuse("slide " + argument + " is damaged");
    *taken = true;
    return kOk;
  }
  // A drawing: converted as it would be alone, its slide collected instead of written beside it.
  context.Slide.Sink = &collector;
  // A slide collected before the drawing's run failed is never taken, by this argument or a later one.
  const Error failure = ProcessDrawing(context);
  const bool committed = collector.TakeCommitted(&member->Start, &member->Size);
  if (failure) return failure;
  *taken = committed;
  member->Collected = true;
  return kOk;
}

// The library's members once the run's slides are in: an entry of the same name is replaced in its place (the
// first of two), any other slide is appended in the order of the arguments.
std::vector<Member> Merge(const LibraryFile& library, const std::vector<Member>& taken) {
  std::vector<Member> members;
  members.reserve(library.Entries.size() + taken.size());
  for (const LibraryEntry& entry : library.Entries)
    members.push_back(Member{entry.Name, false, entry.Start, entry.Size});
  // The run's names are all different, so no entry is replaced twice.
  for (const Member& slide : taken) {
    const auto same = std::find_if(library.Entries.begin(), library.Entries.end(),
                                   [&](const LibraryEntry& entry) { return entry.Name == slide.Name; });
    if (same == library.Entries.end()) {
      members.push_back(slide);
    } else {
      members[static_cast<std::size_t>(same - library.Entries.begin())] = slide;
    }
  }
  return members;
}

// The closing line: an empty line, then "library LIB: N slides".
void PrintClosingLine(ConversionContext& context, const std::string& name, std::size_t count, bool first) {
  std::string text = std::string(kLineEnd) + "library " + name + ": ";
  AppendNumber(text, static_cast<std::int64_t>(count));
  text += count == 1 ? " slide" : " slides";
  text += kLineEnd;
  if (first) {
    StartConsoleText(context, text, kPrintLibraryLine);
  } else {
    PrintText(context, text);
  }
}

// Writes the run's text; a failed write ends the run with its number, after its report where the console takes it.
int WriteText(ConversionContext& context, int status) {
  if (const Error failure = WriteConsoleText(context)) return RuntimeErrorReport(context, failure);
  return status;
}

// A run that ends at its library's judgement: the library closed (its close changes nothing), its message written.
int EndAtJudgement(ConversionContext& context, LibraryFile& library, int status) {
  static_cast<void>(CloseLibrary(context.System, library));
  return WriteText(context, status);
}

int ParameterMissing(ConversionContext& context) {
  StartConsoleText(context, "parameter missing" + std::string(kLineEnd), kPrintParameterMissing);
  return WriteText(context, 0);
}

}  // namespace

int RunLibrary(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) return ParameterMissing(context);
  Platform& system = context.System;
  LibraryFile library;
  bool ended = false;
  int status = 0;
  if (const Error failure = JudgeLibrary(context, line.Library, true, false, &library, &ended, &status))
    return RuntimeErrorReport(context, failure);
  if (ended) return EndAtJudgement(context, library, status);

  SlideCollector collector(system, line.Library);
  std::set<std::string> names;
  std::vector<Member> taken;
  BatchStatus batch;
  Progress progress(system, line.Names.size());
  for (std::size_t k = 0; k < line.Names.size(); ++k) {
    progress.Show(k, line.Names[k]);
    ConversionContext argument(system);
    argument.AllReleases = line.AllReleases;
    DrawingEnd end;
    bool given = false;
    Member member;
    const Error failure = TakeArgument(argument, line.Names[k], library, collector, names, &end, &given, &member);
    int written = 0;
    if (!EndArgument(argument, failure, &written)) {
      progress.Clear();
      return written;
    }
    if (!failure && given) taken.push_back(member);
    batch.Note(failure, end);
  }
  progress.Clear();
  if (taken.empty()) {
    if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
    return batch.First;
  }
  const std::vector<Member> members = Merge(library, taken);
  if (const Error failure = WriteLibrary(context, line.Library, library, collector, members))
    return RuntimeErrorReport(context, failure);
  if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
  PrintClosingLine(context, line.Library, members.size(), true);
  return WriteText(context, batch.First);
}

int RunListing(ConversionContext& context, const CommandLine& line) {
  Platform& system = context.System;
  LibraryFile library;
  bool ended = false;
  int status = 0;
  if (const Error failure = JudgeLibrary(context, line.Library, false, true, &library, &ended, &status))
    return RuntimeErrorReport(context, failure);
  if (ended) return EndAtJudgement(context, library, status);
  std::string listing;
  for (const LibraryEntry& entry : library.Entries) {
    listing += entry.Name + '\t';
    AppendNumber(listing, entry.Size);
    listing += '\n';
  }
  StartConsoleText(context, listing, kPrintListing);
  if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
  return WriteText(context, 0);
}

int RunRemoval(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) return ParameterMissing(context);
  Platform& system = context.System;
  LibraryFile library;
  bool ended = false;
  int status = 0;
  if (const Error failure = JudgeLibrary(context, line.Library, true, true, &library, &ended, &status))
    return RuntimeErrorReport(context, failure);
  if (ended) return EndAtJudgement(context, library, status);
  std::vector<bool> removed(library.Entries.size(), false);
  std::size_t removals = 0;
  BatchStatus batch;
  for (const std::string& argument : line.Names) {
    std::string name = argument;
    UpperCase(name);
    bool found = false;
    for (std::size_t k = 0; k < library.Entries.size() && !found; ++k) {
      if (removed[k] || library.Entries[k].Name != name) continue;
      removed[k] = found = true;
      ++removals;
    }
    if (!found) {
      StartConsoleText(context, "slide " + name + " is not in library " + line.Library + std::string(kLineEnd),
                       kPrintRemoval);
      batch.Note(kOk, DrawingEnd{kErrorAccessDenied, 0});
    }
  }
  if (removals > 0) {
    std::vector<Member> members;
    for (std::size_t k = 0; k < library.Entries.size(); ++k) {
      const LibraryEntry& entry = library.Entries[k];
      if (!removed[k]) members.push_back(Member{entry.Name, false, entry.Start, entry.Size});
    }
    const SlideCollector none(system, line.Library);
    if (const Error failure = WriteLibrary(context, line.Library, library, none, members))
      return RuntimeErrorReport(context, failure);
    PrintClosingLine(context, line.Library, members.size(), context.ConsoleText.empty());
  }
  if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
  return WriteText(context, batch.First);
}

}  // namespace dwg2sld
