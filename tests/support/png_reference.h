// The picture a PNG preview should give, read by netpbm's pngtopnm rather than by the converter's own decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/slide_check.h"

namespace dwg2sld::fixtures {

// pngtopnm is on the PATH.
bool HavePngtopnm();

// What a test says when it is skipped for want of pngtopnm.
inline constexpr const char* kNoPngtopnm =
    "pngtopnm (netpbm) is not installed: the picture is not read by netpbm to compare with";

// A PNG's pixels as pngtopnm gives them, top row first: red, green, blue and alpha of each, brought to 8 bits
// (16-bit samples by their high byte). Alpha is 255 where the PNG has neither an alpha channel nor tRNS.
struct NetpbmPixels {
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Colors;
  std::vector<std::uint8_t> Alpha;
  std::vector<int> Samples;  // red, green, blue of each pixel as pngtopnm wrote them, before the 8-bit step
};
std::optional<NetpbmPixels> PngPixelsByNetpbm(const Bytes& png, std::string* why);

// The canvas and 4:3 frame of a PNG preview as the rules for PNG pictures say: palette index 0 and entries less
// than half opaque not drawn (the indices are learnt by giving each palette entry a colour of its own before
// pngtopnm reads it); without palette, pixels less than half opaque and the most common colour not drawn; canvas
// row 1 is the PNG's last row. pngtopnm ignores the tRNS of 16-bit gray and RGB pictures, so that one is matched
// here against pngtopnm's 16-bit samples. Nothing when the picture cannot be read.
std::optional<Picture> PngPictureByNetpbm(const Bytes& png, std::string* why);

}  // namespace dwg2sld::fixtures
