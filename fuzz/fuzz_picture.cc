// Fuzz target: the pictures of the later releases under --all-releases; the input's first byte chooses where the
// rest goes (a PNG in a 2018 drawing, a bitmap in a 2007 drawing, a PNG after a header entry in a 2013 drawing).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/slide_check.h"
#include "tests/support/slide_reader.h"

namespace {

using dwg2sld::MemoryPlatform;
using namespace dwg2sld::fixtures;

const std::string kDrawing = "house.dwg";
const std::string kSlide = "HOUSE.sld";

// Pictures whose frame has more pixels than this get the cheap checks only, so that every run stays fast.
constexpr std::int64_t kFullCheckPixels = 1 << 20;

void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_picture: %s %s\n", what, detail.c_str());
  __builtin_trap();
}

// Where the picture bytes go: the mode is the input's first byte, modulo the number of modes.
enum class Mode { Png2018, Bitmap2007, Png2013, Count };

struct Placement {
  Bytes Drawing;
  int Minute = 0;
  bool Png = false;
};

Placement Place(Mode mode, const Bytes& picture) {
  switch (mode) {
    case Mode::Png2018:
      return {DrawingWithPng(picture, "AC1032"), 22, true};
    case Mode::Bitmap2007:
      return {DrawingWithPictures({{2, picture}}, "AC1021"), 17, false};
    default:
      // As the 2013 drawings keep it: an entry of header data, then the PNG.
      return {DrawingWithPictures({{1, Bytes(80, 0)}, {6, picture}}, "AC1027"), 19, true};
  }
}

std::uint32_t Big32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

std::int64_t Le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
      static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The cheap checks of a slide whose frame is too large to draw: the frame's header, and every vector a run on
// whole pixels inside the frame, through their middles (--all-releases).
void CheckLargeSlide(const Slide& slide, const Picture& frame) {
  Check(slide.HighX == 5 * frame.PaddedWidth - 1 && slide.HighY == 5 * frame.PaddedHeight - 1, "wrong frame");
  for (const SlideVector& v : slide.Vectors) {
    const int x1 = PositionOf(v.FromX, Dots::Centred), y1 = PositionOf(v.FromY, Dots::Centred);
    const int x2 = PositionOf(v.ToX, Dots::Centred), y2 = PositionOf(v.ToY, Dots::Centred);
    Check(x1 != 0 && y1 != 0 && x2 != 0 && y2 != 0, "end point off the pixels");
    Check((v.FromX == v.ToX || v.FromY == v.ToY) && v.FromX <= v.ToX && v.FromY <= v.ToY, "vector not a run");
    Check(x2 <= frame.PaddedWidth && y2 <= frame.PaddedHeight, "end point outside the frame");
  }
}

// The slide shows the picture; a frame too large to draw cheaply gets the cheap checks against the frame.
void CheckShows(const Slide& slide, const Picture& picture) {
  if (std::int64_t{picture.PaddedWidth} * picture.PaddedHeight > kFullCheckPixels)
    return CheckLargeSlide(slide, picture);
  const ::testing::AssertionResult shows = SlideShows(slide, picture, Dots::Centred);
  Check(static_cast<bool>(shows), "slide differs from the picture:", shows.message());
}

// The picture of a bitmap entry, decoded plainly, against the slide.
void CheckBitmap(const Bytes& bitmap, const Bytes& bytes, const Slide& slide) {
  // A header cut by the entry's end is read from the bytes after it: only the frame is checked then.
  if (bitmap.size() < 36) return;
  const std::int64_t width = Le32(bitmap, 4), height = Le32(bitmap, 8);
  const bool blank = bytes == kBlankSlide;
  if (width >= 1 && height >= 1 && width * height > kFullCheckPixels) {
    Picture frame;
    if (!blank) {
      Check(FrameSides(width, height, &frame), "slide for a picture whose frame is too large");
      CheckLargeSlide(slide, frame);
    }
    return;
  }
  std::string why;
  const std::optional<Picture> picture = DecodePicture(bitmap, &why, true);
  if (!picture) {
    Check(blank, "picture that cannot be drawn not blank:", why);
    return;
  }
  Check(!blank, "blank slide for a picture that can be drawn");
  CheckShows(slide, *picture);
}

// The chunks of a PNG that the converter accepted, for a second reading by libpng's simplified reader: IHDR, PLTE
// for a palette image (each entry recoloured (index, 0, 0) so that the red sample names the index), tRNS, IDAT and
// IEND. The other chunks do not count for the converter; for the simplified reader they would (gamma, say).
struct PngForSecondReading {
  Bytes Png;
  std::vector<Rgb> Palette;
  Bytes Transparency;
};

void AppendChunk(Bytes& out, const char* type, const std::uint8_t* data, std::uint32_t length) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + length);
  const auto crc = static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(length + 4)));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(crc >> shift));
}

PngForSecondReading StripPng(const Bytes& png, std::uint8_t colorType) {
  PngForSecondReading out;
  out.Png.assign(png.begin(), png.begin() + 8);
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = Big32(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    Check(at + 12 + length <= png.size(), "accepted PNG with a chunk past its end");
    const std::uint8_t* data = png.data() + at + 8;
    if (type == "PLTE" && colorType == kPngPalette) {
      Bytes recoloured;
      for (std::uint32_t i = 0; i + 3 <= length; i += 3) {
        out.Palette.push_back({data[i], data[i + 1], data[i + 2]});
        recoloured.insert(recoloured.end(), {static_cast<std::uint8_t>(i / 3), 0, 0});
      }
      AppendChunk(out.Png, "PLTE", recoloured.data(), static_cast<std::uint32_t>(recoloured.size()));
    } else if (type == "IHDR" || type == "tRNS" || type == "IDAT" || type == "IEND") {
      if (type == "tRNS") out.Transparency.assign(data, data + length);
      AppendChunk(out.Png, type.c_str(), data, length);
    }
    at += 12 + length;
    if (type == "IEND") break;
  }
  return out;
}

// The picture of an accepted PNG as libpng's simplified reader gives it, mapped by the rules for PNG pictures;
// nothing when that reading cannot be made exact (16-bit samples less than fully opaque, which that reader gives
// premultiplied).
std::optional<Picture> PictureBySimplifiedReader(const Bytes& png, std::uint32_t width, std::uint32_t height,
                                                 std::uint8_t depth, std::uint8_t colorType) {
  const PngForSecondReading stripped = StripPng(png, colorType);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Check(png_image_begin_read_from_memory(&image, stripped.Png.data(), stripped.Png.size()) != 0,
        "accepted PNG refused by the simplified reader:", image.message);
  const bool sixteen = depth == 16;
  // 16-bit samples stay linear and whole; the rest as 8-bit sRGB, which the file is taken to be without gAMA.
  image.format = sixteen ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGBA;
  const std::size_t samples = std::size_t{width} * height * 4;
  std::vector<std::uint16_t> wide(sixteen ? samples : 0);
  std::vector<std::uint8_t> narrow(sixteen ? 0 : samples);
  void* buffer = sixteen ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data());
  const int read = png_image_finish_read(&image, nullptr, buffer, 0, nullptr);
  const std::string message = image.message;
  png_image_free(&image);
  Check(read != 0, "accepted PNG refused by the simplified reader:", message);

  Picture picture;
  Check(FramePicture(width, height, &picture), "slide for a PNG whose frame is too large");
  // Canvas row 1 is the PNG's last row.
  auto pixelAt = [&](std::size_t row, std::size_t column) {
    return ((std::size_t{height} - 1 - row) * width + column) * 4;
  };
  if (colorType == kPngPalette) {
    // Each pixel takes its entry's colour, and the picture the background rule of RGB pictures: the colour most
    // drawn pixels hold is not drawn, whatever its index; an entry of tRNS below 128 is neither drawn nor counted.
    std::vector<std::int64_t> values(std::size_t{width} * height, -1);
    for (std::size_t row = 0; row < height; ++row)
      for (std::size_t column = 0; column < width; ++column) {
        const std::size_t at = pixelAt(row, column);
        const std::uint8_t index = narrow[at];
        Check(narrow[at + 3] == (index < stripped.Transparency.size() ? stripped.Transparency[index] : 255),
              "simplified reader's alpha is not the entry's");
        if (narrow[at + 3] < 128 || index >= stripped.Palette.size()) continue;
        const Rgb color = stripped.Palette[index];
        values[row * width + column] = std::int64_t{color.Red} << 16 | color.Green << 8 | color.Blue;
      }
    MapTrueColorsPlainly(values, &picture);
    return picture;
  }
  std::vector<std::int64_t> values(std::size_t{width} * height, -1);
  for (std::size_t row = 0; row < height; ++row)
    for (std::size_t column = 0; column < width; ++column) {
      const std::size_t at = pixelAt(row, column);
      std::int64_t red = 0, green = 0, blue = 0;
      if (sixteen) {
        const std::uint16_t alpha = wide[at + 3];
        if (alpha < 0x8000) continue;  // not drawn
        if (alpha != 0xFFFF) return std::nullopt;
        red = wide[at] >> 8, green = wide[at + 1] >> 8, blue = wide[at + 2] >> 8;
      } else {
        if (narrow[at + 3] < 128) continue;
        red = narrow[at], green = narrow[at + 1], blue = narrow[at + 2];
      }
      values[row * width + column] = red << 16 | green << 8 | blue;
    }
  MapTrueColorsPlainly(values, &picture);
  return picture;
}

// A PNG entry: the blank slide, or the frame of the IHDR's sides, and where it can be made exact the picture of
// the second reading.
void CheckPng(const Bytes& png, const Bytes& bytes, const Slide& slide) {
  if (bytes == kBlankSlide) return;
  // Only a PNG whose signature and IHDR decoded is converted.
  Check(png.size() >= 33, "PNG without a header converted");
  const std::uint32_t width = Big32(png, 16), height = Big32(png, 20);
  const std::uint8_t depth = png[24], colorType = png[25];
  Picture frame;
  Check(width >= 1 && height >= 1 && std::uint64_t{width} * height <= 2560 * 2560 && FrameSides(width, height, &frame),
        "PNG over the limits converted");
  if (std::int64_t{frame.PaddedWidth} * frame.PaddedHeight > kFullCheckPixels) return CheckLargeSlide(slide, frame);
  const std::optional<Picture> picture = PictureBySimplifiedReader(png, width, height, depth, colorType);
  if (!picture) {
    // The frame, and a raster with every pixel covered at most once; the colours are not known exactly.
    CheckLargeSlide(slide, frame);
    std::string why;
    const std::optional<Raster> raster = RasteriseSlide(slide, &why, Dots::Centred);
    Check(raster.has_value(), "slide does not rasterise:", why);
    Check(std::all_of(raster->Coverage.begin(), raster->Coverage.end(), [](int c) { return c <= 1; }),
          "pixel covered twice");
    return;
  }
  CheckShows(slide, *picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto mode = static_cast<Mode>(data[0] % static_cast<int>(Mode::Count));
  const Bytes picture(data + 1, data + size);
  const Placement placement = Place(mode, picture);

  MemoryPlatform platform;
  platform.AddFile(kDrawing, placement.Drawing);
  const int status = dwg2sld::RunConverter(platform, {"--all-releases", kDrawing});

  const auto slide = platform.Files.find(kSlide);
  for (const auto& [name, file] : platform.Files) Check(name == kDrawing || name == kSlide, "file left behind:", name);
  // A bitmap header that the entry and the bytes after it cannot hold is the only fatal stop: the drawing is too
  // short. A PNG entry is read whole and lies inside the drawing.
  const bool headerCut = !placement.Png && picture.size() + 16 < 36;
  Check(status == (headerCut ? 100 : 0), "unexpected status", std::to_string(status));
  if (status != 0) {
    Check(slide == platform.Files.end(), "slide left by a failed run");
    return 0;
  }
  Check(slide != platform.Files.end(), "no slide after a normal end");
  Check(platform.OpenHandles() == 0, "handle left open");
  Check(slide->second.Time.Minute == placement.Minute, "wrong release minute",
        std::to_string(slide->second.Time.Minute));
  std::string why;
  const std::optional<Slide> parsed = ParseSlide(slide->second.Bytes, &why);
  Check(parsed.has_value(), "slide does not parse:", why);
  if (placement.Png) {
    CheckPng(picture, slide->second.Bytes, *parsed);
  } else {
    CheckBitmap(picture, slide->second.Bytes, *parsed);
  }
  return 0;
}
