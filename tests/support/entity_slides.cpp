// Slides drawn from DXF text in memory, read back record by record, and read back by netpbm's sldtoppm.
#include "tests/support/entity_slides.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/memory_platform.h"
#include "preview/color_numbers.h"
#include "slide/dot_vectors.h"
#include "tests/support/process_harness.h"

namespace dwg2sld::fixtures {
namespace {

namespace fs = std::filesystem;

std::nullopt_t Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return std::nullopt;
}

std::uint16_t Le16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Collects a slide's bytes in memory.
class MemorySink final : public SlideSink {
 public:
  explicit MemorySink(Bytes* bytes) : bytes_(bytes) {}
  Error Begin(Location) override {
    bytes_->clear();
    return kOk;
  }
  Error Write(const std::uint8_t* data, std::size_t size, Location) override {
    bytes_->insert(bytes_->end(), data, data + size);
    return kOk;
  }
  Error Commit(Location) override { return kOk; }

 private:
  Bytes* bytes_;
};

}  // namespace

Segment SegmentOf(int color, int x1, int y1, int x2, int y2) {
  if (std::tie(x2, y2) < std::tie(x1, y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  return {color, x1, y1, x2, y2};
}

bool operator==(const Segment& a, const Segment& b) {
  return std::tie(a.Color, a.X1, a.Y1, a.X2, a.Y2) == std::tie(b.Color, b.X1, b.Y1, b.X2, b.Y2);
}

void PrintTo(const Segment& s, std::ostream* out) {
  *out << "{" << s.Color << ": " << s.X1 << "," << s.Y1 << " - " << s.X2 << "," << s.Y2 << "}";
}

std::optional<Slide> ParseSlideRecords(const Bytes& bytes, std::string* why) {
  static const std::uint8_t kHead[19] = {'A', 'u', 't', 'o',  'C',  'A',  'D',  ' ',  'S', 'l',
                                         'i', 'd', 'e', 0x0D, 0x0A, 0x1A, 0x00, 0x56, 0x02};
  if (bytes.size() < 33) return Fail(why, "shorter than header and end record");
  if (std::memcmp(bytes.data(), kHead, sizeof kHead) != 0) return Fail(why, "wrong id string");
  Slide slide;
  slide.HighX = Le16(bytes, 19);
  slide.HighY = Le16(bytes, 21);
  slide.AspectRatio = static_cast<std::int32_t>(Le16(bytes, 23) | (static_cast<std::uint32_t>(Le16(bytes, 25)) << 16));
  if (Le16(bytes, 27) != 2) return Fail(why, "hardware fill is not 2");
  if (Le16(bytes, 29) != 0x1234) return Fail(why, "test number is not 0x1234");
  int color = -1;
  int lastX = 0, lastY = 0;
  bool hasLast = false;
  const auto offset = [](std::uint8_t byte) { return static_cast<int>(static_cast<std::int8_t>(byte)); };
  const auto add = [&](int x1, int y1, int x2, int y2) -> bool {
    if (color < 0) return false;
    for (int v : {x1, x2})
      if (v < 0 || v > slide.HighX) return false;
    for (int v : {y1, y2})
      if (v < 0 || v > slide.HighY) return false;
    slide.Vectors.push_back({static_cast<std::uint8_t>(color), static_cast<std::uint16_t>(x1),
                             static_cast<std::uint16_t>(y1), static_cast<std::uint16_t>(x2),
                             static_cast<std::uint16_t>(y2)});
    return true;
  };
  for (std::size_t at = 31;;) {
    const std::string place = " at " + std::to_string(at);
    if (at + 2 > bytes.size()) return Fail(why, "no end record" + place);
    const std::uint8_t kind = bytes[at + 1];
    if (kind == 0xFC) {
      if (bytes[at] != 0 || at + 2 != bytes.size()) return Fail(why, "bytes after the end record" + place);
      return slide;
    }
    if (kind == 0xFF) {
      color = bytes[at];
      at += 2;
    } else if (kind <= 0x7F) {
      if (at + 8 > bytes.size()) return Fail(why, "cut vector" + place);
      const int x1 = Le16(bytes, at), y1 = Le16(bytes, at + 2), x2 = Le16(bytes, at + 4), y2 = Le16(bytes, at + 6);
      if (!add(x1, y1, x2, y2)) return Fail(why, "vector without colour or outside the frame" + place);
      lastX = x1, lastY = y1, hasLast = true;
      at += 8;
    } else if (kind == 0xFB) {
      if (at + 5 > bytes.size()) return Fail(why, "cut offset vector" + place);
      if (!hasLast) return Fail(why, "offset vector without a last point" + place);
      const int x1 = lastX + offset(bytes[at]), y1 = lastY + offset(bytes[at + 2]);
      const int x2 = lastX + offset(bytes[at + 3]), y2 = lastY + offset(bytes[at + 4]);
      if (!add(x1, y1, x2, y2)) return Fail(why, "offset vector without colour or outside the frame" + place);
      lastX = x1, lastY = y1;
      at += 5;
    } else if (kind == 0xFE) {
      if (at + 3 > bytes.size()) return Fail(why, "cut common-endpoint vector" + place);
      if (!hasLast) return Fail(why, "common-endpoint vector without a last point" + place);
      const int x = lastX + offset(bytes[at]), y = lastY + offset(bytes[at + 2]);
      if (!add(x, y, lastX, lastY)) return Fail(why, "common-endpoint vector outside the frame" + place);
      lastX = x, lastY = y;
      at += 3;
    } else {
      return Fail(why, "record of kind " + std::to_string(kind) + place);
    }
  }
}

std::vector<Segment> SegmentsOf(const Slide& slide) {
  std::vector<Segment> segments;
  for (const SlideVector& v : slide.Vectors) segments.push_back(SegmentOf(v.Color, v.FromX, v.FromY, v.ToX, v.ToY));
  return segments;
}

EntitySlide DrawDxf(const std::string& dxf, std::uint64_t maxVectors) {
  MemoryPlatform platform;
  platform.AddFile("drawing.dxf", Bytes(dxf.begin(), dxf.end()));
  EntitySlide slide;
  DrawingReader drawing;
  slide.Failure = OpenDrawing(platform, drawing, "drawing.dxf", Location{}, Location{});
  if (slide.Failure) return slide;
  MemorySink sink(&slide.Bytes);
  SlideDotVectors out(sink);
  slide.Failure = DrawEntities(platform, drawing, NearestColorNumber, out, &slide.Result, maxVectors);
  (void)CloseDrawing(platform, drawing, Location{});
  slide.Parsed = ParseSlideRecords(slide.Bytes, &slide.Why);
  if (slide.Parsed) slide.Segments = SegmentsOf(*slide.Parsed);
  return slide;
}

std::optional<std::vector<Segment>> SldtoppmSegments(const Bytes& slide) {
  std::string pattern = (fs::temp_directory_path() / "dwg2sld-entities-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const fs::path folder = pattern;
  WriteBytes(folder / "drawn.sld", slide);
  const std::string command = "cd '" + folder.string() + "' && sldtoppm -verbose drawn.sld >drawn.ppm 2>listing.txt";
  const int status = std::system(command.c_str());
  std::ifstream listing(folder / "listing.txt");
  std::vector<Segment> segments;
  for (std::string line; std::getline(listing, line);) {
    int x1, y1, x2, y2, color;
    const std::size_t at = line.find("Vector (");
    if (at == std::string::npos) continue;
    if (std::sscanf(line.c_str() + at, "Vector (%d, %d) - (%d, %d) Color %d", &x1, &y1, &x2, &y2, &color) == 5)
      segments.push_back(SegmentOf(color, x1, y1, x2, y2));
  }
  const bool drawn = fs::exists(folder / "drawn.ppm") && fs::file_size(folder / "drawn.ppm") > 15;
  fs::remove_all(folder);
  if (status != 0 || !drawn) return std::nullopt;
  return segments;
}

}  // namespace dwg2sld::fixtures
