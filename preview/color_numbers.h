// Colours to drawing colour numbers, for every preview format: the nearest colour number of an RGB colour, a
// palette entry's, and the background rule of pictures whose colours are RGB values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// A pixel value 0x00RRGGBB; kNotDrawn marks a pixel that is missing or transparent.
inline constexpr std::uint32_t kNotDrawn = 0xFFFFFFFFu;

// The colour number nearest to the colour (the lowest of equally near ones); pure black is 7.
std::uint8_t NearestColorNumber(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The colour number of palette entry index: palette index 0 is the background and is never drawn (0), any other
// entry its nearest colour number.
inline std::uint8_t PaletteColorNumber(std::uint32_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return index == 0 ? 0 : NearestColorNumber(red, green, blue);
}

// The background rule for a picture of palette indices: rgb[i] is index i's colour (0x00RRGGBB), or kNotDrawn for
// an index that has no palette entry or is too transparent, and counts[i] how many pixels hold it. The colour held
// by most pixels (summed over the indices of that colour; on a tie the lowest value) is the background: numbers[i]
// is 0 for it and for kNotDrawn, every other index its colour's nearest colour number. Index 0 is no exception.
void PaletteNumbersByBackground(const std::uint32_t* rgb, const std::uint32_t* counts, std::size_t entries,
                                std::uint8_t* numbers);

// Maps the pixel values of a picture of total pixels to colour numbers: the value that most drawn pixels hold (on
// a tie the lowest) is the background and gets 0, as kNotDrawn (and any value above 0x00FFFFFF) does; every other
// value its nearest colour number. Only the first count values are given, and only their colour numbers written:
// the pixels after them are missing, neither drawn nor counted, and no pass reads them. colorNumbers may be the
// pixels' own memory seen as bytes. Fails only when memory is exhausted (203 at where). The working memory comes
// from platform: some 75 KB of tables, and for a picture of many colours (no colour holding a sixteenth of all
// total pixels) 2 bytes for each pixel whose colour may still be the background.
Error MapTrueColors(Platform& platform, const std::uint32_t* pixels, std::size_t count, std::size_t total,
                    std::uint8_t* colorNumbers, Location where);

// MapTrueColors for a picture whose every value is given.
inline Error MapTrueColors(Platform& platform, const std::uint32_t* pixels, std::size_t count,
                           std::uint8_t* colorNumbers, Location where) {
  return MapTrueColors(platform, pixels, count, count, colorNumbers, where);
}

}  // namespace dwg2sld
