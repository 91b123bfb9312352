// The slide library a run opens and judges, merges and writes anew, and the slide files it takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "platform/platform.h"
#include "slide/slide_collector.h"
#include "slide/slide_library.h"

namespace dwg2sld {

// The library named on the command line, as the run found it.
struct LibraryFile {
  ProbeResult Probe;
  bool Exists = false;
  FileHandle File = kNoFile;  // open for reading while the run lasts, when it exists
  std::vector<LibraryEntry> Entries;
  FileHandle Replacement = kNoFile;  // the temporary file the library is written into, once it is begun

  LibraryFile() = default;
  LibraryFile(const LibraryFile&) = delete;
  LibraryFile& operator=(const LibraryFile&) = delete;
};

// A slide of the library to be written: its name, and where its bytes are now.
struct LibraryMember {
  std::string Name;
  bool Collected = false;  // among the collected slides; otherwise in the older library
  std::int64_t Start = 0;
  std::int64_t Size = 0;
};

// Why the library named on the command line cannot be taken, short of a fatal failure.
enum class LibraryFault {
  None,
  NotFound,     // it must exist and does not, or its name leads nowhere that can be opened
  NotALibrary,  // not a plain file, or its first bytes are not a library's
  Unreadable,   // it cannot be opened, sized or read
  Damaged,      // its directory does not hold together
};

// Opens and judges the library named name before any other argument is looked at: a missing one is a new library
// (or, when mustExist, NotFound); otherwise it must be a plain file that can be read, that the run may write (when
// writing: a refusal is the one fatal failure), that starts as a library and is not damaged. *fault says why the
// library cannot be taken.
Error OpenLibrary(Platform& platform, const std::string& name, bool writing, bool mustExist, LibraryFile* library,
                  LibraryFault* fault);

// Closes the older library, when it is open.
Error CloseLibrary(Platform& platform, LibraryFile& library);

// Begins the library's replacement right after its judgement, before any slide is made: the temporary file in its
// folder, so that a folder that is missing or may not be written ends the run before any work (at kCreateLibrary).
Error BeginLibrary(Platform& platform, const std::string& name, LibraryFile& library);

// Throws the replacement away, when one was begun and not put in place: the library stays as it was.
void DiscardLibrary(Platform& platform, LibraryFile& library);

// The bytes of the library as it would be written now: header, directory with its terminator, and slides.
std::int64_t LibrarySize(const LibraryFile& library);

// The bytes of the library once member is in, from size, the bytes with the run's earlier slides: in the place of
// the first entry of its name (which none of the run's earlier slides took), or appended with an entry of its own.
std::int64_t LibrarySizeWith(const LibraryFile& library, std::int64_t size, const LibraryMember& member);

// Whether a library of size bytes can be written: its offsets are signed 32-bit, so kLibraryMaxSize at most.
inline bool LibraryFits(std::int64_t size) { return size <= kLibraryMaxSize; }

// The library's members once the run's slides are in: an entry of the same name is replaced in its place (the
// first of two), any other slide is appended in the order of the arguments.
std::vector<LibraryMember> MergeMembers(const LibraryFile& library, const std::vector<LibraryMember>& taken);

// Writes the library anew into its replacement begun by BeginLibrary: its header and directory, then every member's
// bytes from the older library or the collected slides; then flushes it to the disk and renames it onto the
// library. A failure throws the replacement away.
Error WriteLibrary(Platform& platform, LibraryFile& library, const SlideCollector& collector,
                   const std::vector<LibraryMember>& members);

// Writes the entry's slide, its bytes as the library holds them, through a replacement of the file at name (target
// as a probe of name found it) renamed onto it, or straight into a special file; nothing is left of the replacement
// after a failure. The file is not stamped: its time is the run's.
Error ExtractLibrarySlide(Platform& platform, const LibraryFile& library, const LibraryEntry& entry,
                          const std::string& name, SlideTarget target);

// Adds a slide file given to the run, whole and as it stands, to the collected slides; *whole is false for a file
// that is not one whole slide. The file is closed whatever happens: the run goes on after a failure.
Error TakeSlideFile(Platform& platform, const std::string& name, SlideCollector& collector, bool* whole,
                    LibraryMember* member);

}  // namespace dwg2sld
