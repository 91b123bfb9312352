// The slide library file: reading and judging its directory, checking a slide for it, and laying it out.
#include "slide/slide_library.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

static_assert(sizeof kSlideIdString == kSlideIdSize, "a slide's id is its first 17 bytes");
static_assert(kLibraryIdSize <= kLibraryHeaderSize && kLibraryMaxName < kLibraryNameSize,
              "the id lies in the header, and a name of the longest length keeps a NUL");

// The directory's part of the file: header, entries and terminator.
inline constexpr std::int64_t kDirectoryStart = static_cast<std::int64_t>(kLibraryHeaderSize);
inline constexpr std::int64_t kEntrySize = static_cast<std::int64_t>(kLibraryEntrySize);
inline constexpr std::size_t kEntryOffsetField = kLibraryNameSize;  // the slide's offset, 4 bytes
// The directory is read this many bytes at a time, whole entries after the header's.
inline constexpr std::size_t kDirectoryPiece = kLibraryHeaderSize + 112 * kLibraryEntrySize;
// A slide is checked this many bytes at a time.
inline constexpr std::size_t kSlidePiece = 16384;

// Slide records: the high byte of each record's first word tells its kind.
inline constexpr std::uint8_t kVectorMarkLimit = 0x80;         // below it, a vector: from X's high byte
inline constexpr std::uint8_t kOffsetVectorMark = 0xFB;        // offset vector
inline constexpr std::uint8_t kSolidFillMark = 0xFD;           // solid fill vertex
inline constexpr std::uint8_t kCommonEndpointMark = 0xFE;      // vector from the last one's end
inline constexpr std::uint8_t kEndRecordMark = kEndRecord[1];  // the end of the slide
inline constexpr std::int64_t kVectorSize = 8;                 // from X, from Y, to X, to Y
inline constexpr std::int64_t kOffsetVectorSize = 5;           // mark, then four signed byte offsets
inline constexpr std::int64_t kSolidFillSize = 6;              // mark word, X, Y
inline constexpr std::int64_t kCommonEndpointSize = 3;         // mark, two signed byte offsets
inline constexpr std::int64_t kColorSize = 2;                  // colour number, mark
inline constexpr std::int64_t kEndSize = static_cast<std::int64_t>(sizeof kEndRecord);

// The bytes of a record of the kind its second byte tells; 0 for no kind of record.
std::int64_t RecordSize(std::uint8_t mark) {
  if (mark < kVectorMarkLimit) return kVectorSize;
  switch (mark) {
    case kOffsetVectorMark:
      return kOffsetVectorSize;
    case kEndRecordMark:
      return kEndSize;
    case kSolidFillMark:
      return kSolidFillSize;
    case kCommonEndpointMark:
      return kCommonEndpointSize;
    case kColorRecordMark:
      return kColorSize;
    default:
      return 0;
  }
}

// A window on a file read from its start in pieces of at most capacity bytes, never past a limit: it holds the
// bytes from start_ to end_.
class Window {
 public:
  Window(Platform& platform, FileHandle file, std::int64_t limit, Location where, std::uint8_t* bytes,
         std::size_t capacity)
      : platform_(platform), file_(file), limit_(limit), where_(where), bytes_(bytes), capacity_(capacity) {}

  Error Rewind() { return CheckedOperation(platform_.Seek(file_, 0), where_); }
  // Moves the limit; never below what was read.
  void Limit(std::int64_t limit) { limit_ = std::max(limit, end_); }

  // Makes the count bytes at offset available at At(offset). They lie before the limit, at or after the window's
  // start, and end within a capacity of its end. Keeps the bytes from offset on and reads on from the end.
  Error Hold(std::int64_t offset, std::int64_t count) {
    if (offset + count <= end_) return kOk;
    const std::int64_t keep = offset < end_ ? end_ - offset : 0;
    if (keep > 0) std::memmove(bytes_, bytes_ + (offset - start_), static_cast<std::size_t>(keep));
    start_ = end_ - keep;
    const std::int64_t room = static_cast<std::int64_t>(capacity_) - keep;
    const std::int64_t more = std::min(room, limit_ - end_);
    DWG2SLD_TRY(CheckedOperation(platform_.Read(file_, bytes_ + keep, static_cast<std::size_t>(more)), where_));
    end_ += more;
    return kOk;
  }

  const std::uint8_t* At(std::int64_t offset) const { return bytes_ + (offset - start_); }

 private:
  Platform& platform_;
  FileHandle file_;
  std::int64_t limit_;
  Location where_;
  std::uint8_t* bytes_;
  std::size_t capacity_;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
};

}  // namespace

Error ReadLibraryDirectory(Platform& platform, FileHandle file, std::int64_t size, Location where,
                           std::vector<LibraryEntry>* entries, LibraryVerdict* verdict) {
  entries->clear();
  *verdict = LibraryVerdict::NotALibrary;
  if (size < static_cast<std::int64_t>(kLibraryIdSize)) return kOk;
  // The reads stop at the first slide: first at the end of the first entry, then at that slide's offset.
  std::uint8_t piece[kDirectoryPiece];
  Window window(platform, file, std::min(size, kDirectoryStart + kEntrySize), where, piece, sizeof piece);
  DWG2SLD_TRY(window.Rewind());
  DWG2SLD_TRY(window.Hold(0, static_cast<std::int64_t>(kLibraryIdSize)));
  if (!std::equal(kLibraryHeader, kLibraryHeader + kLibraryIdSize, window.At(0))) return kOk;

  std::vector<LibraryEntry> found;
  const auto damaged = [verdict](LibraryVerdict damage) {
    *verdict = damage;
    return kOk;
  };
  for (std::int64_t entry = kDirectoryStart;; entry += kEntrySize) {
    if (size < entry || size - entry < kEntrySize)
      return damaged(LibraryVerdict::EntryPastEnd);  // the entry runs past the end
    DWG2SLD_TRY(window.Hold(entry, kEntrySize));
    const std::uint8_t* bytes = window.At(entry);
    if (bytes[0] == 0) break;  // the terminator, judged by its name's first byte alone
    const std::uint8_t* nul = std::find(bytes, bytes + kLibraryNameSize, 0);
    if (nul == bytes + kLibraryNameSize) return damaged(LibraryVerdict::NameWithoutNul);
    const std::int64_t start = LoadLe32U(bytes + kEntryOffsetField);
    // The terminator follows this entry at the earliest, and the first slide follows the terminator.
    const std::int64_t first = found.empty() ? start : found.front().Start;
    if (first < entry + 2 * kEntrySize) return damaged(LibraryVerdict::FirstSlideTooEarly);
    if (!found.empty() && start <= found.back().Start) return damaged(LibraryVerdict::OffsetsNotIncreasing);
    if (start >= size) return damaged(LibraryVerdict::OffsetPastEnd);
    if (found.empty()) window.Limit(start);
    found.push_back(LibraryEntry{std::string(bytes, nul), start, 0});
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::int64_t end = i + 1 < found.size() ? found[i + 1].Start : size;
    found[i].Size = end - found[i].Start;
  }
  *entries = std::move(found);
  *verdict = LibraryVerdict::Library;
  return kOk;
}

Error CheckSlideFile(Platform& platform, FileHandle file, std::int64_t size, Location where, SlideFault* fault) {
  const auto found = [fault](SlideFault first) {
    *fault = first;
    return kOk;
  };
  const std::int64_t header = static_cast<std::int64_t>(kSlideHeaderSize);
  if (size < header + kEndSize) return found(SlideFault::TooShort);
  std::uint8_t piece[kSlidePiece];
  Window window(platform, file, size, where, piece, sizeof piece);
  DWG2SLD_TRY(window.Rewind());
  DWG2SLD_TRY(window.Hold(0, header));
  const std::uint8_t* bytes = window.At(0);
  if (!std::equal(std::begin(kSlideIdString), std::end(kSlideIdString), bytes + kSlideIdField))
    return found(SlideFault::Id);
  if (bytes[kSlideTypeField] != kSlideTypeIndicator) return found(SlideFault::Type);
  if (bytes[kSlideLevelField] != kSlideLevelIndicator) return found(SlideFault::Level);
  if (LoadLe16(bytes + kSlideTestNumberField) != kSlideTestNumber) return found(SlideFault::TestNumber);
  // A record's word is two bytes; every record is skipped whole, so the next word starts at most a vector's
  // bytes past the window.
  static_assert(kVectorSize + 2 <= static_cast<std::int64_t>(kSlidePiece), "a piece holds a record's word");
  for (std::int64_t record = header;;) {
    if (size - record < 2) return found(SlideFault::NoEndRecord);
    DWG2SLD_TRY(window.Hold(record, 2));
    const std::uint8_t* word = window.At(record);
    const std::int64_t length = RecordSize(word[1]);
    if (length == 0) return found(SlideFault::UnknownRecord);
    if (size - record < length) return found(SlideFault::RecordPastEnd);
    if (word[1] == kEndRecordMark) {
      if (word[0] != kEndRecord[0]) return found(SlideFault::EndRecordWord);
      return found(size - record == kEndSize ? SlideFault::None : SlideFault::BytesAfterEnd);
    }
    record += length;
  }
}

bool LayOutLibrary(std::vector<LibraryEntry>& entries) {
  const std::int64_t most = (kLibraryMaxSize - kDirectoryStart) / kEntrySize - 1;  // entries, terminator aside
  if (entries.size() > static_cast<std::uint64_t>(most)) return false;
  std::int64_t start = kDirectoryStart + kEntrySize * (static_cast<std::int64_t>(entries.size()) + 1);
  for (LibraryEntry& entry : entries) {
    if (entry.Size < 0 || entry.Size > kLibraryMaxSize - start) return false;
    entry.Start = start;
    start += entry.Size;
  }
  return true;
}

std::vector<std::uint8_t> LibraryDirectoryBytes(const std::vector<LibraryEntry>& entries) {
  std::vector<std::uint8_t> bytes(kLibraryHeaderSize + kLibraryEntrySize * (entries.size() + 1), 0);
  std::copy(std::begin(kLibraryHeader), std::end(kLibraryHeader), bytes.begin());
  std::uint8_t* entry = bytes.data() + kLibraryHeaderSize;
  for (const LibraryEntry& slide : entries) {
    const std::size_t length = std::min(slide.Name.size(), kLibraryMaxName);
    std::memcpy(entry, slide.Name.data(), length);
    StoreLe32(entry + kEntryOffsetField, static_cast<std::uint32_t>(slide.Start));
    entry += kLibraryEntrySize;
  }
  return bytes;  // the terminator: the last entry's zero bytes
}

namespace {

// The bytes a library's name may hold, after upper-casing.
inline constexpr unsigned char kFirstNameByte = 0x21;  // '!', the first printable byte after the space
inline constexpr unsigned char kLastNameByte = 0x7E;   // '~', the last printable byte

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool LibraryNameFits(std::string_view name) {
  if (name.empty() || name.size() > kLibraryMaxName) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(UpperAscii(c));
    return byte >= kFirstNameByte && byte <= kLastNameByte;
  });
}

bool SameLibraryName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

std::string LibrarySlideName(std::string_view argument) {
  const std::size_t slash = argument.rfind('/');
  std::string_view name = slash == std::string_view::npos ? argument : argument.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string upper(name);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

}  // namespace dwg2sld
