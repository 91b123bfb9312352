// The preview directory: its room, sentinel, size and count tests, its entries, and what a run makes of them.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "drawing/preview_directory.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::DirectoryEntry;
using fixtures::DrawingSpec;

// A small 8-bit preview in three colours on the undrawn background.
Bytes SmallBitmap() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 8;
  bitmap.Height = 6;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  bitmap.Pixels = fixtures::UncompressedPixels({{1, 1, 1, 1, 2, 2, 0, 3},
                                                {0, 3, 3, 3, 3, 3, 3, 3},
                                                {2, 0, 1, 0, 2, 0, 1, 0},
                                                {2, 2, 2, 2, 2, 2, 2, 2},
                                                {1, 2, 3, 1, 2, 3, 1, 2},
                                                {3, 3, 0, 0, 0, 0, 3, 3}});
  return fixtures::BuildBitmap(bitmap);
}

DrawingSpec WithSmallBitmap() {
  DrawingSpec drawing;
  drawing.Bitmap = SmallBitmap();
  return drawing;
}

// The directory of a drawing with one entry and the small bitmap: sentinel at 32, count at 52, entry at 53.
std::size_t SizeOfStandardDrawing() { return fixtures::BuildDrawing(WithSmallBitmap()).size(); }

// The directory record after reading the seeker and, when it is found, the directory, as the driver does.
struct DirectoryRead {
  Error Failure;
  std::int32_t ImageSeeker = 0;
  PreviewDirectory Directory;
};

DirectoryRead ReadDirectory(const Bytes& drawing) {
  MemoryPlatform platform;
  platform.AddFile("drawing.dwg", drawing);
  ConversionContext context(platform);
  DirectoryRead read;
  EXPECT_FALSE(OpenDrawing(platform, context.Drawing, "drawing.dwg", {}, {}));
  bool found = false;
  read.Failure = ReadImageSeeker(platform, context.Drawing, &found, &read.ImageSeeker);
  if (!read.Failure && found)
    read.Failure = ReadPreviewDirectory(platform, context.Drawing, read.ImageSeeker, false, &read.Directory);
  return read;
}

enum class Outcome { Converts, Blank, ShortRead };

struct DirectoryCase {
  std::string Name;
  Bytes Drawing;
  bool Valid;
  bool HasBitmap;
  Outcome Result;
  std::uint16_t FailingStep = 0;  // of the directory's reading, for a short read
};

void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.Name; }

Bytes Build(DrawingSpec drawing) { return fixtures::BuildDrawing(drawing); }

template <typename Change>
Bytes Standard(Change change) {
  DrawingSpec drawing = WithSmallBitmap();
  change(drawing);
  return fixtures::BuildDrawing(drawing);
}

// A directory that ends the drawing: no entries, no bitmap, the count byte last. Its negative size passes the
// size test, so that only the room test keeps a missing count byte from being read.
DrawingSpec EndingDirectory() {
  DrawingSpec drawing;
  drawing.Entries.clear();
  drawing.TrailingBytes = 0;
  drawing.OverallSize = -1;
  return drawing;
}

Bytes Truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<DirectoryCase> DirectoryCases() {
  const auto size = static_cast<std::int32_t>(SizeOfStandardDrawing());
  std::vector<DirectoryCase> cases = {
      {"StandardDirectory", Standard([](DrawingSpec&) {}), true, true, Outcome::Converts},
      {"SixteenBytesHoldNoSeeker", Truncated(Bytes{'A', 'C', '1', '0', '1', '4'}, 16), false, false, Outcome::Blank},
      {"SeventeenBytesHoldTheSeeker",
       [] {
         Bytes bytes = Truncated(Bytes{'A', 'C', '1', '0', '1', '4'}, 17);
         bytes[13] = 0xFC, bytes[14] = bytes[15] = bytes[16] = 0xFF;  // -4: room test 16 < 17 passes
         return bytes;
       }(),
       true, false, Outcome::ShortRead, 2},
      // The count byte at offset 52: the last byte of a 53-byte drawing passes, one byte short fails.
      {"RoomTestCountByteIsLastByte", Build(EndingDirectory()), true, false, Outcome::Blank},
      {"RoomTestCountByteBeyondTheEnd", Truncated(Build(EndingDirectory()), 52), false, false, Outcome::Blank},
      {"RoomTestPassedEntryBeyondTheEnd", Build([] {
         DrawingSpec drawing = EndingDirectory();
         drawing.EntryCount = 1;
         return drawing;
       }()),
       true, false, Outcome::ShortRead, 5},
      {"SentinelFirstByteWrong", Standard([](DrawingSpec& d) { d.Sentinel[0] ^= 0x01; }), false, false, Outcome::Blank},
      {"SentinelMiddleByteWrong", Standard([](DrawingSpec& d) { d.Sentinel[7] ^= 0x80; }), false, false,
       Outcome::Blank},
      {"SentinelLastByteWrong", Standard([](DrawingSpec& d) { d.Sentinel[15] = 0x2A; }), false, false, Outcome::Blank},
      // The area's size counts from offset 52; the drawing must reach beyond it.
      {"SizeTestEndsAtTheDrawingsEnd", Standard([size](DrawingSpec& d) { d.OverallSize = size - 52; }), false, false,
       Outcome::Blank},
      {"SizeTestEndsOneBeforeTheEnd", Standard([size](DrawingSpec& d) { d.OverallSize = size - 53; }), true, true,
       Outcome::Converts},
      {"SizeTestNegativeSize", Standard([](DrawingSpec& d) { d.OverallSize = -1; }), true, true, Outcome::Converts},
      {"SizeTestMostNegativeSize", Standard([](DrawingSpec& d) { d.OverallSize = INT_MIN; }), true, true,
       Outcome::Converts},
      // Sums beyond 32 bits are large, not wrapped to small or negative values.
      {"SizeTestLargestSize", Standard([](DrawingSpec& d) { d.OverallSize = INT_MAX; }), false, false, Outcome::Blank},
      {"SizeTestSumThatWouldWrapNegative", Standard([](DrawingSpec& d) { d.OverallSize = INT_MAX - 20; }), false, false,
       Outcome::Blank},
      {"LargestSeeker", Standard([](DrawingSpec& d) { d.ImageSeeker = INT_MAX; }), false, false, Outcome::Blank},
      {"SeekerWhoseRoomSumWouldWrap", Standard([](DrawingSpec& d) { d.ImageSeeker = INT_MAX - 19; }), false, false,
       Outcome::Blank},
      {"NegativeSeeker", Standard([](DrawingSpec& d) { d.ImageSeeker = -1; }), true, false, Outcome::ShortRead, 2},
      {"MostNegativeSeeker", Standard([](DrawingSpec& d) { d.ImageSeeker = INT_MIN; }), true, false, Outcome::ShortRead,
       2},
      {"CountThree", Standard([](DrawingSpec& d) {
         d.Entries = {{1, 0, 3}, {3, 0, 3}, DirectoryEntry{}};
       }),
       true, true, Outcome::Converts},
      {"CountFour", Standard([](DrawingSpec& d) {
         d.Entries = {{1, 0, 3}, {3, 0, 3}, DirectoryEntry{}};
         d.EntryCount = 4;
       }),
       false, false, Outcome::Blank},
      {"Count255", Standard([](DrawingSpec& d) { d.EntryCount = 255; }), false, false, Outcome::Blank},
      {"CountZeroWithoutEntries", Standard([](DrawingSpec& d) { d.Entries.clear(); }), true, false, Outcome::Blank},
      {"CountZeroLeavesEntriesUnread", Standard([](DrawingSpec& d) { d.EntryCount = 0; }), true, false, Outcome::Blank},
      {"HeaderDataAndMetafileOnly", Standard([](DrawingSpec& d) {
         d.Entries = {{1, 60, 10}, {3, 70, 20}};
       }),
       true, false, Outcome::Blank},
      {"BitmapSecond", Standard([](DrawingSpec& d) {
         d.Entries = {{1, 0, 3}, DirectoryEntry{}};
       }),
       true, true, Outcome::Converts},
      {"BitmapLastOfThree", Standard([](DrawingSpec& d) {
         d.Entries = {{3, 0, 3}, {1, 0, 3}, DirectoryEntry{}};
       }),
       true, true, Outcome::Converts},
      {"BitmapBetweenUnknownCodes", Standard([](DrawingSpec& d) {
         d.Entries = {{0, 0, 40}, DirectoryEntry{}, {4, 0, 40}};
       }),
       true, true, Outcome::Converts},
      {"UnknownCode255Skipped", Standard([](DrawingSpec& d) {
         d.Entries = {{255, 0, 40}, DirectoryEntry{}};
       }),
       true, true, Outcome::Converts},
      // The first bitmap entry points at the version string: converting it would print a different size line.
      {"SecondBitmapEntryWins", Standard([](DrawingSpec& d) {
         d.Entries = {{2, 0, 40}, DirectoryEntry{}};
       }),
       true, true, Outcome::Converts},
      {"EntriesPastTheEnd", Build([] {
         DrawingSpec drawing = EndingDirectory();
         drawing.Entries = {{1, 0, 3}};
         drawing.EntryCount = 3;
         return drawing;
       }()),
       true, false, Outcome::ShortRead, 5},
  };
  return cases;
}

class DirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryTest, RecordAndRun) {
  const DirectoryCase& c = GetParam();
  const DirectoryRead read = ReadDirectory(c.Drawing);
  if (c.Result == Outcome::ShortRead) {
    EXPECT_EQ(read.Failure.Number, kErrorShortRead);
  } else {
    EXPECT_EQ(read.Failure.Number, 0);
    EXPECT_EQ(read.Directory.DirectoryValid, c.Valid);
  }
  EXPECT_EQ(read.Directory.HasBitmap, c.HasBitmap);

  const fixtures::Conversion run = fixtures::ConvertInMemory(c.Drawing);
  const std::string head = std::string(fixtures::kTranscriptHead) + "R14 ";
  switch (c.Result) {
    case Outcome::Converts:
      EXPECT_EQ(run.Status, 0);
      EXPECT_EQ(run.Console, head + "8x6\r\n");
      ASSERT_TRUE(run.Slide);
      EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, SmallBitmap()));
      break;
    case Outcome::Blank:
      EXPECT_EQ(run.Status, 0);
      EXPECT_EQ(run.Console, head);
      EXPECT_EQ(run.Slide, fixtures::kBlankSlide);
      break;
    case Outcome::ShortRead:
      EXPECT_EQ(run.Status, kErrorShortRead);
      EXPECT_EQ(run.Console, head + "Runtime error 100 at 0005:000" + std::to_string(c.FailingStep) + ".\r\n");
      EXPECT_FALSE(run.Slide) << "no slide is written before the directory is read";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Directory, DirectoryTest, ::testing::ValuesIn(DirectoryCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(Directory, SeekerIsTakenAtOffset13) {
  DrawingSpec drawing = WithSmallBitmap();
  drawing.ImageSeeker = -123456;
  EXPECT_EQ(ReadDirectory(fixtures::BuildDrawing(drawing)).ImageSeeker, -123456);
}

// Each kind's start and size as the last entry of that kind gave them.
struct EntriesCase {
  std::string Name;
  std::vector<DirectoryEntry> Entries;
  PreviewDirectory Expected;
};

void PrintTo(const EntriesCase& c, std::ostream* out) { *out << c.Name; }

class DirectoryEntriesTest : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(DirectoryEntriesTest, AreRecordedByKind) {
  DrawingSpec drawing = WithSmallBitmap();
  drawing.Entries = GetParam().Entries;
  const PreviewDirectory got = ReadDirectory(fixtures::BuildDrawing(drawing)).Directory;
  const PreviewDirectory& want = GetParam().Expected;
  EXPECT_EQ(got.DirectoryValid, want.DirectoryValid);
  EXPECT_EQ(got.HasBitmap, want.HasBitmap);
  EXPECT_EQ(got.HasMetafile, want.HasMetafile);
  EXPECT_EQ(got.HeaderDataStart, want.HeaderDataStart);
  EXPECT_EQ(got.HeaderDataSize, want.HeaderDataSize);
  EXPECT_EQ(got.BitmapStart, want.BitmapStart);
  EXPECT_EQ(got.BitmapSize, want.BitmapSize);
  EXPECT_EQ(got.MetafileStart, want.MetafileStart);
  EXPECT_EQ(got.MetafileSize, want.MetafileSize);
}

INSTANTIATE_TEST_SUITE_P(Directory, DirectoryEntriesTest,
                         ::testing::Values(EntriesCase{"AllThreeKinds",
                                                       {{1, 100, 7}, {3, 200, 9}, {2, 300, 11}},
                                                       {true, true, true, 100, 7, 300, 11, 200, 9}},
                                           EntriesCase{"LaterOfTheSameKindWins",
                                                       {{2, 300, 11}, {9, 1, 1}, {2, -400, -13}},
                                                       {true, true, false, 0, 0, -400, -13, 0, 0}},
                                           EntriesCase{"LaterHeaderDataAndMetafileWin",
                                                       {{1, 1, 2}, {3, 3, 4}, {1, 5, 6}},
                                                       {true, false, true, 5, 6, 0, 0, 3, 4}},
                                           EntriesCase{"UnknownCodesLeaveNoTrace",
                                                       {{0, 1, 2}, {4, 3, 4}, {128, 5, 6}},
                                                       {true, false, false, 0, 0, 0, 0, 0, 0}}),
                         [](const auto& info) { return info.param.Name; });

// R10 and R12 drawings get the blank slide without a look at their directory, even a valid one with a bitmap.
TEST(Directory, OlderReleasesNeverReadIt) {
  for (const auto& [version, label] : {std::pair{"AC1006", "R10 "}, std::pair{"AC1009", "R12 "}}) {
    DrawingSpec drawing = WithSmallBitmap();
    drawing.Version = version;
    MemoryPlatform platform;
    platform.AddFile("drawing.dwg", fixtures::BuildDrawing(drawing));
    EXPECT_EQ(RunConverter(platform, {"drawing.dwg", "drawing.sld"}), 0);
    EXPECT_EQ(platform.Console, std::string(fixtures::kTranscriptHead) + label);
    EXPECT_EQ(platform.Files["drawing.sld"].Bytes, fixtures::kBlankSlide);
    // Only the version string is read from the drawing; nothing seeks in it.
    long drawingReads = 0, seeks = 0;
    for (const MemoryPlatform::Call call : platform.CallLog) {
      drawingReads += call == MemoryPlatform::Call::Read;
      seeks += call == MemoryPlatform::Call::Seek;
    }
    EXPECT_EQ(drawingReads, 1) << version;
    EXPECT_EQ(seeks, 0) << version;
  }
}

}  // namespace
}  // namespace dwg2sld
