// Reading an ASCII DXF file's groups in pieces: the release its header names and the preview of its thumbnail.
//
// The walk takes each piece in two ways. Whole lines, their line feeds found 64 bytes at a time, are judged where
// they lie: a code line of up to 7 bytes is looked up by its bytes in a small table of the code lines met before,
// and a value that nothing depends on is passed over; where only groups of code 0 count (outside the first HEADER
// and THUMBNAILIMAGE sections, which is most of a large file) a tight loop takes the groups two lines at a time.
// A line that goes on into the next piece is taken as it streams, by the same judgements byte by byte
// (DecimalLine, KeptLine, HexLines), so that no line is ever held whole.
#include "drawing/dxf_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/byte_words.h"
#include "core/report_locations.h"

namespace dwg2sld {
namespace {

// Group codes the walk looks for.
constexpr std::uint64_t kCodeEntity = 0;    // a section's start or end, an entity's or table's start, the file's end
constexpr std::uint64_t kCodeText = 1;      // a header variable's value that is text: the version string
constexpr std::uint64_t kCodeName = 2;      // the name of the section that starts
constexpr std::uint64_t kCodeVariable = 9;  // a header variable's name
constexpr std::uint64_t kCodeCount = 90;    // the thumbnail's byte count, in decimal
constexpr std::uint64_t kCodeBytes = 310;   // a line of the thumbnail's bytes, in hexadecimal
// Codes and the count are compared by their value; a larger one stands as this, above every code looked for.
constexpr std::uint64_t kNumberCeiling = std::uint64_t{1} << 32;

// Values of those groups.
constexpr std::string_view kSectionStart = "SECTION";          // code 0: a section starts
constexpr std::string_view kSectionEnd = "ENDSEC";             // code 0: the section ends
constexpr std::string_view kFileEnd = "EOF";                   // code 0: the file ends
constexpr std::string_view kHeaderName = "HEADER";             // code 2: the header variables
constexpr std::string_view kThumbnailName = "THUMBNAILIMAGE";  // code 2: the preview
constexpr std::string_view kVersionVariable = "$ACADVER";      // code 9: the version string follows

constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';  // before a line feed, part of the line end
constexpr std::uint8_t kSpace = ' ';

// The value of each hexadecimal digit, either case; kNotHex for any other byte.
constexpr std::uint8_t kNotHex = 0xFF;
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<std::uint8_t>(10 + i);
  return values;
}();

// Whole lines are found in blocks of this many bytes; the piece's buffer has as many more after its end, which
// are looked at but never taken.
constexpr std::size_t kBlockSize = 64;

// One bit for each line feed among the kBlockSize bytes from block on, the first byte's the lowest.
std::uint64_t LineFeedBits(const std::uint8_t* block) {
#if defined(__SSE2__)
  const __m128i feeds = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const auto found = [&](int i) -> std::uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)));
  };
  return found(0) | found(1) << 16 | found(2) << 32 | found(3) << 48;
#else
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) bits |= std::uint64_t{block[i] == kLineFeed} << i;
  return bits;
#endif
}

// The line feeds of the bytes from at to end, in order; kBlockSize bytes after end are looked at.
class LineFeeds {
 public:
  LineFeeds(const std::uint8_t* at, const std::uint8_t* end) : block_(at), end_(end) { Load(); }

  // Sets *feed to the next line feed; false after the last.
  bool Next(const std::uint8_t** feed) {
    while (bits_ == 0) {
      block_ += kBlockSize;
      if (block_ >= end_) return false;
      Load();
    }
    *feed = block_ + static_cast<unsigned>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return true;
  }

 private:
  void Load() {
    bits_ = LineFeedBits(block_);
    const auto left = static_cast<std::size_t>(end_ - block_);
    if (left < kBlockSize) bits_ &= (std::uint64_t{1} << left) - 1;
  }

  const std::uint8_t* block_;
  const std::uint8_t* end_;
  std::uint64_t bits_ = 0;
};

// A line of decimal digits with optional spaces before and after them (a code line, or the byte count), read as
// it streams: spaces leave nothing but the phase, and the value saturates at kNumberCeiling.
class DecimalLine {
 public:
  void Reset() { *this = DecimalLine{}; }

  void Feed(const std::uint8_t* at, const std::uint8_t* end) {
    for (; at != end && phase_ != Phase::Faulty; ++at) {
      const unsigned digit = static_cast<unsigned>(*at) - '0';
      if (digit < 10) {
        phase_ = phase_ == Phase::Trailing ? Phase::Faulty : Phase::Digits;
        value_ = std::min(value_ * 10 + digit, kNumberCeiling);
      } else if (*at == kSpace) {
        if (phase_ == Phase::Digits) phase_ = Phase::Trailing;
      } else {
        phase_ = Phase::Faulty;
      }
    }
  }

  bool Valid() const { return phase_ == Phase::Digits || phase_ == Phase::Trailing; }
  std::uint64_t Value() const { return value_; }

 private:
  enum class Phase : std::uint8_t {
    Leading,   // spaces before the digits
    Digits,    // a digit was the latest byte
    Trailing,  // spaces after the digits
    Faulty,    // any other byte, or a digit after the trailing spaces: not such a line
  };
  Phase phase_ = Phase::Leading;
  std::uint64_t value_ = 0;
};

// The code lines of up to 7 bytes met before, looked up by their bytes up to the line feed (a carriage return
// before it among them) and their number: the common code lines are judged once, and then found in a few steps.
class CodeTable {
 public:
  static constexpr std::uint64_t kNotACode = ~std::uint64_t{0};

  // The code of the line from at to its line feed at feed, kNotACode when it is not a code line. 8 bytes from at
  // are looked at.
  std::uint64_t Code(const std::uint8_t* at, const std::uint8_t* feed) {
    const auto size = static_cast<std::size_t>(feed - at);
    if (size - 1 >= kMaxSize) return Parse(at, feed);  // also an empty line
    const Word key = (LoadWord(at) & kLineBytes[size]) | kSizeTags[size];
    const std::size_t entry = (key * kHashFactor) >> (64 - kEntryBits);
    if (keys_[entry] != key) {
      keys_[entry] = key;
      codes_[entry] = Parse(at, feed);
    }
    return codes_[entry];
  }

 private:
  static constexpr std::size_t kMaxSize = kWordBytes - 1;  // the last byte of a key holds the size
  static constexpr int kEntryBits = 9;
  static constexpr Word kHashFactor = 0x9E3779B97F4A7C15;  // 2^64 over the golden ratio: spreads the keys
  // Which bits of a word loaded from memory hold its first n bytes, and the size n in its last byte.
  static constexpr bool kLittle = std::endian::native == std::endian::little;
  static constexpr std::array<Word, kWordBytes> kLineBytes = [] {
    std::array<Word, kWordBytes> masks{};
    for (std::size_t n = 0; n < masks.size(); ++n)
      for (std::size_t i = 0; i < n; ++i) masks[n] |= Word{0xFF} << (kLittle ? 8 * i : 56 - 8 * i);
    return masks;
  }();
  static constexpr std::array<Word, kWordBytes> kSizeTags = [] {
    std::array<Word, kWordBytes> tags{};
    for (std::size_t n = 0; n < tags.size(); ++n) tags[n] = kLittle ? Word{n} << 56 : Word{n};
    return tags;
  }();

  static std::uint64_t Parse(const std::uint8_t* at, const std::uint8_t* feed) {
    DecimalLine line;
    line.Feed(at, feed != at && feed[-1] == kCarriageReturn ? feed - 1 : feed);
    return line.Valid() ? line.Value() : kNotACode;
  }

  // The entries: a key (0 is no line's, as every key holds its line's size) and the code of its line.
  std::array<Word, std::size_t{1} << kEntryBits> keys_{};
  std::array<std::uint64_t, std::size_t{1} << kEntryBits> codes_ = [] {
    std::array<std::uint64_t, std::size_t{1} << kEntryBits> codes{};
    codes.fill(kNotACode);
    return codes;
  }();
};

// A value line kept to be compared: its first kMaxDxfVersionSize bytes, trailing spaces left out. Spaces are
// counted as they stream and written only when a byte that is not a space follows them.
class KeptLine {
 public:
  void Reset() {
    size_ = 0;
    spaces_ = 0;
    longer_ = false;
  }

  void Feed(const std::uint8_t* at, const std::uint8_t* end) {
    if (longer_) return;
    for (; at != end; ++at) {
      if (*at == kSpace) {
        ++spaces_;
        continue;
      }
      for (; spaces_ > 0 && size_ < bytes_.size(); --spaces_) bytes_[size_++] = static_cast<char>(kSpace);
      if (spaces_ > 0 || size_ == bytes_.size()) {
        longer_ = true;
        return;
      }
      bytes_[size_++] = static_cast<char>(*at);
    }
  }

  // The whole value line from at to end at once.
  void Set(const std::uint8_t* at, const std::uint8_t* end) {
    while (end != at && end[-1] == kSpace) --end;
    const auto size = static_cast<std::size_t>(end - at);
    size_ = std::min(size, bytes_.size());
    std::memcpy(bytes_.data(), at, size_);
    spaces_ = 0;
    longer_ = size > bytes_.size();
  }

  // The value's first kMaxDxfVersionSize bytes.
  std::string_view Value() const { return {bytes_.data(), size_}; }
  // Whether the value is exactly that word.
  bool Is(std::string_view word) const { return !longer_ && Value() == word; }

 private:
  std::array<char, kMaxDxfVersionSize> bytes_{};
  std::size_t size_ = 0;
  std::uint64_t spaces_ = 0;  // spaces after the bytes kept, not yet known to be trailing
  bool longer_ = false;       // more of the value follows what is kept
};

// The lines of the thumbnail's bytes, decoded as they stream into the preview's block: an even number of
// hexadecimal digits a line, trailing spaces after them, and never more bytes than the count.
class HexLines {
 public:
  void Start(std::uint8_t* block, std::uint64_t size) {
    *this = HexLines{};
    block_ = block;
    size_ = size;
  }

  void Feed(const std::uint8_t* at, const std::uint8_t* end) {
    if (faulty_) return;
    // Whole bytes first, while both digits are there and room is left; then digit by digit.
    if (!pending_ && !trailing_) {
      const std::uint64_t room = size_ - filled_;
      const std::uint8_t* pairsEnd = at + std::min<std::uint64_t>(static_cast<std::uint64_t>(end - at) / 2, room) * 2;
      std::uint8_t* out = block_ + filled_;
      for (; at != pairsEnd; at += 2) {
        const std::uint8_t high = kHexValues[at[0]];
        const std::uint8_t low = kHexValues[at[1]];
        if ((high | low) > 0x0F) break;  // not two digits
        *out++ = static_cast<std::uint8_t>(high << 4 | low);
      }
      filled_ = static_cast<std::uint64_t>(out - block_);
    }
    for (; at != end; ++at) {
      const std::uint8_t value = kHexValues[*at];
      if (value == kNotHex || trailing_) {
        trailing_ = *at == kSpace;
        if (!trailing_) {
          faulty_ = true;
          return;
        }
        continue;
      }
      if (!pending_) {
        high_ = value;
        pending_ = true;
        continue;
      }
      if (filled_ == size_) {
        faulty_ = true;
        return;
      }
      block_[filled_++] = static_cast<std::uint8_t>(high_ << 4 | value);
      pending_ = false;
    }
  }

  // Ends a line: false when it held an odd number of digits, or any fault before.
  bool EndLine() {
    faulty_ = faulty_ || pending_;
    trailing_ = false;
    return !faulty_;
  }

  bool Complete() const { return !faulty_ && filled_ == size_; }

 private:
  std::uint8_t* block_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t filled_ = 0;
  std::uint8_t high_ = 0;  // the first digit of a byte, when pending_
  bool pending_ = false;
  bool trailing_ = false;  // a space ended the digits of this line: only spaces may follow
  bool faulty_ = false;
};

// The groups of the file, walked line by line as the pieces come: which section the walk is in, and what it has
// found there.
class GroupWalk {
 public:
  GroupWalk(ConversionBuffer& preview, DxfContents* contents) : preview_(preview), contents_(contents) {}

  // Whether groups are still read: false after code 0 "EOF", or after a line that is not a code line where a code
  // is due.
  bool Reading() const { return reading_; }

  // Takes the next piece of the file, from at to end; kBlockSize bytes after end are looked at, never taken.
  Error Take(const std::uint8_t* at, const std::uint8_t* end) {
    if (at == end) return kOk;
    if (lineOpen_) {
      // The line the latest piece left open.
      if (heldReturn_) {
        heldReturn_ = false;
        if (*at != kLineFeed) Feed(&kCarriageReturn, &kCarriageReturn + 1);
      }
      const auto* feed =
          static_cast<const std::uint8_t*>(std::memchr(at, kLineFeed, static_cast<std::size_t>(end - at)));
      if (feed == nullptr) return LeaveOpen(at, end);
      Feed(at, feed != at && feed[-1] == kCarriageReturn ? feed - 1 : feed);
      at = feed + 1;
      DWG2SLD_TRY(EndLine());
      if (!reading_) return kOk;
    }
    LineFeeds feeds(at, end);
    while (true) {
      if (line_ == Line::Code && Quiet()) {
        DWG2SLD_TRY(TakeQuietGroups(feeds, &at));
        if (!reading_) return kOk;
      }
      const std::uint8_t* feed = nullptr;
      if (!feeds.Next(&feed)) break;
      if (line_ == Line::Code) {
        code_ = codes_.Code(at, feed);
        if (code_ == CodeTable::kNotACode) {
          reading_ = false;
          return kOk;
        }
        ValueDue();
      } else if (line_ == Line::Skip) {
        line_ = Line::Code;
      } else {
        const std::uint8_t* last = feed != at && feed[-1] == kCarriageReturn ? feed - 1 : feed;
        if (line_ == Line::Kept) {
          kept_.Set(at, last);
        } else {
          Feed(at, last);
        }
        DWG2SLD_TRY(EndLine());
        if (!reading_) return kOk;
      }
      at = feed + 1;
    }
    return at == end ? kOk : LeaveOpen(at, end);
  }

  // Ends the last line, which has no line end, when there is one: a carriage return held is part of it.
  Error Finish() {
    if (reading_ && lineOpen_) {
      if (heldReturn_) Feed(&kCarriageReturn, &kCarriageReturn + 1);
      DWG2SLD_TRY(EndLine());
    }
    if (thumbnail_ != Thumbnail::Complete) {
      preview_.Release();
      return kOk;
    }
    contents_->HasPreview = true;
    contents_->PreviewSize = static_cast<std::int64_t>(count_);
    contents_->Preview = block_;
    return kOk;
  }

 private:
  // What the next line is to the walk.
  enum class Line : std::uint8_t {
    Code,    // a code line
    Skip,    // the value of a group that changes nothing
    Passed,  // the value of a group that counts, whatever its value
    Kept,    // a value that is compared, or the version
    Count,   // the thumbnail's byte count
    Bytes,   // a line of the thumbnail's bytes
  };
  // The section the walk is in.
  enum class Section : std::uint8_t {
    None,       // outside sections
    Starting,   // right after code 0 "SECTION": its name may follow
    Header,     // the first HEADER section
    Thumbnail,  // the first THUMBNAILIMAGE section
    Other,      // any other section
  };
  // Where the thumbnail section stands.
  enum class Thumbnail : std::uint8_t {
    Unseen,    // no THUMBNAILIMAGE section yet
    Count,     // its first group, the count, is due
    Bytes,     // its first line of bytes is due
    More,      // more lines of bytes or its end are due
    Faulty,    // a fault: no preview, whatever follows
    Complete,  // ended with exactly the count's bytes
  };

  // Whether the walk is where only groups of code 0 count: outside sections, or in one that is neither the first
  // HEADER nor the first THUMBNAILIMAGE section.
  bool Quiet() const { return section_ == Section::None || section_ == Section::Other; }

  // Takes whole groups from the code line at *at on for as long as the walk is quiet: a code line is looked up
  // and, unless it is of code 0, its value passed over. *at moves to where the first line not taken starts. The
  // line feeds are taken from a local copy, which the compiler keeps in registers.
  Error TakeQuietGroups(LineFeeds& feeds, const std::uint8_t** at) {
    LineFeeds local = feeds;
    const std::uint8_t* line = *at;
    const std::uint8_t* feed = nullptr;
    while (local.Next(&feed)) {
      const std::uint64_t code = codes_.Code(line, feed);
      line = feed + 1;
      if (code == CodeTable::kNotACode) {
        reading_ = false;
        break;
      }
      if (!local.Next(&feed)) {
        code_ = code;
        ValueDue();
        break;
      }
      const std::uint8_t* value = line;
      line = feed + 1;
      // Of the values of code 0 only SECTION, ENDSEC and EOF count, and any other entity's start passes at once.
      static_assert(kSectionEnd[0] == kFileEnd[0]);
      if (code != kCodeEntity || (*value != kSectionStart[0] && *value != kSectionEnd[0])) continue;
      code_ = code;
      kept_.Set(value, feed != value && feed[-1] == kCarriageReturn ? feed - 1 : feed);
      DWG2SLD_TRY(TakeGroup(Line::Kept));
      if (!reading_ || !Quiet()) break;
    }
    feeds = local;
    *at = line;
    return kOk;
  }

  // The piece ends within a line: a carriage return at its end waits to see whether a line feed follows.
  Error LeaveOpen(const std::uint8_t* at, const std::uint8_t* end) {
    lineOpen_ = true;
    heldReturn_ = end[-1] == kCarriageReturn;
    Feed(at, heldReturn_ ? end - 1 : end);
    return kOk;
  }

  void Feed(const std::uint8_t* at, const std::uint8_t* end) {
    switch (line_) {
      case Line::Code:
      case Line::Count:
        decimal_.Feed(at, end);
        break;
      case Line::Kept:
        kept_.Feed(at, end);
        break;
      case Line::Bytes:
        hex_.Feed(at, end);
        break;
      case Line::Skip:
      case Line::Passed:
        break;
    }
  }

  Error EndLine() {
    lineOpen_ = false;
    const Line line = line_;
    if (line == Line::Code) {
      if (!decimal_.Valid()) {
        reading_ = false;
        return kOk;
      }
      code_ = decimal_.Value();
      ValueDue();
      return kOk;
    }
    line_ = Line::Code;
    DWG2SLD_TRY(TakeGroup(line));
    decimal_.Reset();
    return kOk;
  }

  // The value line of the group of code code_ is due: it is taken afresh.
  void ValueDue() {
    line_ = ValueLine();
    decimal_.Reset();
    kept_.Reset();
  }

  // What the value of a group of code code_ is to the walk.
  Line ValueLine() const {
    if (code_ == kCodeEntity) return Line::Kept;
    switch (section_) {
      case Section::None:
      case Section::Other:
        return Line::Skip;
      case Section::Starting:
        return code_ == kCodeName ? Line::Kept : Line::Passed;  // a section without a name
      case Section::Header:
        if (versionDue_) return code_ == kCodeText ? Line::Kept : Line::Passed;  // no version after all
        return !versionSeen_ && code_ == kCodeVariable ? Line::Kept : Line::Skip;
      case Section::Thumbnail:
        if (thumbnail_ == Thumbnail::Count && code_ == kCodeCount) return Line::Count;
        if ((thumbnail_ == Thumbnail::Bytes || thumbnail_ == Thumbnail::More) && code_ == kCodeBytes)
          return Line::Bytes;
        return thumbnail_ == Thumbnail::Faulty ? Line::Skip : Line::Passed;  // a fault
    }
    return Line::Skip;
  }

  bool IsEntity(std::string_view word) const { return code_ == kCodeEntity && kept_.Is(word); }

  // The group of code code_, whose value line was read as value, as it bears on the section the walk is in.
  Error TakeGroup(Line value) {
    if (IsEntity(kFileEnd)) {
      reading_ = false;
      return kOk;
    }
    switch (section_) {
      case Section::None:
        if (IsEntity(kSectionStart)) section_ = Section::Starting;
        return kOk;
      case Section::Starting:
        NameSection();
        return kOk;
      case Section::Header:
        TakeHeaderGroup();
        return kOk;
      case Section::Thumbnail:
        return TakeThumbnailGroup(value);
      case Section::Other:
        if (IsEntity(kSectionEnd)) section_ = Section::None;
        return kOk;
    }
    return kOk;
  }

  // The group right after code 0 "SECTION": the section's name, when it is of code 2.
  void NameSection() {
    section_ = Section::Other;
    if (code_ != kCodeName) {
      // A section without a name; its first group may already end it.
      if (IsEntity(kSectionEnd)) section_ = Section::None;
    } else if (!headerSeen_ && kept_.Is(kHeaderName)) {
      headerSeen_ = true;
      section_ = Section::Header;
    } else if (thumbnail_ == Thumbnail::Unseen && kept_.Is(kThumbnailName)) {
      thumbnail_ = Thumbnail::Count;
      section_ = Section::Thumbnail;
    }
  }

  void TakeHeaderGroup() {
    if (versionDue_) {
      versionDue_ = false;
      if (code_ == kCodeText) {
        contents_->HasVersion = true;
        contents_->Version = kept_.Value();
        return;
      }
    }
    if (!versionSeen_ && code_ == kCodeVariable && kept_.Is(kVersionVariable)) versionSeen_ = versionDue_ = true;
    if (IsEntity(kSectionEnd)) section_ = Section::None;
  }

  Error TakeThumbnailGroup(Line value) {
    const bool end = IsEntity(kSectionEnd);
    if (end) section_ = Section::None;
    switch (thumbnail_) {
      case Thumbnail::Count:
        if (value != Line::Count || !decimal_.Valid() || decimal_.Value() < 1 ||
            decimal_.Value() > static_cast<std::uint64_t>(kMaxDxfPreviewSize)) {
          thumbnail_ = Thumbnail::Faulty;  // the first group is not the count, or the count is out of range
          return kOk;
        }
        return AllocatePreview(decimal_.Value());
      case Thumbnail::Bytes:
      case Thumbnail::More:
        if (value == Line::Bytes) {
          thumbnail_ = hex_.EndLine() ? Thumbnail::More : Thumbnail::Faulty;
        } else if (end && thumbnail_ == Thumbnail::More && hex_.Complete()) {
          thumbnail_ = Thumbnail::Complete;
        } else {
          thumbnail_ = Thumbnail::Faulty;  // a group that is neither, a total other than the count, or no bytes
        }
        return kOk;
      case Thumbnail::Unseen:
      case Thumbnail::Faulty:
      case Thumbnail::Complete:
        return kOk;
    }
    return kOk;
  }

  Error AllocatePreview(std::uint64_t count) {
    preview_.Release();
    std::uint8_t* block = preview_.Allocate(static_cast<std::size_t>(count));
    if (block == nullptr) return CheckedOperation(kErrorOutOfMemory, kAllocateDxfPreview);
    hex_.Start(block, count);
    block_ = block;
    count_ = count;
    thumbnail_ = Thumbnail::Bytes;
    return kOk;
  }

  ConversionBuffer& preview_;
  DxfContents* contents_;

  Line line_ = Line::Code;
  bool reading_ = true;
  bool lineOpen_ = false;    // the latest piece ended within a line
  bool heldReturn_ = false;  // and with a carriage return of that line, not yet taken
  CodeTable codes_;
  DecimalLine decimal_;
  KeptLine kept_;
  HexLines hex_;
  std::uint64_t code_ = 0;  // the code of the group whose value is read

  Section section_ = Section::None;
  bool headerSeen_ = false;
  bool versionSeen_ = false;  // the header's first $ACADVER was read
  bool versionDue_ = false;   // the group right after it is due
  Thumbnail thumbnail_ = Thumbnail::Unseen;
  std::uint8_t* block_ = nullptr;  // the preview's bytes, count_ of them
  std::uint64_t count_ = 0;
};

}  // namespace

Error ReadDxf(Platform& platform, DrawingReader& drawing, ConversionBuffer& preview, DxfContents* contents) {
  *contents = DxfContents{};
  DWG2SLD_TRY(SeekDrawing(platform, drawing, 0, kReadDxf));
  GroupWalk walk(preview, contents);
  std::array<std::uint8_t, kDxfPieceSize + kBlockSize> piece{};
  for (std::int64_t left = drawing.Size; left > 0 && walk.Reading();) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(left, kDxfPieceSize));
    DWG2SLD_TRY(ReadDrawing(platform, drawing, piece.data(), size, kReadDxf));
    DWG2SLD_TRY(walk.Take(piece.data(), piece.data() + size));
    left -= static_cast<std::int64_t>(size);
  }
  return walk.Finish();
}

}  // namespace dwg2sld
