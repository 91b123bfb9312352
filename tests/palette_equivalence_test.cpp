// The palette mapping through the cells of the colour cube picks the colour number a search of all 255 picks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/memory_platform.h"
#include "preview/color_table.h"
#include "preview/palette.h"

namespace dwg2sld {
namespace {

// The nearest colour number by squared distance, the lowest of equally near ones; black is always 7.
std::uint8_t PlainNearest(const PaletteEntry& entry) {
  if (entry.Red == 0 && entry.Green == 0 && entry.Blue == 0) return 7;
  std::int32_t bestDistance = 1 << 30;
  std::uint8_t best = 0;
  for (int number = 1; number <= 255; ++number) {
    const ColorNumberRgb& rgb = kColorNumberTable[number];
    const std::int32_t red = entry.Red - rgb.Red;
    const std::int32_t green = entry.Green - rgb.Green;
    const std::int32_t blue = entry.Blue - rgb.Blue;
    const std::int32_t distance = red * red + green * green + blue * blue;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(number);
    }
  }
  return best;
}

// Maps the colours 255 at a time (entry 0 of each palette is never drawn, so it holds a colour not checked).
void ExpectPlainMapping(const std::vector<PaletteEntry>& colors) {
  BitmapPreview bitmap;
  for (std::size_t start = 0; start < colors.size(); start += kPaletteEntries - 1) {
    const std::size_t count = std::min<std::size_t>(kPaletteEntries - 1, colors.size() - start);
    bitmap.ColorCount = bitmap.PaletteCount = static_cast<std::int32_t>(count + 1);
    bitmap.Palette[0] = PaletteEntry{9, 9, 9, 0};
    for (std::size_t k = 0; k < count; ++k) bitmap.Palette[k + 1] = colors[start + k];
    MapPalette(bitmap);
    ASSERT_EQ(bitmap.Palette[0].ColorNumber, 0);
    for (std::size_t k = 0; k < count; ++k) {
      const PaletteEntry& entry = bitmap.Palette[k + 1];
      ASSERT_EQ(entry.ColorNumber, PlainNearest(entry))
          << "red " << int{entry.Red} << " green " << int{entry.Green} << " blue " << int{entry.Blue};
    }
  }
}

// Every colour whose channels lie on a lattice of step 5 or on either side of a cell's edge, where a wrong
// candidate list would show first, and the colours of the table themselves.
TEST(PaletteEquivalence, LatticeCellEdgesAndTableColours) {
  std::vector<int> values;
  for (int v = 0; v <= 255; v += 5) values.push_back(v);
  for (int edge = 32; edge < 256; edge += 32) {
    values.push_back(edge - 1);
    values.push_back(edge);
  }
  values.push_back(255);
  std::vector<PaletteEntry> colors;
  for (const int red : values)
    for (const int green : values)
      for (const int blue : values)
        colors.push_back(PaletteEntry{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                      static_cast<std::uint8_t>(red), 0});
  for (int number = 1; number <= 255; ++number) {
    const ColorNumberRgb& rgb = kColorNumberTable[number];
    colors.push_back(PaletteEntry{rgb.Blue, rgb.Green, rgb.Red, 0});
  }
  ExpectPlainMapping(colors);
}

TEST(PaletteEquivalence, RandomColours) {
  std::mt19937 random(31337);
  std::vector<PaletteEntry> colors(200000);
  for (PaletteEntry& entry : colors) {
    const auto value = static_cast<std::uint32_t>(random());
    entry = PaletteEntry{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value >> 16), 0};
  }
  ExpectPlainMapping(colors);
}

}  // namespace
}  // namespace dwg2sld
