// The preview's bitmap header: the size line, the 4:3 frame, previews that are declined, and reads past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"
#include "tests/support/slide_check.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld {
namespace {

using fixtures::BitmapSpec;
using fixtures::Bytes;
using fixtures::DirectoryEntry;
using fixtures::DrawingSpec;
using fixtures::kAuto;

// A picture of diagonal stripes three pixels wide in five colours and the undrawn background; its pixel data,
// uncompressed, is cut at maxBytes.
BitmapSpec Stripes(std::int32_t width, std::int32_t height, std::int64_t maxBytes = 65535) {
  BitmapSpec bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {128, 128, 128}, {255, 255, 0}};
  if (width < 1 || height < 1) return bitmap;
  const std::int64_t rowBytes = (std::int64_t{width} + 3) / 4 * 4;
  const std::int64_t size = std::min(rowBytes * height, maxBytes);
  bitmap.Pixels.resize(static_cast<std::size_t>(size));
  for (std::int64_t i = 0; i < size; ++i) {
    const std::int64_t row = i / rowBytes, column = i % rowBytes;
    bitmap.Pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(column < width ? (column / 3 + row) % 6 : 0);
  }
  return bitmap;
}

// The drawing with the bitmap, its directory entry giving the bitmap's size or the one given.
Bytes DrawingOf(const Bytes& bitmap, std::int32_t entrySize = kAuto) {
  DrawingSpec drawing;
  drawing.Bitmap = bitmap;
  drawing.Entries = {DirectoryEntry{2, kAuto, entrySize}};
  return fixtures::BuildDrawing(drawing);
}

std::string SizeLine(const BitmapSpec& bitmap) {
  return std::to_string(bitmap.Width) + "x" + std::to_string(bitmap.Height) + "\r\n";
}

const std::string kHead = std::string(fixtures::kTranscriptHead) + "R14 ";

struct FrameCase {
  std::int32_t Width, Height;
  int PaddedWidth, PaddedHeight, OffsetX, OffsetY;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.Width << "x" << c.Height << " in a frame of " << c.PaddedWidth << "x" << c.PaddedHeight << " at "
       << c.OffsetX << "," << c.OffsetY;
}

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, SlideHasTheFrameAndShowsThePictureInIt) {
  const FrameCase& c = GetParam();
  const BitmapSpec preview = Stripes(c.Width, c.Height);
  const Bytes bitmap = fixtures::BuildBitmap(preview);
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(bitmap));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, kHead + SizeLine(preview));
  ASSERT_TRUE(run.Slide);
  const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(*run.Slide, nullptr);
  ASSERT_TRUE(slide);
  EXPECT_EQ(slide->HighX, 5 * c.PaddedWidth - 1);
  EXPECT_EQ(slide->HighY, 5 * c.PaddedHeight - 1);
  // The check places the picture at offsets it works out itself; these pin them.
  const std::optional<fixtures::Picture> picture = fixtures::DecodePicture(bitmap, nullptr);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->OffsetX, c.OffsetX);
  EXPECT_EQ(picture->OffsetY, c.OffsetY);
  EXPECT_TRUE(fixtures::SlideShows(*run.Slide, *picture));
}

INSTANTIATE_TEST_SUITE_P(Header, FrameTest,
                         ::testing::Values(FrameCase{160, 120, 160, 120, 0, 0}, FrameCase{100, 100, 133, 100, 16, 0},
                                           FrameCase{180, 100, 180, 135, 0, 17}, FrameCase{101, 75, 101, 75, 0, 0},
                                           FrameCase{1, 1, 1, 1, 0, 0}, FrameCase{2, 7, 9, 7, 3, 0},
                                           FrameCase{40, 3, 40, 30, 0, 13}),
                         [](const auto& info) {
                           return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
                         });

TEST(Header, FrameOf180By135InTheSlideHeader) {
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(fixtures::BuildBitmap(Stripes(180, 100))));
  ASSERT_TRUE(run.Slide);
  const Bytes extents(run.Slide->begin() + 19, run.Slide->begin() + 27);
  EXPECT_EQ(extents, (Bytes{0x83, 0x03, 0xA2, 0x02, 0x55, 0x73, 0xCB, 0x00}));
}

// Previews that cannot be drawn get the blank slide after their size line, and the limits just inside convert.
struct LimitCase {
  std::string Name;
  BitmapSpec Bitmap;
  std::int32_t EntrySize = kAuto;
  bool Converts = false;
  std::optional<std::int32_t> StoredHeaderSize = std::nullopt;  // written over the built header's size field
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.Name; }

template <typename Change>
BitmapSpec Changed(BitmapSpec preview, Change change) {
  change(preview);
  return preview;
}

std::vector<LimitCase> LimitCases() {
  const BitmapSpec small = Stripes(8, 6);  // 40-byte header, 6 palette entries, 48 bytes of pixels
  BitmapSpec full = small;
  full.Palette.clear();
  for (int i = 0; i < 256; ++i)
    full.Palette.push_back(
        {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
  for (std::size_t i = 0; i < full.Pixels.size(); ++i) full.Pixels[i] = static_cast<std::uint8_t>(i * 5);
  BitmapSpec over = full;
  over.Palette.push_back({1, 2, 3});
  return {
      {"HeaderSize12", Changed(small, [](BitmapSpec& b) { b.HeaderSize = 12; })},
      {"HeaderSize0", Changed(small, [](BitmapSpec& b) { b.HeaderSize = 0; })},
      {"HeaderSizeNegative", Changed(small, [](BitmapSpec& b) { b.HeaderSize = -40; })},
      {"HeaderSize13", Changed(small, [](BitmapSpec& b) { b.HeaderSize = 13; }), kAuto, true},
      {"HeaderSize41", Changed(small, [](BitmapSpec& b) { b.HeaderSize = 41; }), kAuto, true},
      {"Width0", Stripes(0, 6)},
      {"WidthNegative", Stripes(-8, 6)},
      {"Height0", Stripes(8, 0)},
      {"HeightNegative", Stripes(8, -1)},
      {"Area65536", Stripes(256, 256, 1000)},
      {"Area65535", Stripes(255, 257, 1000), kAuto, true},
      {"AreaThatWraps32Bits", Stripes(65536, 65536, 1000)},
      {"ColorCountNegative", Changed(small, [](BitmapSpec& b) { b.ColorCount = -1; })},
      {"ColorCount257", over},
      {"ColorCount256", full, kAuto, true},
      {"PixelDataLengthNegative", small, 40 + 24 - 1},
      {"PixelDataLength0", small, 40 + 24, true},
      {"PixelDataLength65536", Changed(small, [](BitmapSpec& b) { b.Pixels.resize(65536, 1); })},
      {"PixelDataLength65535", Changed(small, [](BitmapSpec& b) { b.Pixels.resize(65535, 1); }), kAuto, true},
      // A length that 32-bit arithmetic would make 101: the entry's size less the header size.
      {"PixelDataLengthThatWraps32Bits", Changed(small, [](BitmapSpec& b) { b.ColorCount = 0; }), INT_MIN + 100, false,
       INT_MAX},
      {"FrameWidth6553", Stripes(6553, 1), kAuto, true},
      {"FrameWidth6554", Stripes(6554, 1)},
      {"FrameWidth6553FromHeight", Stripes(1, 4915), kAuto, true},
      {"FrameWidth6554FromHeight", Stripes(1, 4916)},
      {"FrameHeight13108", Stripes(1, 13108)},
      {"FrameWidthThatWraps16Bits", Stripes(1, 49152)},
      {"FrameWidth65535", Stripes(65535, 1)},
  };
}

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, DeclinedWithBlankSlideOrConverted) {
  const LimitCase& c = GetParam();
  Bytes bitmap = fixtures::BuildBitmap(c.Bitmap);
  if (c.StoredHeaderSize)
    for (int i = 0; i < 4; ++i)
      bitmap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*c.StoredHeaderSize >> (8 * i));
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(bitmap, c.EntrySize));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, kHead + SizeLine(c.Bitmap));
  ASSERT_TRUE(run.Slide);
  if (c.Converts) {
    const Bytes listed(
        bitmap.begin(),
        bitmap.begin() + (c.EntrySize == kAuto ? static_cast<std::ptrdiff_t>(bitmap.size()) : c.EntrySize));
    EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, listed));
  } else {
    EXPECT_EQ(*run.Slide, fixtures::kBlankSlide);
  }
}

INSTANTIATE_TEST_SUITE_P(Header, LimitTest, ::testing::ValuesIn(LimitCases()),
                         [](const auto& info) { return info.param.Name; });

// The palette block follows the header and the pixel data follows the palette: 16 entries of 4 bytes after a
// 40-byte header put the pixels at 104.
TEST(Header, PixelDataFollowsSixteenPaletteEntries) {
  BitmapSpec preview;
  preview.Width = 16;
  preview.Height = 4;
  for (int i = 0; i < 16; ++i)
    preview.Palette.push_back(
        {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), static_cast<std::uint8_t>(i * 9)});
  std::vector<Bytes> rows(4, Bytes(16));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 16; ++c) rows[r][c] = static_cast<std::uint8_t>((c + r * 5) % 16);
  preview.Pixels = fixtures::UncompressedPixels(rows);
  const Bytes bitmap = fixtures::BuildBitmap(preview);
  ASSERT_EQ(bitmap.size(), 104u + 64u);
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(bitmap));
  EXPECT_EQ(run.Console, kHead + "16x4\r\n");
  ASSERT_TRUE(run.Slide);
  EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, bitmap));
}

// Without palette entries no pixel has a colour: the slide is the frame's header and the end record.
TEST(Header, ColorCountZeroDrawsNothing) {
  BitmapSpec preview = Stripes(8, 6);
  preview.ColorCount = 0;
  const Bytes bitmap = fixtures::BuildBitmap(preview);
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(bitmap));
  EXPECT_EQ(run.Status, 0);
  ASSERT_TRUE(run.Slide);
  EXPECT_EQ(run.Slide->size(), 33u);
  EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, bitmap));
}

// A header size that puts palette and pixel data past the end of the drawing reads nothing there when both are
// empty: no read comes up short, and the slide is the frame's header and the end record.
TEST(Header, EmptyPaletteAndPixelDataPastTheEnd) {
  BitmapSpec preview = Stripes(8, 6);
  preview.ColorCount = 0;
  preview.Pixels.clear();
  Bytes bitmap = fixtures::BuildBitmap(preview);
  constexpr std::int32_t kFar = 100000;
  for (int i = 0; i < 4; ++i) bitmap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kFar >> (8 * i));
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(bitmap, kFar));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, kHead + "8x6\r\n");
  ASSERT_TRUE(run.Slide);
  Bytes expected = fixtures::kBlankSlide;
  const Bytes extents = {0x27, 0x00, 0x1D, 0x00, 0x55, 0x73, 0xCB, 0x00};  // 39, 29 and 13333333
  std::copy(extents.begin(), extents.end(), expected.begin() + 19);
  EXPECT_EQ(*run.Slide, expected);
}

// A preview that is not 8 bits per pixel prints its size line and writes no slide, so the stamp finds none.
TEST(Header, OtherBitCountsWriteNoSlide) {
  struct Row {
    std::uint16_t BitCount;
    std::int32_t HeaderSize;
    std::int32_t Width;
  };
  for (const Row row :
       {Row{1, 40, 8}, Row{4, 40, 8}, Row{16, 40, 8}, Row{24, 40, 8}, Row{32, 40, 8}, Row{4, 12, 8}, Row{24, 40, 0}}) {
    BitmapSpec preview = Stripes(8, 6);
    preview.BitCount = row.BitCount;
    preview.HeaderSize = row.HeaderSize;
    preview.Width = row.Width;
    const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(fixtures::BuildBitmap(preview)));
    EXPECT_EQ(run.Status, 2) << row.BitCount;
    EXPECT_EQ(run.Console, kHead + SizeLine(preview) + "Runtime error 002 at 000B:0001.\r\n") << row.BitCount;
    EXPECT_FALSE(run.Slide) << row.BitCount;
  }
}

TEST(Header, OtherBitCountsLeaveAnOlderSlideAsItWas) {
  BitmapSpec preview = Stripes(8, 6);
  preview.BitCount = 24;
  const Bytes older = {'o', 'l', 'd'};
  const fixtures::Conversion run = fixtures::ConvertInMemory(DrawingOf(fixtures::BuildBitmap(preview)), older);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, kHead + "8x6\r\n");
  EXPECT_EQ(run.Slide, older);
}

// Reads of the bitmap past the end of the drawing are short reads; an older slide survives them untouched.
struct PastEndCase {
  std::string Name;
  Bytes Drawing;
  std::string Printed;  // after the release label
  int Step;
};

void PrintTo(const PastEndCase& c, std::ostream* out) { *out << c.Name; }

std::vector<PastEndCase> PastEndCases() {
  const Bytes bitmap = fixtures::BuildBitmap(Stripes(8, 6));
  const auto size = static_cast<std::int32_t>(DrawingOf(bitmap).size());
  auto withEntry = [&](DirectoryEntry entry) {
    DrawingSpec drawing;
    drawing.Bitmap = bitmap;
    drawing.Entries = {entry};
    return fixtures::BuildDrawing(drawing);
  };
  // The header and 8 of the 24 palette bytes end the drawing; the entry's size still covers palette and pixels.
  DrawingSpec cut;
  cut.Bitmap = Bytes(bitmap.begin(), bitmap.begin() + 48);
  cut.TrailingBytes = 0;
  cut.OverallSize = 0;
  cut.Entries = {DirectoryEntry{2, kAuto, static_cast<std::int32_t>(bitmap.size())}};
  return {
      {"BitmapStartsPastTheEnd", withEntry({2, size + 100, kAuto}), "", 2},
      {"BitmapStartsBeforeTheStart", withEntry({2, -1, kAuto}), "", 2},
      {"HeaderEndsInTheWidth", withEntry({2, size - 6, kAuto}), "", 3},
      // The last 20 bytes: 4 bytes of pixels as the header size, then width and height 0 from the trailing zeros.
      {"HeaderEndsAfterTheSize", withEntry({2, size - 20, kAuto}), "0x0\r\n", 5},
      {"PaletteEndsEarly", fixtures::BuildDrawing(cut), "8x6\r\n", 9},
      {"PixelDataEndsEarly", withEntry({2, kAuto, static_cast<std::int32_t>(bitmap.size()) + 1000}), "8x6\r\n", 11},
  };
}

class PastEndTest : public ::testing::TestWithParam<PastEndCase> {};

TEST_P(PastEndTest, IsAShortReadThatKeepsTheOlderSlide) {
  const PastEndCase& c = GetParam();
  const Bytes older = {'o', 'l', 'd', ' ', 's', 'l', 'i', 'd', 'e'};
  const fixtures::Conversion run = fixtures::ConvertInMemory(c.Drawing, older);
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error 100 at 0006:%04X.\r\n", c.Step);
  EXPECT_EQ(run.Status, 100);
  EXPECT_EQ(run.Console, kHead + c.Printed + report);
  EXPECT_EQ(run.Slide, older);
  EXPECT_FALSE(fixtures::ConvertInMemory(c.Drawing).Slide) << "no slide without an older one";
}

INSTANTIATE_TEST_SUITE_P(Header, PastEndTest, ::testing::ValuesIn(PastEndCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dwg2sld
