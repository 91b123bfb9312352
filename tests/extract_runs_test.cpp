// Run extraction: the nine passes, their order and directions, long runs, and agreement with the plain sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "platform/memory_platform.h"
#include "slide/slide_file.h"
#include "slide/slide_writer.h"
#include "slide/vector_sink.h"
#include "tests/support/slide_check.h"
#include "tests/support/slide_reader.h"
#include "vectorise/extract_runs.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::SlideVector;

// The slide that extraction writes for a canvas (row 1 first), between a header of the given frame in pixels and the
// end record; the canvas is left as extraction leaves it.
Bytes ExtractToSlide(Bytes& canvas, int width, int height, int offsetX, int offsetY, std::int64_t frameWidth = 160,
                     std::int64_t frameHeight = 120) {
  MemoryPlatform platform;
  ConversionContext context(platform);
  SlideFile file(context);
  context.SlideName = "runs.sld";
  EXPECT_FALSE(BeginSlide(file, frameWidth, frameHeight));
  SlideVectorSink sink(context, file);
  EXPECT_FALSE(ExtractRuns(CanvasView{canvas.data(), width, height, offsetX, offsetY}, platform, sink));
  EXPECT_FALSE(FinishSlide(context, file));
  return platform.Files["runs.sld"].Bytes;
}

// A vector between canvas positions, in slide dots.
SlideVector V(int color, int x1, int y1, int x2, int y2) {
  auto dots = [](int position) { return static_cast<std::uint16_t>(5 * position); };
  return SlideVector{static_cast<std::uint8_t>(color), dots(x1), dots(y1), dots(x2), dots(y2)};
}

struct RunsCase {
  std::string Name;
  std::vector<Bytes> Rows;  // row 1 first
  int OffsetX = 0;
  int OffsetY = 0;
  std::vector<SlideVector> Expected;
};

void PrintTo(const RunsCase& c, std::ostream* out) { *out << c.Name; }

// Rows of the given lengths from column 1 on, each in its own colour (10 + row), in a canvas 300 wide.
std::vector<Bytes> RowsOfLengths(const std::vector<int>& lengths) {
  std::vector<Bytes> rows;
  for (std::size_t r = 0; r < lengths.size(); ++r) {
    Bytes row(300, 0);
    std::fill_n(row.begin(), lengths[r], static_cast<std::uint8_t>(11 + r));
    rows.push_back(row);
  }
  return rows;
}

// Each row's run comes out at the pass its length first qualifies for, the longest (last row) first.
std::vector<SlideVector> ByFallingLength(const std::vector<int>& lengths) {
  std::vector<SlideVector> vectors;
  for (int r = static_cast<int>(lengths.size()); r >= 1; --r) vectors.push_back(V(10 + r, 1, r, lengths[r - 1], r));
  return vectors;
}

std::vector<RunsCase> RunsCases() {
  Bytes long_row(300, 7);
  std::vector<Bytes> long_column(300, Bytes{7});
  std::vector<Bytes> tall_cross(10, Bytes{0, 0, 2, 0, 0});
  tall_cross[0] = {2, 2, 2, 2, 2};
  Bytes row128(129, 1);
  row128[128] = 0;
  return {
      {"WorkedExample", {{1, 1, 1, 0}, {2, 2, 3, 3}}, 0, 0, {V(1, 1, 1, 3, 1), V(2, 1, 2, 2, 2), V(3, 3, 2, 4, 2)}},
      {"WorkedExampleWithOffsets",
       {{1, 1, 1, 0}, {2, 2, 3, 3}},
       16,
       17,
       {V(1, 17, 18, 19, 18), V(2, 17, 19, 18, 19), V(3, 19, 19, 20, 19)}},
      {"HorizontalTakesTheCorner", {{5, 5, 5}, {5, 0, 0}, {5, 0, 0}}, 0, 0, {V(5, 1, 1, 3, 1), V(5, 1, 2, 1, 3)}},
      {"SinglePixel", {{9}}, 3, 4, {V(9, 4, 5, 4, 5)}},
      {"Width1", {{2}, {2}, {2}, {9}}, 0, 0, {V(2, 1, 1, 1, 3), V(9, 1, 4, 1, 4)}},
      {"Height1", {{2, 2, 2, 9}}, 0, 0, {V(2, 1, 1, 3, 1), V(9, 4, 1, 4, 1)}},
      {"Block2x2", {{4, 4}, {4, 4}}, 0, 0, {V(4, 1, 1, 2, 1), V(4, 1, 2, 2, 2)}},
      {"RowsDoNotJoin", {{0, 0, 4}, {4, 4, 0}}, 0, 0, {V(4, 1, 2, 2, 2), V(4, 3, 1, 3, 1)}},
      {"ColumnsDoNotJoin", {{0, 6}, {0, 6}, {6, 0}}, 0, 0, {V(6, 2, 1, 2, 2), V(6, 1, 3, 1, 3)}},
      {"Row300", {long_row}, 0, 0, {V(7, 1, 1, 300, 1)}},
      {"Column300", long_column, 0, 0, {V(7, 1, 1, 1, 300)}},
      {"Run128WaitsForThreshold64", {row128, Bytes(129, 2)}, 0, 0, {V(2, 1, 2, 129, 2), V(1, 1, 1, 128, 1)}},
      {"ShortestLengthOfEachPass", RowsOfLengths({1, 2, 3, 5, 9, 17, 33, 65, 129}), 0, 0,
       ByFallingLength({1, 2, 3, 5, 9, 17, 33, 65, 129})},
      {"LongestLengthOfEachPass", RowsOfLengths({1, 2, 4, 8, 16, 32, 64, 128, 300}), 0, 0,
       ByFallingLength({1, 2, 4, 8, 16, 32, 64, 128, 300})},
      // The column of 10 goes at threshold 8 and takes the middle of the row of 5, which falls apart in two.
      {"RunBrokenByALongerColumn", tall_cross, 0, 0, {V(2, 3, 1, 3, 10), V(2, 1, 1, 2, 1), V(2, 4, 1, 5, 1)}},
      {"OnlyZeros", {{0, 0, 0}, {0, 0, 0}}, 0, 0, {}},
      {"NoRows", {}, 0, 0, {}},
  };
}

class RunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RunsTest, VectorsInOrderAndCanvasCleared) {
  const RunsCase& c = GetParam();
  Bytes canvas;
  for (const Bytes& row : c.Rows) canvas.insert(canvas.end(), row.begin(), row.end());
  const int height = static_cast<int>(c.Rows.size());
  const int width = height == 0 ? 0 : static_cast<int>(c.Rows[0].size());
  const std::optional<fixtures::Slide> slide =
      fixtures::ParseSlide(ExtractToSlide(canvas, width, height, c.OffsetX, c.OffsetY), nullptr);
  ASSERT_TRUE(slide);
  EXPECT_EQ(slide->Vectors, c.Expected);
  EXPECT_TRUE(std::all_of(canvas.begin(), canvas.end(), [](std::uint8_t pixel) { return pixel == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Runs, RunsTest, ::testing::ValuesIn(RunsCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(Runs, WidthZeroGivesNoVectors) {
  Bytes canvas;
  const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(ExtractToSlide(canvas, 0, 5, 0, 0), nullptr);
  ASSERT_TRUE(slide);
  EXPECT_TRUE(slide->Vectors.empty());
}

// Canvases of many shapes and textures, in their 4:3 frames: the extraction gives exactly the plain sweep's
// vectors in its order, covers each drawn pixel once, and leaves the canvas empty.
struct Texture {
  const char* Name;
  int Colors;        // colour numbers 0 to Colors
  double CopyLeft;   // chance that a pixel repeats its left neighbour
  double CopyBelow;  // chance that it repeats the pixel of the row before
};

struct SweepCase {
  int Width, Height;
  Texture Style;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.Width << "x" << c.Height << " " << c.Style.Name; }

class SweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, MatchesThePlainSweep) {
  const SweepCase& c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.Width * 7919 + c.Height * 104729 + c.Style.Colors));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<int> color(0, c.Style.Colors);
  fixtures::Picture picture;
  picture.Width = c.Width;
  picture.Height = c.Height;
  picture.PaddedWidth = c.Width;
  picture.PaddedHeight = c.Width * 3 / 4;
  if (picture.PaddedHeight < c.Height) {
    picture.PaddedHeight = c.Height;
    picture.PaddedWidth = c.Height * 4 / 3;
  }
  picture.OffsetX = (picture.PaddedWidth - c.Width) / 2;
  picture.OffsetY = (picture.PaddedHeight - c.Height) / 2;
  picture.Canvas.resize(static_cast<std::size_t>(c.Width * c.Height));
  for (int r = 0; r < c.Height; ++r) {
    for (int col = 0; col < c.Width; ++col) {
      const double roll = chance(random);
      std::uint8_t& pixel = picture.Canvas[static_cast<std::size_t>(r * c.Width + col)];
      if (col > 0 && roll < c.Style.CopyLeft) {
        pixel = picture.Canvas[static_cast<std::size_t>(r * c.Width + col - 1)];
      } else if (r > 0 && roll < c.Style.CopyLeft + c.Style.CopyBelow) {
        pixel = picture.Canvas[static_cast<std::size_t>((r - 1) * c.Width + col)];
      } else {
        pixel = static_cast<std::uint8_t>(color(random));
      }
    }
  }
  Bytes canvas = picture.Canvas;
  const Bytes slide = ExtractToSlide(canvas, c.Width, c.Height, picture.OffsetX, picture.OffsetY, picture.PaddedWidth,
                                     picture.PaddedHeight);
  EXPECT_TRUE(fixtures::SlideShows(slide, picture));
  EXPECT_TRUE(std::all_of(canvas.begin(), canvas.end(), [](std::uint8_t pixel) { return pixel == 0; }));
}

// Line drawings of single pixels, none beside another, in canvases whose band scratch leaves the lists less room
// than their bounds need: the extraction falls back to more room, never writes through a list that got none.
TEST(Runs, ListsLeftWithoutRoomForTheirBounds) {
  for (const int height : {812, 814, 816, 817, 818, 819, 820, 822}) {
    SCOPED_TRACE(height);
    constexpr int kWidth = 16;
    fixtures::Picture picture;
    picture.Width = kWidth;
    picture.Height = height;
    picture.PaddedHeight = height;
    picture.PaddedWidth = height * 4 / 3;
    picture.OffsetX = (picture.PaddedWidth - kWidth) / 2;
    picture.Canvas.resize(static_cast<std::size_t>(kWidth * height));
    for (int r = 0; r < height; r += 2)
      picture.Canvas[static_cast<std::size_t>(r * kWidth + (r * 5) % kWidth)] = static_cast<std::uint8_t>(1 + r % 3);
    Bytes canvas = picture.Canvas;
    const Bytes slide = ExtractToSlide(canvas, kWidth, height, picture.OffsetX, picture.OffsetY, picture.PaddedWidth,
                                       picture.PaddedHeight);
    EXPECT_TRUE(fixtures::SlideShows(slide, picture));
  }
}

std::vector<SweepCase> SweepCases() {
  const Texture textures[] = {{"Rows", 3, 0.85, 0.05},
                              {"Patches", 2, 0.45, 0.45},
                              {"Columns", 4, 0.05, 0.9},
                              {"Noise", 255, 0.0, 0.0},
                              {"Flat", 1, 0.99, 0.0}};
  const std::pair<int, int> sizes[] = {{1, 1},   {1, 300}, {300, 1},   {7, 5},     {40, 30},  {64, 64},
                                       {300, 4}, {4, 300}, {160, 120}, {255, 257}, {1000, 3}, {3, 1000}};
  std::vector<SweepCase> cases;
  for (const auto& [width, height] : sizes)
    for (const Texture& texture : textures) cases.push_back({width, height, texture});
  return cases;
}

// Vector records straight from the slide's bytes, without the checks of a reader: dots past 16 bits wrap.
std::vector<SlideVector> RawVectors(const Bytes& slide) {
  std::vector<SlideVector> vectors;
  auto le16 = [&](std::size_t at) { return static_cast<std::uint16_t>(slide[at] | slide[at + 1] << 8); };
  for (std::size_t at = 31; at + 10 <= slide.size() - 2; at += 10)
    vectors.push_back({slide[at], le16(at + 2), le16(at + 4), le16(at + 6), le16(at + 8)});
  return vectors;
}

// The longest lines and the most lines a preview can have (65535 pixels in all, up to 65536 rows and columns
// together) are swept like any other; their dots pass 16 bits and wrap.
TEST(Runs, LongestLinesMatchThePlainSweep) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> color(0, 3);
  for (const auto& [width, height] :
       {std::pair{65535, 1}, std::pair{1, 65535}, std::pair{32767, 2}, std::pair{2, 32767}}) {
    Bytes canvas(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < canvas.size(); ++i)
      canvas[i] = i % 37 < 30 && i > 0 ? canvas[i - 1] : static_cast<std::uint8_t>(color(random));
    const std::vector<SlideVector> expected = fixtures::ExpectedVectors(canvas, width, height, 2, 3);
    EXPECT_EQ(RawVectors(ExtractToSlide(canvas, width, height, 2, 3)), expected) << width << "x" << height;
    EXPECT_TRUE(std::all_of(canvas.begin(), canvas.end(), [](std::uint8_t pixel) { return pixel == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SweepTest, ::testing::ValuesIn(SweepCases()), [](const auto& info) {
  return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height) + info.param.Style.Name;
});

}  // namespace
}  // namespace dwg2sld
