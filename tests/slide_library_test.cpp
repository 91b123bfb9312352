// The slide library: its directory read and judged, a slide checked whole, the layout and directory written, the
// names taken from arguments, and a library read back by netpbm's sldtoppm.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "slide/slide_library.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/library_check.h"
#include "tests/support/memory_runs.h"
#include "tests/support/process_harness.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {

bool operator==(const LibraryEntry& a, const LibraryEntry& b) {
  return a.Name == b.Name && a.Start == b.Start && a.Size == b.Size;
}
void PrintTo(const LibraryEntry& entry, std::ostream* out) {
  *out << "{\"" << entry.Name << "\", " << entry.Start << ", " << entry.Size << "}";
}

namespace {

using fixtures::Bytes;
using fixtures::HouseSlide;
using fixtures::Join;
using fixtures::Text;

constexpr Location kWhere{Operation::ProcessDrawing, 0x0042};
constexpr char kFile[] = "FILE";
constexpr std::int64_t kNoEntriesEnd = 68;  // header and terminator

// Offset of the first slide after a directory of n entries.
constexpr std::uint32_t DirectoryEnd(std::uint32_t n) { return 32 + 36 * (n + 1); }

Bytes LibraryHeader() { return Bytes(std::begin(kLibraryHeader), std::end(kLibraryHeader)); }

// A directory entry: the name's bytes NUL-padded to 32 (as they are when there are 32), then the offset.
Bytes Entry(const std::string& name, std::uint32_t offset) {
  Bytes entry = Text(name);
  entry.resize(32, 0);
  entry.resize(36);
  entry[32] = static_cast<std::uint8_t>(offset);
  entry[33] = static_cast<std::uint8_t>(offset >> 8);
  entry[34] = static_cast<std::uint8_t>(offset >> 16);
  entry[35] = static_cast<std::uint8_t>(offset >> 24);
  return entry;
}

Bytes Terminator() { return Bytes(36, 0); }

// A library of count one-byte slides named S0, S1..., directory and slides, and the entries it holds.
Bytes ManySlides(std::uint32_t count, std::vector<LibraryEntry>* entries) {
  Bytes bytes = LibraryHeader();
  entries->clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string name = std::string("S").append(std::to_string(i));
    const Bytes entry = Entry(name, DirectoryEnd(count) + i);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    entries->push_back({name, DirectoryEnd(count) + i, 1});
  }
  return Join({bytes, Terminator(), Bytes(count, 0x5A)});
}

struct Judgement {
  LibraryVerdict Verdict = LibraryVerdict::NotALibrary;
  std::vector<LibraryEntry> Entries;
};

// Reads the directory of the file held by memory as kFile; size, when given, in place of the file's own.
Judgement Judge(MemoryPlatform& memory, std::int64_t size = -1) {
  FileHandle file = kNoFile;
  EXPECT_EQ(memory.OpenRead(kFile, &file, false), 0);
  if (size < 0) {
    EXPECT_EQ(memory.Size(file, &size), 0);
  }
  Judgement judgement;
  judgement.Entries.push_back({"left from before", 1, 1});  // cleared by every reading
  const Error error = ReadLibraryDirectory(memory, file, size, kWhere, &judgement.Entries, &judgement.Verdict);
  EXPECT_EQ(error.Number, 0);
  EXPECT_EQ(memory.Close(file), 0);
  return judgement;
}

Judgement Judge(const Bytes& library) {
  MemoryPlatform memory;
  memory.AddFile(kFile, library);
  return Judge(memory);
}

const char* Describe(LibraryVerdict verdict) {
  constexpr const char* kNames[] = {"Library",        "NotALibrary",        "EntryPastEnd",
                                    "NameWithoutNul", "FirstSlideTooEarly", "OffsetsNotIncreasing",
                                    "OffsetPastEnd"};
  const auto index = static_cast<std::size_t>(verdict);
  return index < std::size(kNames) ? kNames[index] : "?";
}

struct LibraryCase {
  const char* Name;
  Bytes Library;
  LibraryVerdict Verdict;
  std::vector<LibraryEntry> Entries;
};

TEST(LibraryDirectory, JudgesLibraries) {
  using enum LibraryVerdict;
  const std::string longest(31, 'N');
  Bytes unjudged = LibraryHeader();
  std::fill(unjudged.begin() + 28, unjudged.end(), 0xFF);
  Bytes lowerCase = LibraryHeader();
  lowerCase[0] = 'a';
  Bytes noEof = LibraryHeader();
  noEof[27] = 0;
  Bytes terminatorWithBytes(36, 0xAA);
  terminatorWithBytes[0] = 0;
  Bytes nameAfterNul = Entry("AB", DirectoryEnd(1));
  nameAfterNul[3] = 'C';
  Bytes cutEntry = Entry("A", 104);
  cutEntry.resize(35);
  const Bytes slide(5, 0x5A);
  const Bytes library = LibraryHeader();
  const LibraryCase cases[] = {
      {"no entries", Join({library, Terminator()}), Library, {}},
      {"no entries, bytes after the terminator", Join({library, Terminator(), slide}), Library, {}},
      {"one slide", Join({library, Entry("HOUSE", 104), Terminator(), slide}), Library, {{"HOUSE", 104, 5}}},
      {"each slide to the next offset, the last to the end",
       Join({library, Entry("A", 176), Entry("B", 200), Entry("C", 201), Terminator(), Bytes(34, 1)}),
       Library,
       {{"A", 176, 24}, {"B", 200, 1}, {"C", 201, 9}}},
      {"bytes between the terminator and the first slide",
       Join({library, Entry("A", 110), Terminator(), Bytes(16, 0)}),
       Library,
       {{"A", 110, 10}}},
      {"a name of 31 bytes", Join({library, Entry(longest, 104), Terminator(), slide}), Library, {{longest, 104, 5}}},
      {"a name ends at its first NUL", Join({library, nameAfterNul, Terminator(), slide}), Library, {{"AB", 104, 5}}},
      {"bytes 28 to 31 are not judged",
       Join({unjudged, Entry("A", 104), Terminator(), slide}),
       Library,
       {{"A", 104, 5}}},
      {"the terminator is judged by its first byte",
       Join({library, Entry("A", 104), terminatorWithBytes, slide}),
       Library,
       {{"A", 104, 5}}},
      {"a last slide of one byte",
       Join({library, Entry("A", 140), Entry("B", 145), Terminator(), slide, {7}}),
       Library,
       {{"A", 140, 5}, {"B", 145, 1}}},

      {"an empty file", {}, NotALibrary, {}},
      {"27 bytes of the id", Bytes(library.begin(), library.begin() + 27), NotALibrary, {}},
      {"the id's first byte differs", Join({lowerCase, Entry("A", 104), Terminator(), slide}), NotALibrary, {}},
      {"the id's last byte differs", Join({noEof, Entry("A", 104), Terminator(), slide}), NotALibrary, {}},
      {"a slide", fixtures::kBlankSlide, NotALibrary, {}},

      {"the id alone", Bytes(library.begin(), library.begin() + 28), EntryPastEnd, {}},
      {"the header alone", library, EntryPastEnd, {}},
      {"the terminator cut short", Join({library, Bytes(35, 0)}), EntryPastEnd, {}},
      {"an entry cut short", Join({library, cutEntry}), EntryPastEnd, {}},
      // A directory cut before its terminator has offsets past the end: the first slide follows the terminator.
      {"no terminator before the end",
       Join({library, Entry("A", 300), Entry("B", 301), Bytes(20, 0)}),
       OffsetPastEnd,
       {}},
      {"a name without a NUL",
       Join({library, Entry(std::string(32, 'N'), 104), Terminator(), slide}),
       NameWithoutNul,
       {}},
      {"equal offsets",
       Join({library, Entry("A", 140), Entry("B", 140), Terminator(), slide}),
       OffsetsNotIncreasing,
       {}},
      {"decreasing offsets",
       Join({library, Entry("A", 142), Entry("B", 141), Terminator(), slide}),
       OffsetsNotIncreasing,
       {}},
      {"the first slide in the terminator",
       Join({library, Entry("A", 103), Terminator(), slide}),
       FirstSlideTooEarly,
       {}},
      {"the first slide where a later entry stands",
       Join({library, Entry("A", 104), Entry("B", 130), Terminator(), Bytes(40, 1)}),
       FirstSlideTooEarly,
       {}},
      {"the first slide in the directory",
       Join({library, Entry("A", 32), Terminator(), slide}),
       FirstSlideTooEarly,
       {}},
      {"an offset at the end of the file", Join({library, Entry("A", 104), Terminator()}), OffsetPastEnd, {}},
      {"the last offset at the end of the file",
       Join({library, Entry("A", 140), Entry("B", 145), Terminator(), slide}),
       OffsetPastEnd,
       {}},
      {"an offset past the end of the file", Join({library, Entry("A", 200), Terminator(), slide}), OffsetPastEnd, {}},
      {"an offset with its top bit set",
       Join({library, Entry("A", 0x80000068), Terminator(), slide}),
       OffsetPastEnd,
       {}},
  };
  for (const LibraryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Judgement judgement = Judge(c.Library);
    EXPECT_STREQ(Describe(judgement.Verdict), Describe(c.Verdict));
    EXPECT_EQ(judgement.Entries, c.Entries);
  }
}

// A directory larger than a piece of the reading, and every read at or before the first slide: the slides are
// not in the file, only its size says they would be.
TEST(LibraryDirectory, ReadsTheDirectoryAloneInPieces) {
  for (const std::uint32_t count : {1u, 111u, 112u, 113u, 500u}) {
    SCOPED_TRACE(count);
    std::vector<LibraryEntry> entries;
    Bytes library = ManySlides(count, &entries);
    const Judgement whole = Judge(library);
    EXPECT_EQ(whole.Verdict, LibraryVerdict::Library);
    EXPECT_EQ(whole.Entries, entries);

    constexpr std::int64_t kLast = std::int64_t{1} << 31;  // the last slide's bytes, were they there
    library.resize(DirectoryEnd(count));
    MemoryPlatform memory;
    memory.AddFile(kFile, library);
    const Judgement directory = Judge(memory, DirectoryEnd(count) + count - 1 + kLast);
    entries.back().Size = kLast;
    EXPECT_EQ(directory.Verdict, LibraryVerdict::Library);
    EXPECT_EQ(directory.Entries, entries);
  }
}

// An offset is unsigned: one past 2 GiB in a larger file is a slide's.
TEST(LibraryDirectory, ReadsOffsetsPastTwoGibibytes) {
  MemoryPlatform memory;
  memory.AddFile(kFile, Join({LibraryHeader(), Entry("FAR", 0x80000000), Terminator(), Bytes(8192, 0)}));
  const std::int64_t size = (std::int64_t{1} << 32) + 10;
  const Judgement judgement = Judge(memory, size);
  EXPECT_EQ(judgement.Verdict, LibraryVerdict::Library);
  EXPECT_EQ(judgement.Entries, (std::vector<LibraryEntry>{{"FAR", 0x80000000, size - 0x80000000}}));
}

// Every platform call of the reading fails in turn and comes back at where; so does a file shorter than its size.
TEST(LibraryDirectory, ReadFailuresComeBackAtWhere) {
  std::vector<LibraryEntry> entries;
  const Bytes library = ManySlides(300, &entries);
  MemoryPlatform counting;
  counting.AddFile(kFile, library);
  Judge(counting);
  const long calls = counting.Calls - 3;  // open, size and close around the reading
  ASSERT_GE(calls, 3);
  for (long k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    MemoryPlatform memory;
    memory.AddFile(kFile, library);
    FileHandle file = kNoFile;
    ASSERT_EQ(memory.OpenRead(kFile, &file, false), 0);
    memory.FailCall = memory.Calls + k;
    memory.FailError = k % 2 == 0 ? kErrorShortRead : kErrorAccessDenied;
    LibraryVerdict verdict = LibraryVerdict::Library;
    const Error error =
        ReadLibraryDirectory(memory, file, static_cast<std::int64_t>(library.size()), kWhere, &entries, &verdict);
    EXPECT_EQ(error.Number, memory.FailError);
    EXPECT_EQ(error.Where.Op, kWhere.Op);
    EXPECT_EQ(error.Where.Step, kWhere.Step);
  }

  MemoryPlatform shrunk;
  shrunk.AddFile(kFile, Bytes(library.begin(), library.begin() + 50));
  FileHandle file = kNoFile;
  ASSERT_EQ(shrunk.OpenRead(kFile, &file, false), 0);
  LibraryVerdict verdict = LibraryVerdict::Library;
  const Error error =
      ReadLibraryDirectory(shrunk, file, static_cast<std::int64_t>(library.size()), kWhere, &entries, &verdict);
  EXPECT_EQ(error.Number, kErrorShortRead);
  EXPECT_EQ(error.Where.Step, kWhere.Step);
}

// A slide header with its unjudged fields as given.
Bytes SlideHeader(std::uint8_t type = 0x56, std::uint8_t level = 2, std::uint8_t testLow = 0x34,
                  std::uint8_t testHigh = 0x12, std::uint8_t unjudged = 0x00) {
  Bytes header = Join({Text("AutoCAD Slide\r\n\x1A"), {0x00}});
  header.push_back(type);
  header.push_back(level);
  header.insert(header.end(), 10, unjudged);  // high X, high Y, aspect ratio, hardware fill
  header.push_back(testLow);
  header.push_back(testHigh);
  return header;
}

const Bytes kEnd = {0x00, 0xFC};

SlideFault SlideFaultOf(MemoryPlatform& memory, std::int64_t size = -1) {
  FileHandle file = kNoFile;
  EXPECT_EQ(memory.OpenRead(kFile, &file, false), 0);
  if (size < 0) {
    EXPECT_EQ(memory.Size(file, &size), 0);
  }
  SlideFault fault = SlideFault::EndRecordWord;  // set by every check
  const Error error = CheckSlideFile(memory, file, size, kWhere, &fault);
  EXPECT_EQ(error.Number, 0);
  EXPECT_EQ(memory.Close(file), 0);
  return fault;
}

SlideFault SlideFaultOf(const Bytes& slide) {
  MemoryPlatform memory;
  memory.AddFile(kFile, slide);
  return SlideFaultOf(memory);
}

bool IsWholeSlide(MemoryPlatform& memory, std::int64_t size = -1) {
  return SlideFaultOf(memory, size) == SlideFault::None;
}

bool IsWholeSlide(const Bytes& slide) { return SlideFaultOf(slide) == SlideFault::None; }

struct SlideCase {
  const char* Name;
  Bytes Slide;
  SlideFault Fault;  // the first fault, None for a whole slide
};

TEST(SlideCheck, JudgesSlides) {
  const Bytes header = SlideHeader();
  Bytes otherId = header;
  otherId[16] = 0x20;
  const SlideCase cases[] = {
      {"the converter's house slide", HouseSlide(), SlideFault::None},
      {"the blank slide", fixtures::kBlankSlide, SlideFault::None},
      {"the header and the end record", Join({header, kEnd}), SlideFault::None},
      {"a vector", Join({header, {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00}, kEnd}), SlideFault::None},
      {"a vector whose from X has the high byte 0x7F", Join({header, {0xFF, 0x7F, 0, 0, 0, 0, 0, 0}, kEnd}),
       SlideFault::None},
      {"an offset vector", Join({header, {0x00, 0xFB, 0x01, 0x02, 0x03}, kEnd}), SlideFault::None},
      {"a solid fill", Join({header, {0x03, 0xFD, 0x10, 0x00, 0x20, 0x00}, kEnd}), SlideFault::None},
      {"a common-endpoint vector", Join({header, {0x05, 0xFE, 0x03}, kEnd}), SlideFault::None},
      {"a colour", Join({header, {0x07, 0xFF}, kEnd}), SlideFault::None},
      {"a vector's bytes that look like the end", Join({header, {0, 0, 0, 0, 0, 0, 0x00, 0xFC}, kEnd}),
       SlideFault::None},
      {"high X, high Y, aspect ratio and hardware fill are not judged",
       Join({SlideHeader(0x56, 2, 0x34, 0x12, 0xFF), kEnd}), SlideFault::None},

      {"an empty file", {}, SlideFault::TooShort},
      {"the header alone", header, SlideFault::TooShort},
      {"the header and half an end record", Join({header, {0x00}}), SlideFault::TooShort},
      {"a different id", Join({otherId, kEnd}), SlideFault::Id},
      {"type 0x55", Join({SlideHeader(0x55), kEnd}), SlideFault::Type},
      {"level 1", Join({SlideHeader(0x56, 1), kEnd}), SlideFault::Level},
      {"the test number high byte first", Join({SlideHeader(0x56, 2, 0x12, 0x34), kEnd}), SlideFault::TestNumber},
      {"a record of kind 0x80", Join({header, {0x00, 0x80, 0, 0, 0, 0, 0, 0}, kEnd}), SlideFault::UnknownRecord},
      {"a record of kind 0xFA", Join({header, {0x00, 0xFA, 0, 0, 0}, kEnd}), SlideFault::UnknownRecord},
      {"a byte after the end record", Join({header, kEnd, {0x00}}), SlideFault::BytesAfterEnd},
      {"two end records", Join({header, kEnd, kEnd}), SlideFault::BytesAfterEnd},
      {"an end record of 01 FC", Join({header, {0x01, 0xFC}}), SlideFault::EndRecordWord},
      {"records without an end record", Join({header, {0x07, 0xFF}}), SlideFault::NoEndRecord},
      {"a vector cut short", Join({header, {0x07, 0xFF, 0x10, 0x00, 0x20}}), SlideFault::RecordPastEnd},
      {"the end record inside a vector", Join({header, {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00, 0xFC}}),
       SlideFault::NoEndRecord},
      {"an odd byte before the end", Join({header, {0x07}, kEnd}), SlideFault::RecordPastEnd},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SlideFaultOf(c.Slide), c.Fault);
  }
}

// Records of every size, at every alignment against the pieces of the reading, across several pieces.
Bytes LongSlide(int shift, std::size_t atLeast) {
  const Bytes records[] = {{0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00},
                           {0x00, 0xFB, 0x01, 0x02, 0x03},
                           {0x03, 0xFD, 0x10, 0x00, 0x20, 0x00},
                           {0x05, 0xFE, 0x03},
                           {0x07, 0xFF}};
  Bytes slide = SlideHeader();
  const auto add = [&slide](const Bytes& record) { slide.insert(slide.end(), record.begin(), record.end()); };
  for (int i = 0; i < shift; ++i) add(records[3]);
  while (slide.size() < atLeast) {
    for (const Bytes& record : records) add(record);
  }
  add(kEnd);
  return slide;
}

TEST(SlideCheck, ReadsLongSlidesInPieces) {
  for (int shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE(shift);
    const Bytes slide = LongSlide(shift, 100000);
    EXPECT_TRUE(IsWholeSlide(slide));
    EXPECT_FALSE(IsWholeSlide(Join({slide, {0x00}})));
    Bytes damaged = slide;
    damaged[damaged.size() - 3] = 0x80;  // the last record's mark: a colour's, now no kind
    EXPECT_FALSE(IsWholeSlide(damaged));
    Bytes early = slide;  // an end record among the records, the last piece not read
    early.insert(early.begin() + 31 + 3 * shift + 24 * 2000, kEnd.begin(), kEnd.end());
    EXPECT_FALSE(IsWholeSlide(early));
  }
}

// The end record, whole or not, at every position around the boundaries of pieces of a few KiB.
TEST(SlideCheck, EndRecordAcrossPieces) {
  for (const std::size_t boundary : {4096u, 8192u, 16384u, 32768u, 65536u}) {
    for (std::size_t size = boundary - 8; size <= boundary + 8; ++size) {
      SCOPED_TRACE(size);
      Bytes slide = SlideHeader();
      const std::size_t records = size - slide.size() - kEnd.size();
      if (records % 2 != 0) slide.insert(slide.end(), {0x05, 0xFE, 0x03});
      while (slide.size() < size - kEnd.size()) slide.insert(slide.end(), {0x07, 0xFF});
      slide = Join({slide, kEnd});
      ASSERT_EQ(slide.size(), size);
      EXPECT_TRUE(IsWholeSlide(slide));
      slide[size - 2] = 0x01;
      EXPECT_FALSE(IsWholeSlide(slide));
    }
  }
}

TEST(SlideCheck, ReadFailuresComeBackAtWhere) {
  const Bytes slide = LongSlide(1, 50000);
  MemoryPlatform counting;
  counting.AddFile(kFile, slide);
  ASSERT_TRUE(IsWholeSlide(counting));
  const long calls = counting.Calls - 3;  // open, size and close around the check
  ASSERT_GE(calls, 3);
  for (long k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    MemoryPlatform memory;
    memory.AddFile(kFile, slide);
    FileHandle file = kNoFile;
    ASSERT_EQ(memory.OpenRead(kFile, &file, false), 0);
    memory.FailCall = memory.Calls + k;
    memory.FailError = k % 2 == 0 ? kErrorShortRead : kErrorAccessDenied;
    SlideFault fault = SlideFault::None;
    const Error error = CheckSlideFile(memory, file, static_cast<std::int64_t>(slide.size()), kWhere, &fault);
    EXPECT_EQ(error.Number, memory.FailError);
    EXPECT_EQ(error.Where.Op, kWhere.Op);
    EXPECT_EQ(error.Where.Step, kWhere.Step);
  }

  MemoryPlatform shrunk;
  shrunk.AddFile(kFile, Bytes(slide.begin(), slide.begin() + 40000));
  FileHandle file = kNoFile;
  ASSERT_EQ(shrunk.OpenRead(kFile, &file, false), 0);
  SlideFault fault = SlideFault::None;
  const Error error = CheckSlideFile(shrunk, file, static_cast<std::int64_t>(slide.size()), kWhere, &fault);
  EXPECT_EQ(error.Number, kErrorShortRead);
  EXPECT_EQ(error.Where.Step, kWhere.Step);
}

// Both readings start at the file's start wherever an earlier reading left it, so one handle serves both.
TEST(SlideCheck, ReadsFromTheStartWhereverTheFileStands) {
  const Bytes library = Join({LibraryHeader(), Entry("HOUSE", 104), Terminator(), HouseSlide()});
  MemoryPlatform memory;
  memory.AddFile(kFile, library);
  memory.AddFile("HOUSE.sld", HouseSlide());
  FileHandle file = kNoFile;
  ASSERT_EQ(memory.OpenRead(kFile, &file, false), 0);
  std::uint8_t skipped[50];
  ASSERT_EQ(memory.Read(file, skipped, sizeof skipped), 0);
  std::vector<LibraryEntry> entries;
  LibraryVerdict verdict = LibraryVerdict::NotALibrary;
  ASSERT_FALSE(
      ReadLibraryDirectory(memory, file, static_cast<std::int64_t>(library.size()), kWhere, &entries, &verdict));
  EXPECT_EQ(verdict, LibraryVerdict::Library);
  SlideFault fault = SlideFault::None;
  ASSERT_FALSE(CheckSlideFile(memory, file, static_cast<std::int64_t>(library.size()), kWhere, &fault));
  EXPECT_EQ(fault, SlideFault::Id);  // a library is no slide

  FileHandle slide = kNoFile;
  ASSERT_EQ(memory.OpenRead("HOUSE.sld", &slide, false), 0);
  ASSERT_EQ(memory.Read(slide, skipped, sizeof skipped), 0);
  ASSERT_FALSE(CheckSlideFile(memory, slide, static_cast<std::int64_t>(HouseSlide().size()), kWhere, &fault));
  EXPECT_EQ(fault, SlideFault::None);
}

std::vector<LibraryEntry> Sized(std::initializer_list<std::int64_t> sizes) {
  std::vector<LibraryEntry> entries;
  for (const std::int64_t size : sizes) entries.push_back({"S", 0, size});
  return entries;
}

TEST(LibraryLayout, LaysOutSlidesAfterTheDirectory) {
  constexpr std::int64_t kMax = kLibraryMaxSize;
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* Name;
    std::vector<LibraryEntry> Entries;
    bool Fits;
    std::vector<std::int64_t> Starts;
  };
  const Case cases[] = {
      {"no slides", {}, true, {}},
      {"slides back to back", Sized({33, 100, 1}), true, {176, 209, 309}},
      {"one slide up to the largest size", Sized({kMax - 104}), true, {104}},
      {"one slide a byte too large", Sized({kMax - 103}), false, {}},
      {"two slides up to the largest size", Sized({kMax - 141, 1}), true, {140, kMax - 1}},
      {"two slides a byte too large", Sized({kMax - 141, 2}), false, {}},
      {"sizes whose sum is past 64 bits", Sized({kHuge, kHuge}), false, {}},
      {"a negative size", Sized({-1, 10}), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<LibraryEntry> entries = c.Entries;
    ASSERT_EQ(LayOutLibrary(entries), c.Fits);
    if (!c.Fits) continue;
    std::vector<std::int64_t> starts;
    for (const LibraryEntry& entry : entries) starts.push_back(entry.Start);
    EXPECT_EQ(starts, c.Starts);
  }
}

TEST(LibraryLayout, WritesTheHeaderEntriesAndTerminator) {
  const std::string longest = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  const std::vector<LibraryEntry> entries = {{"HOUSE", 140, 33}, {longest, 0x01020304, 1}};
  const Bytes expected = Join({Text("AutoCAD Slide Library 1.0\r\n\x1A"),
                               Bytes(4, 0),
                               Text("HOUSE"),
                               Bytes(27, 0),
                               {0x8C, 0x00, 0x00, 0x00},
                               Text(longest),
                               Bytes(1, 0),
                               {0x04, 0x03, 0x02, 0x01},
                               Bytes(36, 0)});
  EXPECT_EQ(LibraryDirectoryBytes(entries), expected);
  EXPECT_EQ(LibraryDirectoryBytes({}), Join({LibraryHeader(), Terminator()}));
  EXPECT_EQ(static_cast<std::int64_t>(LibraryDirectoryBytes({}).size()), kNoEntriesEnd);
}

TEST(LibrarySlideName, TakesTheLastComponentWithoutItsLastDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"plans/house.dwg", "HOUSE"},
      {"a.b.c", "A.B"},
      {"README", "README"},
      {"dir/.hidden", ""},
      {"x.", "X"},
      {"dir/", ""},
      {"", ""},
      {"a.dir/plan", "PLAN"},
      {"/abs/Plan-2.Dwg", "PLAN-2"},
      {"\xC3\xA9t\xC3\xA9.dwg", "\xC3\xA9T\xC3\xA9"},
      {"mixed_Case9.sld", "MIXED_CASE9"},
  };
  for (const auto& [argument, name] : cases) EXPECT_EQ(LibrarySlideName(argument), name) << argument;
}

TEST(LibraryNameFits, OneToThirtyOnePrintableBytesWithoutSpaces) {
  const std::pair<std::string, bool> cases[] = {
      {"A", true},
      {"DOOR", true},
      {"door", true},  // judged after upper-casing
      {"!", true},
      {"~", true},
      {"A-B_C.D+E", true},
      {std::string(31, 'X'), true},
      {std::string(32, 'X'), false},
      {"", false},
      {"TWO WORDS", false},
      {"TAB\tNAME", false},
      {"LINE\r\nEND", false},
      {"LINE\nEND", false},
      {std::string("NUL\0X", 5), false},
      {"\x7F", false},
      {"\xC3\xA9T\xC3\xA9", false},  // bytes above 0x7E
      {"\x80", false},
      {"\xFF", false},
      {"\x20", false},
      {"\x21", true},
      {"\x7E", true},
  };
  for (const auto& [name, fits] : cases) EXPECT_EQ(LibraryNameFits(name), fits) << '"' << name << '"';
}

TEST(SameLibraryName, ComparesAsciiLettersWithoutCase) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"DOOR", "DOOR", true}, {"door", "DOOR", true},
      {"Door", "dOOR", true}, {"DOOR", "DOORS", false},
      {"DOOR", "DOR", false}, {"", "", true},
      {"A1_b", "a1_B", true}, {"[", "{", false},
      {"@", "`", false},      {"\xC3\xA9", "\xC3\x89", false},  // only a to z have a case
      {"Z", "z", true},       {"A", "a", true},
      {"Y", "Z", false},
  };
  for (const auto& [a, b, same] : cases) {
    EXPECT_EQ(SameLibraryName(a, b), same) << a << " / " << b;
    EXPECT_EQ(SameLibraryName(b, a), same) << b << " / " << a;
  }
}

class LibraryRoundTrip : public fixtures::FolderTest {
 protected:
  // Runs a shell command with the folder as its working folder; its status.
  int Shell(const std::string& command) const {
    return std::system(("cd '" + folder_.string() + "' && " + command).c_str());
  }
};

// A library laid out and written here is read back by the reader here and by sldtoppm, which lists every name
// and draws every slide as it draws the lone slide.
TEST_F(LibraryRoundTrip, SldtoppmReadsTheLibrary) {
  const std::string longest = "A234567890123456789012345678901";
  const std::vector<std::pair<std::string, Bytes>> slides = {
      {"HOUSE", HouseSlide()}, {"BLANK", fixtures::kBlankSlide}, {longest, HouseSlide()}};
  std::vector<LibraryEntry> entries;
  for (const auto& [name, bytes] : slides) entries.push_back({name, 0, static_cast<std::int64_t>(bytes.size())});
  ASSERT_TRUE(LayOutLibrary(entries));
  Bytes library = LibraryDirectoryBytes(entries);
  for (const auto& [name, bytes] : slides) library = Join({library, bytes});

  const Judgement judgement = Judge(library);
  EXPECT_EQ(judgement.Verdict, LibraryVerdict::Library);
  EXPECT_EQ(judgement.Entries, entries);
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const auto start = library.begin() + entries[i].Start;
    EXPECT_EQ(Bytes(start, start + entries[i].Size), slides[i].second) << slides[i].first;
  }

  if (!fixtures::HaveSldtoppm())
    GTEST_SKIP() << "sldtoppm (netpbm) is not installed: the library is not read back by it";
  Write("TEST.slb", library);
  ASSERT_EQ(Shell("sldtoppm -dir TEST.slb >/dev/null 2>listing.txt"), 0);
  const Bytes listing = Read("listing.txt");
  EXPECT_EQ(fixtures::ListedNames(std::string(listing.begin(), listing.end())),
            (std::vector<std::string>{"HOUSE", "BLANK", longest}));
  for (const auto& [name, bytes] : slides) {
    SCOPED_TRACE(name);
    Write("lone.sld", bytes);
    ASSERT_EQ(Shell("sldtoppm lone.sld >lone.ppm 2>/dev/null"), 0);
    ASSERT_EQ(Shell("sldtoppm -Lib " + name + " TEST.slb >member.ppm 2>/dev/null"), 0);
    const Bytes lone = Read("lone.ppm");
    EXPECT_GT(lone.size(), 15u);
    EXPECT_EQ(Read("member.ppm"), lone);
  }
}

}  // namespace
}  // namespace dwg2sld
