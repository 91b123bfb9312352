// Fuzz target: the input as a drawing's bitmap preview, converted, and the slide compared with its own decoding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "preview/color_table.h"
#include "preview/palette.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/slide_reader.h"
#include "vectorise/reference_sweep.h"

namespace {

using dwg2sld::MemoryPlatform;
using Bytes = std::vector<std::uint8_t>;

const std::string kDrawingName = "house.dwg";
const std::string kSlideName = "HOUSE.sld";

void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_preview: %s %s\n", what, detail.c_str());
  __builtin_trap();
}

// The same with the detail made only when the check fails, for checks inside the per-pixel loops.
template <typename MakeDetail>
void Check(bool holds, const char* what, const MakeDetail& detail) {
  if (!holds) Check(false, what, std::string(detail()));
}

std::int64_t Le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
      (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
}

// What the conversion of the bitmap should come to, worked out from the bitmap alone.
struct Expected {
  int Status = 0;
  bool Blank = false;
  std::int64_t FrameWidth = 0, FrameHeight = 0, OffsetX = 0, OffsetY = 0;
  std::int64_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Canvas;  // colour numbers, row 1 first
};

// Colour numbers of the palette entries (0 for those not read), by the converter's palette mapping checked
// against a plain search.
std::vector<std::uint8_t> ColorNumbers(const Bytes& bitmap, std::int64_t paletteStart, std::int64_t colorCount) {
  dwg2sld::BitmapPreview palette;
  palette.ColorCount = palette.PaletteCount = static_cast<std::int32_t>(colorCount);
  for (std::int64_t i = 0; i < colorCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(paletteStart + 4 * i);
    palette.Palette[static_cast<std::size_t>(i)] = {bitmap[at], bitmap[at + 1], bitmap[at + 2], bitmap[at + 3]};
  }
  dwg2sld::MapPalette(palette);
  // The same mapping by a plain search: the nearest colour number, the lowest among equals, black 7, entry 0 none.
  std::vector<std::uint8_t> numbers(256, 0);
  for (std::int64_t i = 1; i < colorCount; ++i) {
    const dwg2sld::PaletteEntry& entry = palette.Palette[static_cast<std::size_t>(i)];
    int best = 0, bestDistance = 1 << 30;
    for (int number = 1; number <= 255; ++number) {
      const dwg2sld::ColorNumberRgb& rgb = dwg2sld::kColorNumberTable[number];
      const int red = entry.Red - rgb.Red, green = entry.Green - rgb.Green, blue = entry.Blue - rgb.Blue;
      const int distance = red * red + green * green + blue * blue;
      if (distance < bestDistance) bestDistance = distance, best = number;
    }
    if (entry.Red == 0 && entry.Green == 0 && entry.Blue == 0) best = 7;
    numbers[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(best);
    Check(entry.ColorNumber == best, "palette mapping differs from the plain search",
          [i] { return std::to_string(i); });
  }
  if (colorCount > 0) Check(palette.Palette[0].ColorNumber == 0, "palette entry 0 is drawn");
  return numbers;
}

// A plain decoder, one pixel at a time, of uncompressed rows and of RLE8 commands.
void Decode(Expected& e, const std::uint8_t* data, std::int64_t length, std::uint32_t compression,
            const std::vector<std::uint8_t>& colors) {
  const std::int64_t pixels = e.Width * e.Height;
  auto set = [&](std::int64_t row, std::int64_t column, std::uint8_t index, bool keepOnZero) {
    const std::uint8_t color = colors[index];
    if (color == 0 && keepOnZero) return;
    const std::int64_t at = row * e.Width + column;
    if (at >= 0 && at < pixels) e.Canvas[static_cast<std::size_t>(at)] = color;
  };
  if (compression == 0) {
    const std::int64_t rowBytes = (e.Width + 3) / 4 * 4;
    for (std::int64_t row = 0; row < e.Height; ++row)
      for (std::int64_t column = 0; column < e.Width; ++column) {
        const std::int64_t at = row * rowBytes + column;
        if (at >= length) return;
        set(row, column, data[at], false);
      }
    return;
  }
  if (compression != 1) return;
  std::int64_t p = 0, row = 0, column = 0;
  while (p < length) {
    if (p + 1 >= length) return;
    const std::uint8_t first = data[p], second = data[p + 1];
    p += 2;
    if (first != 0) {
      for (int i = 0; i < first; ++i) set(row, column + i, second, true);
      column += first;
    } else if (second == 0) {
      ++row;
      column = 0;
    } else if (second == 1) {
      return;
    } else if (second == 2) {
      if (p + 2 > length) return;
      column += data[p];
      row += data[p + 1];
      p += 2;
    } else {
      for (int i = 0; i < second; ++i) {
        if (p + i >= length) return;
        set(row, column++, data[p + i], true);
      }
      p += second + (second & 1);
    }
  }
}

Expected Predict(const Bytes& bitmap) {
  Expected e;
  // The 36 header bytes must lie in the drawing: the bitmap and the 16 bytes after it.
  if (bitmap.size() + 16 < 36) {
    e.Status = 100;
    return e;
  }
  // A short bitmap's header ends in the zero bytes that follow it in the drawing.
  Bytes header(bitmap.begin(), bitmap.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bitmap.size(), 36)));
  header.resize(36, 0);
  const std::int64_t headerSize = Le32(header, 0);
  e.Width = Le32(header, 4);
  e.Height = Le32(header, 8);
  const unsigned bitCount = header[14] | (header[15] << 8);
  const auto compression = static_cast<std::uint32_t>(Le32(header, 16));
  const std::int64_t colorCount = Le32(header, 32);
  if (bitCount != 8) {
    e.Status = 2;  // no slide is written, and the stamp finds none
    return e;
  }
  const std::int64_t length = static_cast<std::int64_t>(bitmap.size()) - headerSize - 4 * colorCount;
  bool fits = headerSize > 12 && e.Width >= 1 && e.Height >= 1 && e.Width * e.Height <= 65535 && colorCount >= 0 &&
              colorCount <= 256 && length >= 0 && length <= 65535;
  if (fits) {
    e.FrameWidth = e.Width;
    e.FrameHeight = e.Width * 3 / 4;
    if (e.FrameHeight < e.Height) {
      e.FrameHeight = e.Height;
      e.FrameWidth = e.Height * 4 / 3;
    }
    fits = e.FrameWidth <= 6553 && e.FrameHeight <= 13107;
  }
  if (!fits) {
    e.Blank = true;
    return e;
  }
  e.OffsetX = (e.FrameWidth - e.Width) / 2;
  e.OffsetY = (e.FrameHeight - e.Height) / 2;
  e.Canvas.assign(static_cast<std::size_t>(e.Width * e.Height), 0);
  const std::vector<std::uint8_t> colors = ColorNumbers(bitmap, headerSize, colorCount);
  Decode(e, bitmap.data() + headerSize + 4 * colorCount, length, compression, colors);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dwg2sld::fixtures::DrawingSpec layout;
  layout.Bitmap.assign(data, data + size);
  const Bytes drawing = dwg2sld::fixtures::BuildDrawing(layout);
  MemoryPlatform platform;
  platform.AddFile(kDrawingName, drawing);
  const int status = dwg2sld::RunConverter(platform, {kDrawingName});

  const Expected expected = Predict(layout.Bitmap);
  Check(status == expected.Status, "unexpected status", std::to_string(status));
  const auto slide = platform.Files.find(kSlideName);
  if (status != 0) {
    Check(slide == platform.Files.end(), "slide left by a failed run");
    return 0;
  }
  Check(platform.Files.size() == 2 && slide != platform.Files.end(), "not exactly drawing and slide");
  std::string why;
  const auto parsed = dwg2sld::fixtures::ParseSlide(slide->second.Bytes, &why);
  Check(parsed.has_value(), "slide does not parse:", why);
  if (expected.Blank) {
    Check(parsed->HighX == 255 && parsed->HighY == 188 && parsed->Vectors.empty(), "declined preview not blank");
    return 0;
  }
  Check(parsed->HighX == 5 * expected.FrameWidth - 1 && parsed->HighY == 5 * expected.FrameHeight - 1, "wrong frame");
  // The vectors drawn onto the picture's own pixels: a frame can be far larger than the picture it centres.
  const std::int64_t frameWidth = expected.FrameWidth, frameHeight = expected.FrameHeight;
  std::vector<std::uint8_t> covered(expected.Canvas.size(), 0);
  for (const dwg2sld::fixtures::SlideVector& v : parsed->Vectors) {
    const auto detail = [&v] {
      return std::to_string(v.FromX) + "," + std::to_string(v.FromY) + " " + std::to_string(v.ToX) + "," +
             std::to_string(v.ToY);
    };
    Check(v.FromX % 5 == 0 && v.FromY % 5 == 0 && v.ToX % 5 == 0 && v.ToY % 5 == 0, "end point off the pixels", detail);
    Check((v.FromX == v.ToX || v.FromY == v.ToY) && v.FromX <= v.ToX && v.FromY <= v.ToY, "vector not a run", detail);
    Check(v.FromX >= 5 && v.FromY >= 5 && v.ToX / 5 <= frameWidth && v.ToY / 5 <= frameHeight,
          "end point outside the frame", detail);
    for (std::int64_t y = v.FromY / 5; y <= v.ToY / 5; ++y) {
      for (std::int64_t x = v.FromX / 5; x <= v.ToX / 5; ++x) {
        const std::int64_t column = x - 1 - expected.OffsetX;
        const std::int64_t row = y - 1 - expected.OffsetY;
        Check(column >= 0 && column < expected.Width && row >= 0 && row < expected.Height, "vector outside the picture",
              detail);
        const auto at = static_cast<std::size_t>(row * expected.Width + column);
        Check(expected.Canvas[at] != 0, "vector over a pixel that is not drawn", detail);
        Check(expected.Canvas[at] == v.Color, "vector in the wrong colour", detail);
        Check(covered[at] == 0, "pixel covered twice", detail);
        covered[at] = 1;
      }
    }
  }
  for (std::size_t at = 0; at < covered.size(); ++at)
    Check(covered[at] != 0 || expected.Canvas[at] == 0, "pixel not covered", std::to_string(at));

  // The vectors, in order, are those of the plain nine-pass sweep over the same canvas.
  std::vector<std::uint8_t> canvas = expected.Canvas;
  std::vector<dwg2sld::fixtures::SlideVector> runs;
  const auto dots = [](std::uint16_t position) { return static_cast<std::uint16_t>(5 * position); };
  static_cast<void>(dwg2sld::ReferenceSweep(
      dwg2sld::CanvasView{canvas.data(), static_cast<std::int32_t>(expected.Width),
                          static_cast<std::int32_t>(expected.Height), static_cast<std::int32_t>(expected.OffsetX),
                          static_cast<std::int32_t>(expected.OffsetY)},
      [&](std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t color) {
        runs.push_back({color, dots(x1), dots(y1), dots(x2), dots(y2)});
        return dwg2sld::kOk;
      }));
  Check(runs.size() == parsed->Vectors.size(), "vector count differs from the plain sweep",
        std::to_string(parsed->Vectors.size()) + " against " + std::to_string(runs.size()));
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const dwg2sld::fixtures::SlideVector& v = parsed->Vectors[k];
    const dwg2sld::fixtures::SlideVector& r = runs[k];
    Check(v.Color == r.Color && v.FromX == r.FromX && v.FromY == r.FromY && v.ToX == r.ToX && v.ToY == r.ToY,
          "vector differs from the plain sweep at", [k] { return std::to_string(k); });
  }
  return 0;
}
