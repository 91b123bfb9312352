// Truecolor previews: 24 and 32-bit pixel data onto the canvas, and the background rule against a plain count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "preview/color_numbers.h"
#include "preview/decode_truecolor.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::BitmapSpec;
using fixtures::Bytes;
using fixtures::Rgb;

constexpr Rgb kRed{255, 0, 0};        // colour number 1
constexpr Rgb kGreen{0, 255, 0};      // 3
constexpr Rgb kCyan{0, 255, 255};     // 4
constexpr Rgb kBlue{0, 0, 255};       // 5
constexpr Rgb kWhite{255, 255, 255};  // 7
constexpr Rgb kBlack{0, 0, 0};        // 7, as black always is
constexpr Rgb kGray{128, 128, 128};   // 251

// A case's sentence as a test name: its words run together, each begun with a capital.
std::string TestName(const std::string& sentence) {
  std::string name;
  bool wordStart = true;
  for (const char ch : sentence) {
    const auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(c)) : ch;
    wordStart = false;
  }
  return name;
}

std::uint32_t Le(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Decodes the pixel data of a built bitmap (after its header and the palette it holds), cut short by cut bytes,
// in a buffer of the size the decoder asks for; the canvas comes back row 1 first.
std::vector<Bytes> DecodeBitmap(const Bytes& bitmap, std::size_t cut) {
  const std::size_t pixelsAt = Le(bitmap, 0, 4) + 4 * Le(bitmap, 32, 4);
  const auto width = static_cast<std::int32_t>(Le(bitmap, 4, 4));
  const auto height = static_cast<std::int32_t>(Le(bitmap, 8, 4));
  const auto bitCount = static_cast<std::uint16_t>(Le(bitmap, 14, 2));
  const std::size_t length = bitmap.size() - pixelsAt - cut;
  MemoryPlatform platform;
  auto* buffer = static_cast<std::uint8_t*>(platform.AllocateZeroed(TruecolorBufferSize(length, width, height)));
  std::memcpy(buffer, bitmap.data() + pixelsAt, length);
  EXPECT_EQ(DecodeTruecolor(platform, buffer, length, width, height, bitCount, {}).Number, kErrorNone);
  std::vector<Bytes> rows;
  for (std::int32_t r = 0; r < height; ++r) rows.emplace_back(buffer + r * width, buffer + (r + 1) * width);
  platform.Release(buffer);
  return rows;
}

struct TruecolorCase {
  std::string Name;
  std::uint16_t BitCount;
  std::vector<std::vector<Rgb>> Rows;  // row 1 first
  std::vector<Bytes> Canvas;           // row 1 first
  std::size_t Cut = 0;                 // bytes taken off the end of the pixel data
  std::uint8_t Unused = 0;             // the fourth byte of a 32-bit pixel
  std::uint8_t Pad = 0;                // the bytes that pad a row to 32 bits
  std::vector<Rgb> Palette = {};       // written between header and pixel data, never read
};

void PrintTo(const TruecolorCase& c, std::ostream* out) { *out << c.Name; }

class TruecolorTest : public ::testing::TestWithParam<TruecolorCase> {};

TEST_P(TruecolorTest, DrawsAllButTheBackground) {
  const TruecolorCase& c = GetParam();
  BitmapSpec recipe;
  recipe.Width = static_cast<std::int32_t>(c.Rows.front().size());
  recipe.Height = static_cast<std::int32_t>(c.Rows.size());
  recipe.BitCount = c.BitCount;
  recipe.Palette = c.Palette;
  recipe.Pixels = fixtures::TruecolorPixels(c.Rows, c.BitCount, c.Unused, c.Pad);
  EXPECT_EQ(DecodeBitmap(fixtures::BuildBitmap(recipe), c.Cut), c.Canvas);
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, TruecolorTest,
    ::testing::Values(
        TruecolorCase{"24 bits, rows of 3 pixels take 12 bytes: the pad bytes are no pixels",
                      24,
                      {{kWhite, kWhite, kRed}, {kWhite, kGreen, kBlue}},
                      {{0, 0, 1}, {0, 3, 5}},
                      0,
                      0,
                      0xEE},
        TruecolorCase{"24 bits, rows of 4 pixels need no padding",
                      24,
                      {{kWhite, kRed, kWhite, kWhite}, {kBlue, kWhite, kWhite, kWhite}},
                      {{0, 1, 0, 0}, {5, 0, 0, 0}}},
        TruecolorCase{"32 bits, the fourth byte is ignored and rows are not padded",
                      32,
                      {{kWhite, kWhite, kRed}, {kGreen, kWhite, kWhite}},
                      {{0, 0, 1}, {3, 0, 0}},
                      0,
                      0xFF},
        TruecolorCase{
            "short data cutting a pixel leaves it undrawn", 24, {{kWhite, kWhite}, {kRed, kBlue}}, {{0, 0}, {1, 0}}, 3},
        TruecolorCase{
            "32 bits, a pixel without its fourth byte is not drawn", 32, {{kWhite, kWhite, kRed}}, {{0, 0, 0}}, 1},
        TruecolorCase{"missing pixels do not count towards the background",
                      32,
                      {{kBlue, kBlue, kRed, kWhite}, {kBlack, kBlack, kBlack, kBlack}},
                      {{0, 0, 1, 7}, {0, 0, 0, 0}},
                      16},
        TruecolorCase{"a tie goes to the lowest red, green, blue: cyan before red",
                      24,
                      {{kRed, kCyan, kRed, kCyan}},
                      {{1, 0, 1, 0}}},
        TruecolorCase{"a tie goes to the lowest red, green, blue: blue before green",
                      32,
                      {{kGreen, kBlue}, {kBlue, kGreen}},
                      {{3, 0}, {0, 3}}},
        TruecolorCase{"pure black is drawn in 7, grey in its nearest number",
                      24,
                      {{kWhite, kBlack, kGray, kWhite, kWhite}},
                      {{0, 7, 251, 0, 0}}},
        TruecolorCase{"a palette before the pixel data is skipped",
                      24,
                      {{kWhite, kBlue}, {kWhite, kWhite}},
                      {{0, 5}, {0, 0}},
                      0,
                      0,
                      0,
                      {kRed, kRed, kRed, kRed}},
        TruecolorCase{"a picture of one colour is all background", 32, {{kRed, kRed}, {kRed, kRed}}, {{0, 0}, {0, 0}}}),
    [](const ::testing::TestParamInfo<TruecolorCase>& info) { return TestName(info.param.Name); });

// A picture that declares many pixels and brings the data of few: its slide is that of the whole picture with
// every missing pixel in the background colour, as the missing pixels are neither drawn nor counted.
struct ShortDataCase {
  std::string Name;
  std::uint16_t BitCount;
  std::int32_t Width;
  std::int32_t Height;
  std::size_t Length;  // bytes of pixel data brought
};

void PrintTo(const ShortDataCase& c, std::ostream* out) { *out << c.Name; }

class ShortDataTest : public ::testing::TestWithParam<ShortDataCase> {};

TEST_P(ShortDataTest, GivesTheSlideOfThePictureWithTheMissingPixelsInTheBackground) {
  const ShortDataCase& c = GetParam();
  const auto width = static_cast<std::size_t>(c.Width);
  const std::size_t bytesPerPixel = c.BitCount / 8u;
  const std::size_t rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
  // The pixels whose bytes the data holds are white, every fourth one red or blue, and the last one green; the
  // others white.
  std::vector<std::vector<Rgb>> rows(static_cast<std::size_t>(c.Height), std::vector<Rgb>(width, kWhite));
  std::size_t present = 0;
  Rgb* last = nullptr;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t column = 0; column < width && r * rowBytes + (column + 1) * bytesPerPixel <= c.Length;
         ++column, ++present) {
      last = &rows[r][column];
      if (present % 4 == 1) *last = present % 8 == 1 ? kRed : kBlue;
    }
  if (last != nullptr) *last = kGreen;
  BitmapSpec whole;
  whole.Width = c.Width;
  whole.Height = c.Height;
  whole.BitCount = c.BitCount;
  whole.Pixels = fixtures::TruecolorPixels(rows, c.BitCount);
  BitmapSpec cut = whole;
  cut.Pixels.resize(c.Length);

  const std::vector<std::string> options = {"--all-releases"};
  const fixtures::Conversion expected =
      fixtures::ConvertInMemory(fixtures::DrawingWithBitmap(whole, "AC1018"), std::nullopt, options);
  const fixtures::Conversion got =
      fixtures::ConvertInMemory(fixtures::DrawingWithBitmap(cut, "AC1018"), std::nullopt, options);
  ASSERT_EQ(got.Status, 0);
  ASSERT_TRUE(got.Slide.has_value() && expected.Slide.has_value());
  EXPECT_EQ(got.Console, expected.Console);
  EXPECT_TRUE(*got.Slide == *expected.Slide) << "the slides differ";
  EXPECT_TRUE(fixtures::SlideShowsBitmap(*got.Slide, fixtures::BuildBitmap(cut), true));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ShortDataTest,
    ::testing::Values(
        ShortDataCase{"32 bits, 2560 x 2560 declared, 100 bytes: 25 pixels of row 1", 32, 2560, 2560, 100},
        ShortDataCase{"24 bits, 2560 x 2560 declared, 101 bytes: 33 pixels and two bytes of one more", 24, 2560, 2560,
                      101},
        ShortDataCase{"24 bits, the data ends in the pad bytes of row 2: row 3 is missing", 24, 1001, 3, 6007},
        ShortDataCase{"32 bits, half the rows of a large picture, the last one cut short", 32, 400, 300,
                      150 * 1600 + 4 * 123 + 3},
        ShortDataCase{"24 bits, 2560 x 2560 declared, not one pixel whole: nothing drawn", 24, 2560, 2560, 2}),
    [](const ::testing::TestParamInfo<ShortDataCase>& info) { return TestName(info.param.Name); });

// The plain rule: a sorted copy gives each value's count, every other pixel its nearest number by a search of the
// whole table.
std::vector<std::uint8_t> PlainColorNumbers(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint32_t> sorted;
  for (const std::uint32_t value : pixels)
    if (value != kNotDrawn) sorted.push_back(value);
  std::sort(sorted.begin(), sorted.end());
  std::uint32_t background = kNotDrawn;
  std::size_t backgroundCount = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > backgroundCount) {  // the first of equally frequent values is the lowest
      background = sorted[i];
      backgroundCount = j - i;
    }
    i = j;
  }
  std::vector<std::uint8_t> numbers;
  for (const std::uint32_t value : pixels) {
    numbers.push_back(value == kNotDrawn || value == background
                          ? 0
                          : fixtures::NearestColorNumber(Rgb{static_cast<std::uint8_t>(value >> 16),
                                                             static_cast<std::uint8_t>(value >> 8),
                                                             static_cast<std::uint8_t>(value)}));
  }
  return numbers;
}

// Colours that share their upper bits are counted together before they are told apart, the fullest groups
// first; these pictures put the most frequent colour where a careless count of the groups would miss it.
struct ManyPixelsCase {
  std::string Name;
  std::function<std::vector<std::uint32_t>(std::mt19937&)> Make;
};

void PrintTo(const ManyPixelsCase& c, std::ostream* out) { *out << c.Name; }

constexpr std::size_t kMany = std::size_t{1} << 19;

std::vector<std::uint32_t> Random(std::mt19937& random, std::size_t count, std::uint32_t mask) {
  std::vector<std::uint32_t> pixels(count);
  for (std::uint32_t& value : pixels) value = static_cast<std::uint32_t>(random()) & mask;
  return pixels;
}

// Appends count pixels of the colour, then shuffles nothing: callers shuffle once they are done.
void Add(std::vector<std::uint32_t>& pixels, std::uint32_t color, std::size_t count) {
  pixels.insert(pixels.end(), count, color);
}

// The 4096 colours from first on, each times times.
void AddGroup(std::vector<std::uint32_t>& pixels, std::uint32_t first, std::size_t times) {
  for (std::uint32_t low = 0; low < 4096; ++low) Add(pixels, first + low, times);
}

class ManyPixelsTest : public ::testing::TestWithParam<ManyPixelsCase> {};

TEST_P(ManyPixelsTest, MapsAsThePlainRule) {
  std::mt19937 random(4711);
  const std::vector<std::uint32_t> pixels = GetParam().Make(random);
  const std::vector<std::uint8_t> expected = PlainColorNumbers(pixels);
  MemoryPlatform platform;
  std::vector<std::uint8_t> numbers(pixels.size(), 0xAA);
  ASSERT_EQ(MapTrueColors(platform, pixels.data(), pixels.size(), numbers.data(), {}).Number, kErrorNone);
  ASSERT_EQ(numbers, expected);
  // The same over the pixels' own memory.
  std::vector<std::uint32_t> inPlace = pixels;
  auto* bytes = reinterpret_cast<std::uint8_t*>(inPlace.data());
  ASSERT_EQ(MapTrueColors(platform, inPlace.data(), inPlace.size(), bytes, {}).Number, kErrorNone);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ManyPixelsTest,
    ::testing::Values(
        ManyPixelsCase{"random colours", [](std::mt19937& random) { return Random(random, kMany, 0xFFFFFF); }},
        ManyPixelsCase{"random colours, a fifth not drawn",
                       [](std::mt19937& random) {
                         std::vector<std::uint32_t> pixels = Random(random, kMany, 0xFFFFFF);
                         for (std::size_t i = 0; i < pixels.size(); i += 5) pixels[i] = kNotDrawn;
                         return pixels;
                       }},
        ManyPixelsCase{"all colours distinct: black, the lowest, is the background",
                       [](std::mt19937& random) {
                         std::vector<std::uint32_t> pixels;
                         for (std::uint32_t i = 0; i < kMany; ++i) pixels.push_back(i * 7919u & 0xFFFFFF);
                         std::shuffle(pixels.begin(), pixels.end(), random);
                         return pixels;
                       }},
        ManyPixelsCase{"few colours: a line drawing on white with runs of each colour",
                       [](std::mt19937& random) {
                         const std::uint32_t colors[] = {0xFF0000, 0x000000, 0x0000FF, 0x808080, 0x00A000};
                         std::vector<std::uint32_t> pixels(kMany, 0xFFFFFF);
                         for (int line = 0; line < 2000; ++line) {
                           const std::size_t at = random() % (kMany - 64);
                           std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), 1 + random() % 64,
                                       colors[random() % 5]);
                         }
                         return pixels;
                       }},
        ManyPixelsCase{"few colours repeating pixel by pixel, some not drawn",
                       [](std::mt19937& random) {
                         const std::uint32_t colors[] = {0x102030, 0x112030, 0x203040, kNotDrawn, 0x000001};
                         std::vector<std::uint32_t> pixels(kMany);
                         for (std::uint32_t& value : pixels) value = colors[random() % 5];
                         return pixels;
                       }},
        ManyPixelsCase{"the most frequent colour alone in a small group",
                       [](std::mt19937& random) {
                         std::vector<std::uint32_t> pixels;
                         for (std::uint32_t group = 0; group < 64; ++group)
                           AddGroup(pixels, 0x800000 + (group << 12), 2);
                         Add(pixels, 0x123456, 3);
                         std::shuffle(pixels.begin(), pixels.end(), random);
                         return pixels;
                       }},
        ManyPixelsCase{"two full groups counted on their own, then the rest gathered",
                       [](std::mt19937& random) {
                         std::vector<std::uint32_t> pixels;
                         AddGroup(pixels, 0xF00000, 2);  // a quarter of the pixels each, no colour above 2
                         AddGroup(pixels, 0x0FF000, 2);
                         for (std::uint32_t i = 0; i < 5000; ++i) Add(pixels, (i * 2654435761u) & 0xFFFFFF, 3);
                         Add(pixels, 0x7777FF, 4);
                         Add(pixels, 0x777700, 4);  // as frequent, and lower
                         std::shuffle(pixels.begin(), pixels.end(), random);
                         return pixels;
                       }},
        ManyPixelsCase{"a tie with a lower colour in a group that is less full",
                       [](std::mt19937& random) {
                         std::vector<std::uint32_t> pixels;
                         Add(pixels, 0xC00001, 100);
                         for (std::uint32_t low = 2; low < 52; ++low) Add(pixels, 0xC00000 + low, 1);
                         Add(pixels, 0x100000, 100);
                         Add(pixels, 0x300000, 99);
                         std::shuffle(pixels.begin(), pixels.end(), random);
                         return pixels;
                       }},
        ManyPixelsCase{"the same tie among many pixels",
                       [](std::mt19937& random) {
                         std::vector<std::uint32_t> pixels = Random(random, kMany, 0x0FFFFF);
                         Add(pixels, 0xC00001, 100);
                         for (std::uint32_t low = 2; low < 52; ++low) Add(pixels, 0xC00000 + low, 1);
                         Add(pixels, 0xA00000, 100);
                         std::shuffle(pixels.begin(), pixels.end(), random);
                         return pixels;
                       }},
        ManyPixelsCase{"nothing drawn", [](std::mt19937&) { return std::vector<std::uint32_t>(1000, kNotDrawn); }},
        ManyPixelsCase{"no pixels", [](std::mt19937&) { return std::vector<std::uint32_t>(); }}),
    [](const ::testing::TestParamInfo<ManyPixelsCase>& info) { return TestName(info.param.Name); });

// Every block the mapping asks for, refused in turn, fails it with kErrorOutOfMemory and leaks nothing (the
// sanitizer build checks the leaks): a picture of few colours needs one, noise a second.
TEST(TruecolorMemory, EachRefusedBlockFailsTheMapping) {
  std::mt19937 random(99);
  const std::vector<std::uint32_t> noise = Random(random, 100000, 0xFFFFFF);
  const std::vector<std::uint32_t> lines(100000, 0xFFFFFF);
  for (const std::vector<std::uint32_t>* pixels : {&noise, &lines}) {
    std::vector<std::uint8_t> numbers(pixels->size());
    MemoryPlatform counting;
    ASSERT_EQ(MapTrueColors(counting, pixels->data(), pixels->size(), numbers.data(), {}).Number, kErrorNone);
    const long blocks = counting.Calls;
    EXPECT_EQ(blocks, pixels == &noise ? 2 : 1);
    for (long call = 1; call <= blocks; ++call) {
      MemoryPlatform platform;
      platform.FailCall = call;
      platform.FailError = kErrorOutOfMemory;
      EXPECT_EQ(MapTrueColors(platform, pixels->data(), pixels->size(), numbers.data(), {}).Number, kErrorOutOfMemory)
          << "block " << call;
    }
  }
}

}  // namespace
}  // namespace dwg2sld
