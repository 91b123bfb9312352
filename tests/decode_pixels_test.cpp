// Pixel decoding onto the canvas: uncompressed rows, every run-length command, and data that does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "platform/memory_platform.h"
#include "preview/decode_pixels.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

// A byte the decoding has not set: no case uses it as a colour number.
constexpr std::uint8_t kUnset = 0xEE;

// The canvas, row 1 first, after decoding the data with each palette entry mapped to its own index as colour
// number (so entry 0 is not drawn). As in a conversion, uncompressed data is decoded where it lies, its buffer
// being the canvas too; bytes of the canvas that the data does not hold start out unset.
std::vector<Bytes> Decode(int width, int height, std::uint32_t compression, const Bytes& data) {
  BitmapPreview bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Compression = compression;
  for (int i = 0; i < kPaletteEntries; ++i)
    bitmap.Palette[static_cast<std::size_t>(i)].ColorNumber = static_cast<std::uint8_t>(i);
  const auto canvasSize = static_cast<std::size_t>(width * height);
  const bool inPlace = compression == kCompressionNone;
  Bytes pixelData = data;
  Bytes ownCanvas;
  if (inPlace) {
    pixelData.resize(std::max(pixelData.size(), canvasSize), kUnset);
  } else {
    ownCanvas.assign(canvasSize, kUnset);
  }
  Bytes& canvas = inPlace ? pixelData : ownCanvas;
  bitmap.PixelData = pixelData.data();
  bitmap.PixelDataLength = static_cast<std::int64_t>(data.size());
  DecodePixels(bitmap, canvas.data());
  std::vector<Bytes> rows;
  for (int r = 0; r < height; ++r) rows.emplace_back(canvas.begin() + r * width, canvas.begin() + (r + 1) * width);
  return rows;
}

// Rows as stored uncompressed, each padded to 4 bytes with bytes that are no pixel's.
Bytes PaddedRows(const std::vector<Bytes>& rows) {
  Bytes out;
  for (const Bytes& row : rows) {
    out.insert(out.end(), row.begin(), row.end());
    out.resize((out.size() + 3) / 4 * 4, 9);
  }
  return out;
}

Bytes Repeated(const Bytes& command, int times, const Bytes& tail) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), command.begin(), command.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

struct DecodeCase {
  std::string Name;
  int Width, Height;
  std::uint32_t Compression;
  Bytes Data;
  std::vector<Bytes> Rows;  // row 1 first
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.Name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, FillsTheCanvas) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Decode(c.Width, c.Height, c.Compression, c.Data), c.Rows);
}

const Bytes kZero4(4, 0);

INSTANTIATE_TEST_SUITE_P(
    Uncompressed, DecodeTest,
    ::testing::Values(DecodeCase{"Width3RowsPadded", 3, 2, 0, {1, 2, 3, 9, 4, 5, 6, 9}, {{1, 2, 3}, {4, 5, 6}}},
                      DecodeCase{"Width4NotPadded", 4, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
                      DecodeCase{"Width5ThreePadBytes",
                                 5,
                                 2,
                                 0,
                                 {1, 2, 3, 4, 5, 9, 9, 9, 6, 7, 8, 10, 11, 9, 9, 9},
                                 {{1, 2, 3, 4, 5}, {6, 7, 8, 10, 11}}},
                      DecodeCase{"EntryZeroIsNotDrawn", 4, 1, 0, {0, 7, 0, 7}, {{0, 7, 0, 7}}},
                      DecodeCase{"ExtraDataIgnored", 2, 1, 0, {1, 2, 9, 9, 3, 4}, {{1, 2}}},
                      // Data shorter than the picture: decoded up to its last byte, the rest stays 0.
                      DecodeCase{"DataEndsInARow", 3, 3, 0, {1, 2, 3, 9, 4, 5}, {{1, 2, 3}, {4, 5, 0}, {0, 0, 0}}},
                      DecodeCase{
                          "DataEndsInThePadding", 3, 3, 0, {1, 2, 3, 9, 4, 5, 6}, {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}},
                      DecodeCase{"NoData", 2, 2, 0, {}, {{0, 0}, {0, 0}}}),
    [](const auto& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Rle8, DecodeTest,
    ::testing::Values(
        DecodeCase{"EncodedRun", 4, 2, 1, {3, 5, 0, 1}, {{5, 5, 5, 0}, kZero4}},
        DecodeCase{"EncodedRunAdvancesTheColumn", 4, 2, 1, {3, 5, 1, 6, 0, 1}, {{5, 5, 5, 6}, kZero4}},
        // Row 1's run spills into row 2; the run of entry 0 then leaves those pixels and still moves on.
        DecodeCase{
            "EncodedRunOfEntryZeroLeavesPixels", 4, 2, 1, {6, 1, 0, 0, 3, 0, 1, 2, 0, 1}, {{1, 1, 1, 1}, {1, 1, 0, 2}}},
        DecodeCase{"EncodedRunCrossesIntoTheNextRow", 2, 2, 1, {3, 5}, {{5, 5}, {5, 0}}},
        DecodeCase{
            "EndOfLine", 4, 3, 1, {2, 5, 0, 0, 1, 6, 0, 0, 1, 7, 0, 1}, {{5, 5, 0, 0}, {6, 0, 0, 0}, {7, 0, 0, 0}}},
        DecodeCase{"EndOfBitmapIgnoresWhatFollows", 4, 2, 1, {1, 5, 0, 1, 2, 6, 0, 0, 3, 7}, {{5, 0, 0, 0}, kZero4}},
        DecodeCase{"Delta", 4, 2, 1, {1, 5, 0, 2, 2, 1, 1, 7, 0, 1}, {{5, 0, 0, 0}, {0, 0, 0, 7}}},
        DecodeCase{"DeltaTakesFourBytes", 4, 2, 1, {0, 2, 0, 0, 1, 5}, {{5, 0, 0, 0}, kZero4}},
        DecodeCase{"AbsoluteRunOddSkipsItsPad", 4, 2, 1, {0, 3, 1, 2, 3, 2, 1, 4, 0, 1}, {{1, 2, 3, 4}, kZero4}},
        DecodeCase{"AbsoluteRunEvenHasNoPad", 5, 1, 1, {0, 4, 1, 2, 3, 4, 1, 5, 0, 1}, {{1, 2, 3, 4, 5}}},
        DecodeCase{"AbsoluteRunOfEntryZeroLeavesPixels",
                   4,
                   2,
                   1,
                   {6, 1, 0, 0, 0, 3, 0, 2, 0, 0, 0, 1},
                   {{1, 1, 1, 1}, {1, 2, 0, 0}}},
        DecodeCase{"StreamWithoutEndMarker", 4, 2, 1, {2, 5, 0, 0, 1, 6}, {{5, 5, 0, 0}, {6, 0, 0, 0}}},
        // Pixels outside the canvas are ignored, and positions never wrap back onto it.
        DecodeCase{"RunPastTheLastPixel", 2, 2, 1, {0, 0, 5, 3}, {{0, 0}, {3, 3}}},
        DecodeCase{"RowsAboveTheCanvas", 2, 2, 1, {0, 0, 0, 0, 2, 3, 0, 2, 0, 200, 0, 3, 4, 4, 4, 0}, {{0, 0}, {0, 0}}},
        DecodeCase{"DeltaFarBeyondTheCanvas", 2, 2, 1, {0, 2, 255, 255, 2, 3}, {{0, 0}, {0, 0}}},
        DecodeCase{"ColumnPast65535", 1, 1, 1, Repeated({0, 2, 255, 0}, 257, {0, 2, 1, 0, 1, 5}), {{0}}},
        DecodeCase{"RowPast65535", 1, 1, 1, Repeated({0, 2, 0, 255}, 257, {0, 2, 0, 1, 1, 5}), {{0}}},
        DecodeCase{"RowPast65535ByEndsOfLine", 1, 1, 1, Repeated({0, 0}, 65536, {1, 5}), {{0}}},
        // A command cut short by the end of the data ends decoding; only an absolute run draws part of itself.
        DecodeCase{"AbsoluteRunCutShort", 4, 1, 1, {0, 5, 1, 2}, {{1, 2, 0, 0}}},
        DecodeCase{"AbsoluteRunWithoutItsPad", 4, 1, 1, {0, 3, 1, 2, 3}, {{1, 2, 3, 0}}},
        DecodeCase{"EncodedRunWithoutItsValue", 4, 1, 1, {1, 5, 3}, {{5, 0, 0, 0}}},
        DecodeCase{"EscapeWithoutItsCode", 4, 1, 1, {1, 5, 0}, {{5, 0, 0, 0}}},
        DecodeCase{"DeltaWithoutItsRowOffset", 4, 1, 1, {1, 5, 0, 2, 1}, {{5, 0, 0, 0}}},
        DecodeCase{"DeltaWithoutOffsets", 4, 1, 1, {1, 5, 0, 2}, {{5, 0, 0, 0}}}),
    [](const auto& info) { return info.param.Name; });

// Rows of 17 pixels and more are read eight pixels at a time: words all of entry 0, words where it stands beside
// other entries, and the pixels after the last whole word. Each row moves down over the padding of the rows
// before it.
INSTANTIATE_TEST_SUITE_P(
    UncompressedWide, DecodeTest,
    ::testing::Values(
        DecodeCase{"WordsOfEntryZeroBesideOthers",
                   17,
                   3,
                   0,
                   PaddedRows({{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                               {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                               {2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3}}),
                   {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    {2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3}}},
        DecodeCase{
            "EntryZeroAcrossWords",
            33,
            2,
            0,
            PaddedRows(
                {{5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 7},
                 {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}}),
            {{5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 7},
             {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}}},
        // The data ends inside row 2's second word: that word's pixels are read one by one, the rest is 0.
        DecodeCase{"DataEndsInAWideRow",
                   20,
                   2,
                   0,
                   Bytes{4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0},
                   {{4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
                    {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}),
    [](const auto& info) { return info.param.Name; });

// Run-length runs of 17 pixels and more, of entry 0 beside other entries.
INSTANTIATE_TEST_SUITE_P(
    Rle8Wide, DecodeTest,
    ::testing::Values(DecodeCase{"LongEncodedRuns",
                                 20,
                                 2,
                                 1,
                                 {20, 1, 0, 0, 17, 2, 0, 1},
                                 {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                  {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0}}},
                      // Row 1's run spills 16 pixels into row 2; a run of 17 of entry 0 then leaves them.
                      DecodeCase{"LongEncodedRunOfEntryZeroLeavesPixels",
                                 20,
                                 2,
                                 1,
                                 {36, 1, 0, 0, 17, 0, 3, 2, 0, 1},
                                 {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 2, 2}}},
                      // The same spill, then an absolute run of 18 whose pixels of entry 0 leave it.
                      DecodeCase{"LongAbsoluteRunWithEntryZero",
                                 20,
                                 2,
                                 1,
                                 {36, 4, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 6, 0, 0, 0, 0, 0, 0, 7, 2, 8, 0, 1},
                                 {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
                                  {4, 4, 4, 4, 4, 4, 4, 4, 5, 4, 6, 4, 4, 4, 4, 4, 0, 7, 8, 8}}}),
    [](const auto& info) { return info.param.Name; });

// Other encodings are not decoded, whatever the data.
INSTANTIATE_TEST_SUITE_P(Other, DecodeTest,
                         ::testing::Values(DecodeCase{"Compression2", 4, 1, 2, {1, 2, 3, 4}, {kZero4}},
                                           DecodeCase{"Compression3", 4, 1, 3, {4, 5, 0, 1}, {kZero4}},
                                           DecodeCase{"CompressionAllOnes", 4, 1, 0xFFFFFFFF, {1, 2, 3, 4}, {kZero4}}),
                         [](const auto& info) { return info.param.Name; });

const std::vector<fixtures::Rgb> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Pixel bytes naming palette entries beyond ColorCount have no colour and are not drawn.
TEST(Decode, EntriesNotReadAreNotDrawn) {
  fixtures::BitmapSpec preview;
  preview.Width = 6;
  preview.Height = 2;
  preview.Palette = {{0, 0, 0}, {255, 0, 0}};
  preview.Pixels = fixtures::UncompressedPixels({{0, 1, 2, 3, 4, 5}, {1, 1, 200, 255, 1, 2}});
  const Bytes bitmap = fixtures::BuildBitmap(preview);
  const fixtures::Conversion run = fixtures::ConvertInMemory(fixtures::DrawingWithBitmap(preview));
  ASSERT_TRUE(run.Slide);
  EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, bitmap));
  const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(*run.Slide, nullptr);
  ASSERT_TRUE(slide);
  // Row 1's single pixel of entry 1, then row 2's pair and single pixel.
  EXPECT_EQ(slide->Vectors.size(), 3u);
  for (const fixtures::SlideVector& vector : slide->Vectors) EXPECT_EQ(vector.Color, 1);
}

// A run-length preview that uses every command converts to the picture it encodes.
TEST(Decode, RunLengthPreviewConverts) {
  fixtures::BitmapSpec preview;
  preview.Width = 12;
  preview.Height = 5;
  preview.Compression = 1;
  preview.Palette = kPalette;
  preview.Pixels = {
      12, 1,              // row 1: one encoded run across
      0,  0,              // end of line: row 2, column 1
      3,  2,              // columns 1 to 3
      0,  3, 3, 4, 3, 0,  // odd absolute run, columns 4 to 6, and its pad
      0,  4, 1, 0, 2, 1,  // even absolute run, columns 7 to 10, with entry 0 inside
      0,  2, 3, 1,        // delta to row 3, column 14: the canvas's byte of row 4, column 2
      4,  4,              // four pixels from there
      0,  0,              // end of line: row 4, column 1
      5,  0,              // a run of entry 0 leaves row 4's pixels and moves on
      2,  3,              // columns 6 and 7
      0,  1,              // end of bitmap
      9,  9, 9, 9,        // never read
  };
  const Bytes bitmap = fixtures::BuildBitmap(preview);
  const std::optional<fixtures::Picture> picture = fixtures::DecodePicture(bitmap, nullptr);
  ASSERT_TRUE(picture);
  const fixtures::Conversion run = fixtures::ConvertInMemory(fixtures::DrawingWithBitmap(preview));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, std::string(fixtures::kTranscriptHead) + "R14 12x5\r\n");
  ASSERT_TRUE(run.Slide);
  EXPECT_TRUE(fixtures::SlideShows(*run.Slide, *picture));
}

}  // namespace
}  // namespace dwg2sld
