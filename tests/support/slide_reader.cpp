// Reads a slide file back and draws its vectors onto pixels.
#include "tests/support/slide_reader.h"

#include <algorithm>
#include <cstring>

namespace dwg2sld::fixtures {
namespace {

std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

}  // namespace

std::optional<Slide> ParseSlide(const std::vector<std::uint8_t>& bytes, std::string* why) {
  static const std::uint8_t kHead[19] = {'A', 'u', 't', 'o',  'C',  'A',  'D',  ' ',  'S', 'l',
                                         'i', 'd', 'e', 0x0D, 0x0A, 0x1A, 0x00, 0x56, 0x02};
  if (bytes.size() < 33) return Fail(why, "shorter than header and end record"), std::nullopt;
  if (std::memcmp(bytes.data(), kHead, sizeof kHead) != 0) return Fail(why, "wrong id string"), std::nullopt;
  Slide slide;
  slide.HighX = Le16(bytes, 19);
  slide.HighY = Le16(bytes, 21);
  slide.AspectRatio = static_cast<std::int32_t>(Le16(bytes, 23) | (static_cast<std::uint32_t>(Le16(bytes, 25)) << 16));
  if (Le16(bytes, 27) != 2) return Fail(why, "hardware fill is not 2"), std::nullopt;
  if (Le16(bytes, 29) != 0x1234) return Fail(why, "test number is not 0x1234"), std::nullopt;
  if ((bytes.size() - 33) % 10 != 0) return Fail(why, "length is not 33 + 10 x N"), std::nullopt;
  const std::size_t end = bytes.size() - 2;
  if (bytes[end] != 0x00 || bytes[end + 1] != 0xFC) return Fail(why, "no end record at the end"), std::nullopt;
  for (std::size_t at = 31; at < end; at += 10) {
    if (bytes[at + 1] != 0xFF) return Fail(why, "missing colour record at " + std::to_string(at)), std::nullopt;
    const SlideVector vector{bytes[at], Le16(bytes, at + 2), Le16(bytes, at + 4), Le16(bytes, at + 6),
                             Le16(bytes, at + 8)};
    if (vector.FromX >= 0x8000) return Fail(why, "from-X reads as another record"), std::nullopt;
    slide.Vectors.push_back(vector);
  }
  return slide;
}

int DotOf(int position, Dots placement) { return placement == Dots::Centred ? 5 * (position - 1) + 2 : 5 * position; }

int PositionOf(int dot, Dots placement) {
  const int shifted = placement == Dots::Centred ? dot + 3 : dot;
  return shifted % 5 == 0 ? shifted / 5 : 0;
}

std::optional<Raster> RasteriseSlide(const Slide& slide, std::string* why, Dots placement) {
  Raster raster;
  raster.Width = (slide.HighX + 1) / 5;
  raster.Height = (slide.HighY + 1) / 5;
  const std::size_t pixels = static_cast<std::size_t>(raster.Width) * static_cast<std::size_t>(raster.Height);
  raster.Colors.assign(pixels, 0);
  raster.Coverage.assign(pixels, 0);
  for (const SlideVector& v : slide.Vectors) {
    const int x1 = PositionOf(v.FromX, placement), y1 = PositionOf(v.FromY, placement);
    const int x2 = PositionOf(v.ToX, placement), y2 = PositionOf(v.ToY, placement);
    if (x1 == 0 || y1 == 0 || x2 == 0 || y2 == 0) return Fail(why, "end point off the pixels"), std::nullopt;
    if (v.FromX != v.ToX && v.FromY != v.ToY) return Fail(why, "vector is not axis-aligned"), std::nullopt;
    if (v.FromX > v.ToX || v.FromY > v.ToY) return Fail(why, "vector runs backwards"), std::nullopt;
    if (x1 < 1 || y1 < 1 || x2 > raster.Width || y2 > raster.Height)
      return Fail(why, "end point outside the frame"), std::nullopt;
    if (placement == Dots::Centred && (v.ToX > slide.HighX || v.ToY > slide.HighY))
      return Fail(why, "end point beyond the high dots"), std::nullopt;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        const std::size_t index =
            static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(raster.Width) + static_cast<std::size_t>(x - 1);
        raster.Colors[index] = v.Color;
        ++raster.Coverage[index];
      }
    }
  }
  return raster;
}

}  // namespace dwg2sld::fixtures
