// The slide library file (.slb), which the CAD program's icon menus read: a header, a directory of named slides,
// and the slides themselves, each a whole slide file kept byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// The library's header, 32 bytes: its identification, then four zero bytes that a reader does not judge.
inline constexpr std::size_t kLibraryHeaderSize = 32;
inline constexpr std::size_t kLibraryIdSize = 28;  // "AutoCAD Slide Library 1.0" CR LF 0x1A: the bytes judged
inline constexpr std::uint8_t kLibraryHeader[kLibraryHeaderSize] = {
    'A', 'u', 't', 'o', 'C', 'A', 'D', ' ', 'S', 'l',  'i',  'd',  'e', ' ', 'L', 'i',
    'b', 'r', 'a', 'r', 'y', ' ', '1', '.', '0', 0x0D, 0x0A, 0x1A, 0,   0,   0,   0};
// A directory entry, 36 bytes: the name NUL-padded to 32 bytes, then the slide's offset from the file's start,
// 4 bytes little-endian. An entry of 36 zero bytes ends the directory.
inline constexpr std::size_t kLibraryNameSize = 32;
inline constexpr std::size_t kLibraryEntrySize = 36;
inline constexpr std::size_t kLibraryMaxName = 31;           // a name of 1 to 31 bytes, no NUL
inline constexpr std::int64_t kLibraryMaxSize = 2147483647;  // the whole file: offsets are signed 32-bit
// A slide file's first 17 bytes, by which an argument of a library run is taken as a slide.
inline constexpr std::size_t kSlideIdSize = 17;

// One slide of a library: its name, and where its bytes are in the file they come from.
struct LibraryEntry {
  std::string Name;
  std::int64_t Start = 0;
  std::int64_t Size = 0;
};

// What an existing file's bytes say about it as a library: a library, no library, or the first damage found.
enum class LibraryVerdict {
  Library,
  NotALibrary,
  EntryPastEnd,          // a directory entry (or the terminator) runs past the end of the file
  NameWithoutNul,        // a name without a NUL in its 32 bytes
  FirstSlideTooEarly,    // the first slide before the end of the directory's terminator
  OffsetsNotIncreasing,  // an offset at or before the one before it
  OffsetPastEnd,         // an offset at or beyond the end of the file
};

// Whether a verdict is one of damage.
inline bool IsDamaged(LibraryVerdict verdict) {
  return verdict != LibraryVerdict::Library && verdict != LibraryVerdict::NotALibrary;
}

// Reads the directory of the library open at file (size bytes, read from its start) and judges it: NotALibrary
// when the first 28 bytes are not the header's (a shorter file too); Damaged when an entry runs past the end of the
// file, a name has no NUL within its 32 bytes, the offsets do not strictly increase, the first lies before the end
// of the directory's terminator, or one is at or beyond the end of the file. Entries run up to the first whose
// name's first byte is NUL; each slide runs from its offset to the next one's, the last to the end of the file.
// *entries holds the slides of a Library and nothing otherwise; *verdict names the first damage. The reads, in pieces
// of a few KiB that stop before the first slide, are checked at where.
Error ReadLibraryDirectory(Platform& platform, FileHandle file, std::int64_t size, Location where,
                           std::vector<LibraryEntry>* entries, LibraryVerdict* verdict);

// Why a file is not one whole level-2 slide: the first fault its check meets.
enum class SlideFault {
  None,
  TooShort,       // shorter than a header and an end record
  Id,             // the header's id string
  Type,           // the header's type indicator
  Level,          // the header's level indicator
  TestNumber,     // the header's test number
  NoEndRecord,    // the records end without an end record
  UnknownRecord,  // a record of no kind
  RecordPastEnd,  // a record that runs past the end of the file
  EndRecordWord,  // an end record whose first byte is not 00
  BytesAfterEnd,  // bytes after the end record
};

// Whether the size bytes of the file open at file, from its start, are one whole level-2 slide: the 31-byte
// header (id, type 0x56, level 2, test number 0x1234), then records up to the end record (00 FC), which must be the
// file's last two bytes. A record starts with a 16-bit little-endian word whose high byte tells its kind: below 0x80
// a vector (8 bytes), 0xFB an offset vector (5), 0xFC the end (2), 0xFD a solid fill (6), 0xFE a common-endpoint
// vector (3), 0xFF a colour (2); anything else is damage, and so is a record that runs past the end. *fault is the
// first fault, None for a whole slide. Reads in bounded pieces, checked at where.
Error CheckSlideFile(Platform& platform, FileHandle file, std::int64_t size, Location where, SlideFault* fault);

// The library's layout for entries in order: the offset of each slide (header, directory, terminator, then the
// slides back to back). False when the whole would be larger than kLibraryMaxSize (or a size is negative).
bool LayOutLibrary(std::vector<LibraryEntry>& entries);

// The bytes of the header and the directory of entries (their Start already laid out), terminator included.
std::vector<std::uint8_t> LibraryDirectoryBytes(const std::vector<LibraryEntry>& entries);

// The name a slide takes in a library from an argument: its last path component (after the last '/') without
// its last '.' and what follows, upper-cased (a to z only). May be empty or longer than kLibraryMaxName.
std::string LibrarySlideName(std::string_view argument);

// Whether a name fits a library's directory: 1 to kLibraryMaxName bytes, each from '!' to '~' (0x21 to 0x7E) once
// a to z are upper-cased.
bool LibraryNameFits(std::string_view name);

// Whether two names are one slide's in a library: equal bytes once a to z are upper-cased in both.
bool SameLibraryName(std::string_view a, std::string_view b);

}  // namespace dwg2sld
