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

// Where a pixel's vectors lie, 5 dots a pixel: Classic at 5 x position (the classic run: the last column and row
// one dot beyond the high dots), Centred at 5 x (position - 1) + 2, the middle of the pixel (--all-releases).
enum class Dots { Classic, Centred };

// The dot of a position (a column or row from 1) placed so.
int DotOf(int position, Dots placement);

// The slide's vectors drawn on the frame's pixels: pixel (x, y) counted from 1 is index (y - 1) * Width + (x - 1).
// Every vector must be horizontal or vertical, lie on whole pixels placed so and inside the frame (Centred: every
// dot within 0..HighX and 0..HighY); Coverage counts how many vectors cover each pixel.
struct Raster {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Colors;
  std::vector<int> Coverage;
};

std::optional<Raster> RasteriseSlide(const Slide& slide, std::string* why, Dots placement = Dots::Classic);

// The position of a vector's dot placed so, or 0 where it lies between the pixels' dots.
int PositionOf(int dot, Dots placement);

}  // namespace dwg2sld::fixtures
