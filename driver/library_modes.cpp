// The slide library runs: a library made or updated, listed, pruned, or its slides written out.
#include <set>

#include "core/console.h"
#include "core/report_locations.h"
#include "driver/run_modes.h"
#include "slide/library_file.h"
#include "slide/slide_collector.h"

namespace dwg2sld {
namespace {

// The message of a library that cannot be taken, and how the run ends with it.
ArgumentEnd JudgementEnd(const std::string& name, const LibraryFile& library, LibraryFault fault, std::string* text) {
  const ArgumentEnd refused{Outcome::Refused, Error{kErrorAccessDenied, {}}};
  switch (fault) {
    case LibraryFault::NotFound:
      *text = NotFoundText(name, library.Probe.Error);
      return ArgumentEnd{Outcome::NotFound, Error{library.Probe.Error, {}}};
    case LibraryFault::NotALibrary:
      *text = "file " + name + " is not a slide library" + std::string(kLineEnd);
      return refused;
    case LibraryFault::Unreadable:
      *text = "slide library " + name + " cannot be read" + std::string(kLineEnd);
      return refused;
    case LibraryFault::Damaged:
      *text = "slide library " + name + " is damaged" + std::string(kLineEnd);
      return refused;
    case LibraryFault::None:
      break;
  }
  return ArgumentEnd{};
}

// Opens and judges the library named on the line before any other argument is looked at; false, with *status the
// run's exit status, when the run ends there: after the report of a library that may not be written (the one fatal
// failure), or with the library closed (its close changes nothing) and its message written.
bool TakeLibrary(ConversionContext& context, const CommandLine& line, bool writing, bool mustExist,
                 LibraryFile* library, int* status) {
  LibraryFault fault = LibraryFault::None;
  if (const Error failure = OpenLibrary(context.System, line.Library, writing, mustExist, library, &fault)) {
    *status = RuntimeErrorReport(context, failure);
    return false;
  }
  if (fault == LibraryFault::None) return true;
  std::string text;
  const ArgumentEnd end = JudgementEnd(line.Library, *library, fault, &text);
  StartConsoleText(context, text, kPrintLibraryMessage);
  static_cast<void>(CloseLibrary(context.System, *library));
  *status = WriteRunText(context, ExitStatus(end, line.RunMode));
  return false;
}

// The library of a run that writes it: locked before its judgement, so that it is judged as the run before left
// it, until after it is put in place; its replacement begun right after the judgement. Whatever ends the run, the
// replacement not put in place is thrown away, the older library closed and the lock released.
class HeldLibrary {
 public:
  explicit HeldLibrary(Platform& platform) : platform_(platform) {}
  HeldLibrary(const HeldLibrary&) = delete;
  HeldLibrary& operator=(const HeldLibrary&) = delete;
  ~HeldLibrary() {
    DiscardLibrary(platform_, File);
    static_cast<void>(CloseLibrary(platform_, File));
    platform_.Unlock(lock_);
  }

  // Locks, judges and begins the library as mustExist says; false, with *status the run's exit status, when the run
  // ends there (after its report, or the judgement's message).
  bool Take(ConversionContext& context, const CommandLine& line, bool mustExist, int* status) {
    if (const Error failure = CheckedOperation(platform_.LockExclusive(line.Library, &lock_), kLockLibrary)) {
      *status = RuntimeErrorReport(context, failure);
      return false;
    }
    if (!TakeLibrary(context, line, true, mustExist, &File, status)) return false;
    if (const Error failure = BeginLibrary(platform_, line.Library, File)) {
      *status = RuntimeErrorReport(context, failure);
      return false;
    }
    return true;
  }

  LibraryFile File;

 private:
  Platform& platform_;
  FileHandle lock_ = kNoFile;
};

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

// After the loop over the names: the library written anew where a slide was taken, closed, and the closing line;
// the run's exit status, first that of the loop.
int EndLibraryRun(ConversionContext& context, const CommandLine& line, LibraryFile& library, LibraryTarget& target,
                  int first) {
  Platform& system = context.System;
  if (target.Taken.empty()) {
    DiscardLibrary(system, library);
    if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
    return first;
  }
  const std::vector<LibraryMember> members = MergeMembers(library, target.Taken);
  if (const Error failure = WriteLibrary(system, library, target.Collector, members))
    return RuntimeErrorReport(context, failure);
  if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
  PrintClosingLine(context, line.Library, members.size(), true);
  return WriteRunText(context, first);
}

}  // namespace

int RunLibrary(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) return ParameterMissing(context);
  Platform& system = context.System;
  HeldLibrary held(system);
  int status = 0;
  if (!held.Take(context, line, /*mustExist=*/false, &status)) return status;
  LibraryFile& library = held.File;

  SlideCollector collector(system, line.Library);
  std::set<std::string> names;
  LibraryTarget target{library, collector, {}, line.Library, LibrarySize(library)};
  Destination destination;
  destination.Given = &names;
  destination.Library = &target;
  destination.RunGoesOn = true;
  RunConsole console(system, line.Names.size());
  const LoopEnd loop = ForEachArgument(system, line, line.Names, destination, &console);
  if (loop.Stopped) return loop.Status;
  // The closing line, or a report, is later text of the run: a line the last drawing left open is ended first.
  context.Turns = &console;
  const int end = EndLibraryRun(context, line, library, target, loop.Status);
  context.Turns = nullptr;
  return end;
}

int RunListing(ConversionContext& context, const CommandLine& line) {
  Platform& system = context.System;
  LibraryFile library;
  int status = 0;
  if (!TakeLibrary(context, line, false, true, &library, &status)) return status;
  std::string listing;
  for (const LibraryEntry& entry : library.Entries) {
    listing += entry.Name + '\t';
    AppendNumber(listing, entry.Size);
    listing += '\n';
  }
  StartConsoleText(context, listing, kPrintListing);
  if (const Error failure = CloseLibrary(system, library)) return RuntimeErrorReport(context, failure);
  return WriteRunText(context, 0);
}

int RunRemoval(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) return ParameterMissing(context);
  HeldLibrary held(context.System);
  int status = 0;
  if (!held.Take(context, line, /*mustExist=*/true, &status)) return status;
  LibraryFile& library = held.File;
  std::vector<bool> removed(library.Entries.size(), false);
  std::size_t removals = 0;
  int first = 0;
  // Each name takes out the first entry of its name (a to z without case) that is still in.
  for (const std::string& argument : line.Names) {
    std::string name = argument;
    UpperCase(name);
    bool found = false;
    for (std::size_t k = 0; k < library.Entries.size() && !found; ++k) {
      if (removed[k] || !SameLibraryName(library.Entries[k].Name, name)) continue;
      removed[k] = found = true;
      ++removals;
    }
    if (!found) {
      StartConsoleText(context, "slide " + name + " is not in library " + line.Library + std::string(kLineEnd),
                       kPrintRemoval);
      if (first == 0) first = ExitStatus(ArgumentEnd{Outcome::Refused, Error{kErrorAccessDenied, {}}}, line.RunMode);
    }
  }
  if (removals > 0) {
    std::vector<LibraryMember> members;
    for (std::size_t k = 0; k < library.Entries.size(); ++k) {
      const LibraryEntry& entry = library.Entries[k];
      if (!removed[k]) members.push_back(LibraryMember{entry.Name, false, entry.Start, entry.Size});
    }
    const SlideCollector none(context.System, line.Library);
    if (const Error failure = WriteLibrary(context.System, library, none, members))
      return RuntimeErrorReport(context, failure);
    PrintClosingLine(context, line.Library, members.size(), context.ConsoleText.empty());
  } else {
    DiscardLibrary(context.System, library);  // nothing removed: the library stays as it was
  }
  if (const Error failure = CloseLibrary(context.System, library)) return RuntimeErrorReport(context, failure);
  return WriteRunText(context, first);
}

int RunExtraction(ConversionContext& context, const CommandLine& line) {
  LibraryFile library;
  int status = 0;
  if (!TakeLibrary(context, line, false, true, &library, &status)) return status;
  ExtractionTarget target{library, line.Library, std::vector<bool>(library.Entries.size(), false)};
  // Without names, every entry in directory order, by its own name.
  std::vector<std::string> names;
  if (line.Names.empty()) {
    for (const LibraryEntry& entry : library.Entries) names.push_back(entry.Name);
  } else {
    for (std::string name : line.Names) {
      UpperCase(name);
      names.push_back(std::move(name));
    }
  }
  int first = 0;
  for (const std::string& name : names) {
    ConversionContext slide(context.System);
    const ArgumentEnd end = ExtractNamedSlide(slide, name, target);
    const int number = ExitStatus(end, line.RunMode);
    if (end.What == Outcome::Unwritten) {
      static_cast<void>(CloseLibrary(context.System, library));  // only read from
      return number;
    }
    if (first == 0) first = number;
  }
  if (const Error failure = CloseLibrary(context.System, library)) return RuntimeErrorReport(context, failure);
  return first;
}

}  // namespace dwg2sld
