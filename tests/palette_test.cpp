// Palette mapping to drawing colour numbers, and the colour number table it measures against.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "platform/memory_platform.h"
#include "preview/color_table.h"
#include "preview/palette.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Rgb;

constexpr std::uint8_t kUntouched = 0xAA;  // the reserved byte of a stored entry, until the mapping replaces it

// The colour numbers MapPalette gives the colours, as palette entries 0, 1, ...; colorCount defaults to all.
std::vector<int> Map(const std::vector<Rgb>& colors, std::optional<std::int32_t> colorCount = std::nullopt) {
  BitmapPreview bitmap;
  for (std::size_t i = 0; i < colors.size(); ++i)
    bitmap.Palette[i] = PaletteEntry{colors[i].Blue, colors[i].Green, colors[i].Red, kUntouched};
  bitmap.ColorCount = colorCount.value_or(static_cast<std::int32_t>(colors.size()));
  bitmap.PaletteCount = bitmap.ColorCount;
  MapPalette(bitmap);
  std::vector<int> numbers;
  for (std::size_t i = 0; i < colors.size(); ++i) numbers.push_back(bitmap.Palette[i].ColorNumber);
  return numbers;
}

struct MappingCase {
  std::string Name;
  std::size_t Index;
  Rgb Color;
  int Expected;
};

void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.Name; }

class MappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTest, GivesTheColourNumber) {
  const MappingCase& c = GetParam();
  std::vector<Rgb> colors(c.Index + 1, Rgb{10, 20, 30});
  colors[c.Index] = c.Color;
  EXPECT_EQ(Map(colors)[c.Index], c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Palette, MappingTest,
    ::testing::Values(MappingCase{"EntryZeroRed", 0, {255, 0, 0}, 0}, MappingCase{"EntryZeroBlack", 0, {0, 0, 0}, 0},
                      MappingCase{"EntryZeroWhite", 0, {255, 255, 255}, 0},
                      MappingCase{"BlackIsWhite", 1, {0, 0, 0}, 7},
                      MappingCase{"BlackAtTheLastEntry", 255, {0, 0, 0}, 7},
                      MappingCase{"White", 2, {255, 255, 255}, 7}, MappingCase{"Red", 3, {255, 0, 0}, 1},
                      MappingCase{"Yellow", 1, {255, 255, 0}, 2}, MappingCase{"Blue", 1, {0, 0, 255}, 5},
                      MappingCase{"Magenta", 1, {255, 0, 255}, 6}, MappingCase{"Grey128", 4, {128, 128, 128}, 251},
                      MappingCase{"Grey192", 5, {192, 192, 192}, 253},
                      MappingCase{"NearlyBlackTiesTo18", 6, {1, 1, 1}, 18}, MappingCase{"DarkGreen", 1, {0, 38, 0}, 98},
                      MappingCase{"DarkBlue", 1, {0, 0, 40}, 178}, MappingCase{"PaleRed", 1, {250, 130, 125}, 11},
                      MappingCase{"Orange", 1, {255, 120, 10}, 30}),
    [](const auto& info) { return info.param.Name; });

// Only entries 0 to ColorCount - 1 are mapped; the others keep what they held.
TEST(Palette, MapsOnlyTheEntriesRead) {
  const std::vector<Rgb> colors = {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  EXPECT_EQ(Map(colors, 2), (std::vector<int>{0, 1, kUntouched, kUntouched}));
  EXPECT_EQ(Map(colors, 0), (std::vector<int>(4, kUntouched)));
  EXPECT_EQ(Map(colors, -1), (std::vector<int>(4, kUntouched)));
}

// Across colours near every level the table uses, and at and beside every multiple of 16 in each channel, the
// mapping is the plain nearest-colour search with the lowest number winning a tie, so the numbers that repeat a
// lower one's colour never come out.
TEST(Palette, NearestColourAndNeverARepeatedNumber) {
  const std::set<int> repeated = {8, 9, 10, 50, 90, 130, 170, 210, 255};
  std::set<std::uint8_t> levels = {0,   1,   19,  20,  37,  38,  39,  64,  77,  83,  84,  96,
                                   118, 127, 128, 129, 152, 166, 187, 191, 192, 221, 223, 255};
  for (int level = 0; level < 256; ++level)
    if (level % 16 == 0 || level % 16 == 1 || level % 16 == 15) levels.insert(static_cast<std::uint8_t>(level));
  std::vector<Rgb> colors;
  for (const std::uint8_t red : levels)
    for (const std::uint8_t green : levels)
      for (const std::uint8_t blue : levels) colors.push_back({red, green, blue});
  for (int number = 1; number <= 255; ++number) colors.push_back(fixtures::ReferenceColors()[number]);
  long checked = 0;
  for (std::size_t start = 0; start < colors.size(); start += 255) {
    // Entry 0 is never mapped by colour, so each block of 255 colours goes into entries 1 to 255.
    std::vector<Rgb> block = {{0, 0, 0}};
    block.insert(block.end(), colors.begin() + static_cast<std::ptrdiff_t>(start),
                 colors.begin() + static_cast<std::ptrdiff_t>(std::min(colors.size(), start + 255)));
    const std::vector<int> numbers = Map(block);
    for (std::size_t i = 1; i < block.size(); ++i, ++checked) {
      const Rgb& c = block[i];
      ASSERT_EQ(repeated.count(numbers[i]), 0u) << int{c.Red} << " " << int{c.Green} << " " << int{c.Blue};
      ASSERT_EQ(numbers[i], fixtures::NearestColorNumber(c)) << int{c.Red} << " " << int{c.Green} << " " << int{c.Blue};
    }
  }
  EXPECT_EQ(checked, static_cast<long>(colors.size()));
}

// Every colour of the table maps to the lowest number that has it.
TEST(Palette, TableColoursMapToTheirFirstNumber) {
  std::vector<Rgb> colors = {{0, 0, 0}};
  for (int number = 1; number <= 255; ++number) colors.push_back(fixtures::ReferenceColors()[number]);
  const std::vector<int> numbers = Map(colors);
  for (int number = 1; number <= 255; ++number) {
    int first = number;
    for (int lower = number - 1; lower >= 1; --lower) {
      const Rgb& a = colors[number];
      const Rgb& b = colors[lower];
      if (a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue) first = lower;
    }
    EXPECT_EQ(numbers[number], first) << number;
  }
}

TEST(ColorTable, HoldsTheStoredValues) {
  for (int number = 1; number <= 255; ++number) {
    const ColorNumberRgb& got = kColorNumberTable[number];
    const Rgb& want = fixtures::ReferenceColors()[number];
    EXPECT_EQ(got.Red, want.Red) << number;
    EXPECT_EQ(got.Green, want.Green) << number;
    EXPECT_EQ(got.Blue, want.Blue) << number;
  }
}

TEST(ColorTable, SpotValues) {
  struct Spot {
    int Number;
    int Red, Green, Blue;
  };
  for (const Spot spot :
       {Spot{1, 255, 0, 0}, Spot{7, 255, 255, 255}, Spot{9, 255, 255, 255}, Spot{10, 255, 0, 0}, Spot{18, 38, 0, 0},
        Spot{21, 255, 159, 128}, Spot{98, 0, 38, 0}, Spot{137, 38, 77, 77}, Spot{178, 0, 0, 38}, Spot{249, 38, 19, 24},
        Spot{250, 84, 84, 84}, Spot{251, 118, 118, 118}, Spot{252, 152, 152, 152}, Spot{253, 187, 187, 187},
        Spot{254, 221, 221, 221}, Spot{255, 255, 255, 255}}) {
    const ColorNumberRgb& got = kColorNumberTable[spot.Number];
    EXPECT_EQ((std::vector<int>{got.Red, got.Green, got.Blue}), (std::vector<int>{spot.Red, spot.Green, spot.Blue}))
        << spot.Number;
  }
}

}  // namespace
}  // namespace dwg2sld
