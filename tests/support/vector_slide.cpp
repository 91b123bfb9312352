// Reads any level-2 slide back by the slide format's own rules.
#include "tests/support/vector_slide.h"

#include <cstring>

namespace dwg2sld::fixtures {
namespace {

constexpr std::size_t kHeaderSize = 31;
const std::uint8_t kIdString[17] = {'A', 'u', 't', 'o', 'C',  'A',  'D',  ' ', 'S',
                                    'l', 'i', 'd', 'e', 0x0D, 0x0A, 0x1A, 0x00};

int Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
int Signed8(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }

std::nullopt_t Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return std::nullopt;
}

}  // namespace

std::optional<VectorSlide> ReadVectorSlide(const std::vector<std::uint8_t>& bytes, std::string* why) {
  if (bytes.size() < kHeaderSize + 2) return Fail(why, "shorter than the header and the end record");
  if (std::memcmp(bytes.data(), kIdString, sizeof kIdString) != 0) return Fail(why, "wrong id string");
  if (bytes[17] != 0x56) return Fail(why, "type is not 0x56");
  if (bytes[18] != 2) return Fail(why, "level is not 2");
  if (Le16(bytes, 29) != 0x1234) return Fail(why, "test number is not 0x1234, low byte first");
  VectorSlide slide;
  slide.HighX = static_cast<std::uint16_t>(Le16(bytes, 19));
  slide.HighY = static_cast<std::uint16_t>(Le16(bytes, 21));
  slide.AspectRatio = static_cast<std::int32_t>(static_cast<std::uint32_t>(Le16(bytes, 23)) |
                                                static_cast<std::uint32_t>(Le16(bytes, 25)) << 16);
  int lastX = 0, lastY = 0;
  int color = 0;
  std::size_t at = kHeaderSize;
  const auto inFrame = [&](int x, int y) { return x >= 0 && y >= 0 && x <= slide.HighX && y <= slide.HighY; };
  const auto add = [&](int x1, int y1, int x2, int y2) -> bool {
    if (!inFrame(x1, y1) || !inFrame(x2, y2)) return false;
    slide.Vectors.push_back(DotVector{x1, y1, x2, y2, static_cast<std::uint8_t>(color)});
    return true;
  };
  for (;;) {
    if (bytes.size() - at < 2) return Fail(why, "no end record");
    const std::uint8_t mark = bytes[at + 1];
    const std::string where = " at byte " + std::to_string(at);
    std::size_t size = 0;
    if (mark < 0x80) {
      size = 8;
    } else if (mark == 0xFB) {
      size = 5;
    } else if (mark == 0xFC) {
      size = 2;
    } else if (mark == 0xFD) {
      size = 6;
    } else if (mark == 0xFE) {
      size = 3;
    } else if (mark == 0xFF) {
      size = 2;
    } else {
      return Fail(why, "unknown record" + where);
    }
    if (bytes.size() - at < size) return Fail(why, "record cut by the end" + where);
    if (mark == 0xFC) {
      if (at + 2 != bytes.size()) return Fail(why, "bytes after the end record" + where);
      return slide;
    }
    if (mark < 0x80) {
      const int x1 = Le16(bytes, at), y1 = Le16(bytes, at + 2), x2 = Le16(bytes, at + 4), y2 = Le16(bytes, at + 6);
      if (!add(x1, y1, x2, y2)) return Fail(why, "vector outside the frame" + where);
      lastX = x1, lastY = y1;
      ++slide.FullVectors;
    } else if (mark == 0xFB) {
      const int x1 = lastX + Signed8(bytes[at]), y1 = lastY + Signed8(bytes[at + 2]);
      const int x2 = lastX + Signed8(bytes[at + 3]), y2 = lastY + Signed8(bytes[at + 4]);
      if (!add(x1, y1, x2, y2)) return Fail(why, "offset vector outside the frame" + where);
      lastX = x1, lastY = y1;
      ++slide.OffsetVectors;
    } else if (mark == 0xFE) {
      const int x = lastX + Signed8(bytes[at]), y = lastY + Signed8(bytes[at + 2]);
      if (!add(lastX, lastY, x, y)) return Fail(why, "common-endpoint vector outside the frame" + where);
      lastX = x, lastY = y;
      ++slide.CommonEndpointVectors;
    } else if (mark == 0xFD) {
      ++slide.SolidFills;
    } else {
      color = bytes[at];
      ++slide.Colors;
    }
    at += size;
  }
}

bool SameVector(const DotVector& a, const DotVector& b) {
  if (a.Color != b.Color) return false;
  return (a.FromX == b.FromX && a.FromY == b.FromY && a.ToX == b.ToX && a.ToY == b.ToY) ||
         (a.FromX == b.ToX && a.FromY == b.ToY && a.ToX == b.FromX && a.ToY == b.FromY);
}

}  // namespace dwg2sld::fixtures
