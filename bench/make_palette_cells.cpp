// Writes preview/palette_cells.h: for each cell of the colour cube, the colour numbers that can be nearest to
// some colour in it. Run it again whenever the colour number table changes.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "preview/color_table.h"

namespace {

constexpr int kCellsPerSide = 8;
constexpr int kCellSize = 256 / kCellsPerSide;

// Squared distance from value to the nearest and the farthest point of [low, high], along one channel.
int Near(int value, int low, int high) {
  const int d = value < low ? low - value : (value > high ? value - high : 0);
  return d * d;
}
int Far(int value, int low, int high) {
  const int d = value - low > high - value ? value - low : high - value;
  return d * d;
}

}  // namespace

int main() {
  std::vector<int> starts;
  std::vector<int> numbers;
  for (int red = 0; red < kCellsPerSide; ++red) {
    for (int green = 0; green < kCellsPerSide; ++green) {
      for (int blue = 0; blue < kCellsPerSide; ++blue) {
        const int low[3] = {red * kCellSize, green * kCellSize, blue * kCellSize};
        int nearest[256];
        int farthest[256];
        int bound = 1 << 30;  // no colour of the cell is farther than this from its nearest colour number
        for (int n = 1; n <= 255; ++n) {
          const dwg2sld::ColorNumberRgb& rgb = dwg2sld::kColorNumberTable[n];
          const int channel[3] = {rgb.Red, rgb.Green, rgb.Blue};
          nearest[n] = farthest[n] = 0;
          for (int k = 0; k < 3; ++k) {
            nearest[n] += Near(channel[k], low[k], low[k] + kCellSize - 1);
            farthest[n] += Far(channel[k], low[k], low[k] + kCellSize - 1);
          }
          if (farthest[n] < bound) bound = farthest[n];
        }
        starts.push_back(static_cast<int>(numbers.size()));
        // Every number that comes as near as the bound somewhere in the cell, ties included, in rising order.
        for (int n = 1; n <= 255; ++n) {
          if (nearest[n] <= bound) numbers.push_back(n);
        }
      }
    }
  }
  starts.push_back(static_cast<int>(numbers.size()));

  std::printf(
      "// For each cell of the colour cube, the colour numbers that can be nearest to a colour in it.\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace dwg2sld {\n\n"
      "// Made by bench/make_palette_cells from the colour number table. A cell is %d values wide in each channel;\n"
      "// cell (r, g, b), each 0 to %d, is number (r * %d + g) * %d + b. Its colour numbers are\n"
      "// kPaletteCellNumbers[kPaletteCellStart[cell]] up to kPaletteCellNumbers[kPaletteCellStart[cell + 1]], in\n"
      "// rising order: each comes, somewhere in the cell, at least as near as the farthest point of the cell is\n"
      "// from its nearest colour number, so the nearest one to any colour of the cell is among them.\n"
      "inline constexpr int kPaletteCellShift = 5;\n"
      "inline constexpr int kPaletteCellsPerSide = %d;\n\n",
      kCellSize, kCellsPerSide - 1, kCellsPerSide, kCellsPerSide, kCellsPerSide);
  std::printf("// clang-format off\ninline constexpr std::uint16_t kPaletteCellStart[%zu] = {", starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) std::printf("%s%d,", i % 16 == 0 ? "\n    " : " ", starts[i]);
  std::printf("\n};\n\ninline constexpr std::uint8_t kPaletteCellNumbers[%zu] = {", numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) std::printf("%s%d,", i % 20 == 0 ? "\n    " : " ", numbers[i]);
  std::printf("\n};\n// clang-format on\n\n}  // namespace dwg2sld\n");
  return 0;
}
