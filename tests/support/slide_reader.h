// Reads a slide file back, as a check on what the converter wrote, and draws its vectors onto pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwg2sld::fixtures {

struct SlideVector {
  std::uint8_t Color;
  std::uint16_t FromX;
  std::uint16_t FromY;
  std::uint16_t ToX;
  std::uint16_t ToY;
};

struct Slide {
  std::uint16_t HighX = 0;
  std::uint16_t HighY = 0;
  std::int32_t AspectRatio = 0;
  std::vector<SlideVector> Vectors;
};

// Parses a slide in the form this converter writes: the 31-byte header, colour record and vector record pairs,
// the end record and nothing after it. On anything else returns nothing and says why.
std::optional<Slide> ParseSlide(const std::vector<std::uint8_t>& bytes, std::string* why);

// The slide's vectors drawn on the frame's pixels, 5 dots a pixel: pixel (x, y) counted from 1 is index
// (y - 1) * Width + (x - 1). Every vector must be horizontal or vertical, lie on whole pixels and inside
// the frame; Coverage counts how many vectors cover each pixel.
struct Raster {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Colors;
  std::vector<int> Coverage;
};

std::optional<Raster> RasteriseSlide(const Slide& slide, std::string* why);

}  // namespace dwg2sld::fixtures
