// The preview's palette: read from the bitmap and mapped to drawing colour numbers.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/error.h"
#include "core/preview_source.h"
#include "preview/bitmap_header.h"

namespace dwg2sld {

// Reads PaletteCount entries from right after the bitmap header.
Error ReadPalette(PreviewReader& reader, BitmapPreview& bitmap);

// Gives each of the PaletteCount entries the nearest colour number; entry 0 is never drawn.
void MapPalette(BitmapPreview& bitmap);

// Adds to counts (kPaletteEntries places) how many of the count indices hold each value; eight indices of 0 take one
// test and one addition.
inline void CountIndices(const std::uint8_t* indices, std::int64_t count, std::uint32_t* counts) {
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, indices + k, sizeof eight);
    if (eight == 0) {
      counts[0] += 8;
      continue;
    }
    for (std::int64_t j = k; j < k + 8; ++j) ++counts[indices[j]];
  }
  for (; k < count; ++k) ++counts[indices[k]];
}

// Maps one row of count 8-bit palette indices to colour numbers through numbers; target may be source itself or
// lie before it. Eight indices of 0, the background of most previews, take one test and one store, and are shown
// to eightZeros; every other index is shown to seen first (a reader that checks the indices against its palette's
// size, or counts them).
template <typename Seen, typename EightZeros>
inline void MapIndexRow(const std::uint8_t* source, std::int64_t count, const std::uint8_t (&numbers)[kPaletteEntries],
                        std::uint8_t* target, Seen&& seen, EightZeros&& eightZeros) {
  const std::uint64_t background = numbers[0] * std::uint64_t{0x0101010101010101};
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, source + k, sizeof eight);
    if (eight == 0) {
      std::memcpy(target + k, &background, sizeof background);
      eightZeros();
      continue;
    }
    for (std::int64_t j = k; j < k + 8; ++j) {
      seen(source[j]);
      target[j] = numbers[source[j]];
    }
  }
  for (; k < count; ++k) {
    seen(source[k]);
    target[k] = numbers[source[k]];
  }
}

// The same without anything shown.
inline void MapIndexRow(const std::uint8_t* source, std::int64_t count, const std::uint8_t (&numbers)[kPaletteEntries],
                        std::uint8_t* target) {
  MapIndexRow(
      source, count, numbers, target, [](std::uint8_t) {}, [] {});
}

}  // namespace dwg2sld
