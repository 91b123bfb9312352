// Whole conversions in memory, and the check that a slide shows exactly the preview its drawing carries.
#include "tests/support/slide_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "vectorise/reference_sweep.h"

namespace dwg2sld::fixtures {
namespace {

std::uint16_t Le16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::int32_t Le32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(value);
}

std::nullopt_t Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return std::nullopt;
}

// Numbers 1 to 9, the 24 hue blocks of ten, then the six greys, five to a line, each line marked with its first
// number (0 is never looked up).
// clang-format off
constexpr std::array<Rgb, 256> kReferenceColors = {{
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},  // 0
    {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},  // 5
    {255, 0, 0}, {255, 128, 128}, {166, 0, 0}, {166, 83, 83}, {128, 0, 0},  // 10
    {128, 64, 64}, {77, 0, 0}, {77, 38, 38}, {38, 0, 0}, {38, 19, 19},  // 15
    {255, 64, 0}, {255, 159, 128}, {166, 41, 0}, {166, 104, 83}, {128, 32, 0},  // 20
    {128, 80, 64}, {77, 19, 0}, {77, 48, 38}, {38, 10, 0}, {38, 24, 19},  // 25
    {255, 128, 0}, {255, 191, 128}, {166, 83, 0}, {166, 124, 83}, {128, 64, 0},  // 30
    {128, 96, 64}, {77, 38, 0}, {77, 57, 38}, {38, 19, 0}, {38, 29, 19},  // 35
    {255, 191, 0}, {255, 223, 128}, {166, 124, 0}, {166, 145, 83}, {128, 96, 0},  // 40
    {128, 112, 64}, {77, 57, 0}, {77, 67, 38}, {38, 29, 0}, {38, 33, 19},  // 45
    {255, 255, 0}, {255, 255, 128}, {166, 166, 0}, {166, 166, 83}, {128, 128, 0},  // 50
    {128, 128, 64}, {77, 77, 0}, {77, 77, 38}, {38, 38, 0}, {38, 38, 19},  // 55
    {191, 255, 0}, {223, 255, 128}, {124, 166, 0}, {145, 166, 83}, {96, 128, 0},  // 60
    {112, 128, 64}, {57, 77, 0}, {67, 77, 38}, {29, 38, 0}, {33, 38, 19},  // 65
    {128, 255, 0}, {191, 255, 128}, {83, 166, 0}, {124, 166, 83}, {64, 128, 0},  // 70
    {96, 128, 64}, {38, 77, 0}, {57, 77, 38}, {19, 38, 0}, {29, 38, 19},  // 75
    {64, 255, 0}, {159, 255, 128}, {41, 166, 0}, {104, 166, 83}, {32, 128, 0},  // 80
    {80, 128, 64}, {19, 77, 0}, {48, 77, 38}, {10, 38, 0}, {24, 38, 19},  // 85
    {0, 255, 0}, {128, 255, 128}, {0, 166, 0}, {83, 166, 83}, {0, 128, 0},  // 90
    {64, 128, 64}, {0, 77, 0}, {38, 77, 38}, {0, 38, 0}, {19, 38, 19},  // 95
    {0, 255, 64}, {128, 255, 159}, {0, 166, 41}, {83, 166, 104}, {0, 128, 32},  // 100
    {64, 128, 80}, {0, 77, 19}, {38, 77, 48}, {0, 38, 10}, {19, 38, 24},  // 105
    {0, 255, 128}, {128, 255, 191}, {0, 166, 83}, {83, 166, 124}, {0, 128, 64},  // 110
    {64, 128, 96}, {0, 77, 38}, {38, 77, 57}, {0, 38, 19}, {19, 38, 29},  // 115
    {0, 255, 191}, {128, 255, 223}, {0, 166, 124}, {83, 166, 145}, {0, 128, 96},  // 120
    {64, 128, 112}, {0, 77, 57}, {38, 77, 67}, {0, 38, 29}, {19, 38, 33},  // 125
    {0, 255, 255}, {128, 255, 255}, {0, 166, 166}, {83, 166, 166}, {0, 128, 128},  // 130
    {64, 128, 128}, {0, 77, 77}, {38, 77, 77}, {0, 38, 38}, {19, 38, 38},  // 135
    {0, 191, 255}, {128, 223, 255}, {0, 124, 166}, {83, 145, 166}, {0, 96, 128},  // 140
    {64, 112, 128}, {0, 57, 77}, {38, 67, 77}, {0, 29, 38}, {19, 33, 38},  // 145
    {0, 128, 255}, {128, 191, 255}, {0, 83, 166}, {83, 124, 166}, {0, 64, 128},  // 150
    {64, 96, 128}, {0, 38, 77}, {38, 57, 77}, {0, 19, 38}, {19, 29, 38},  // 155
    {0, 64, 255}, {128, 159, 255}, {0, 41, 166}, {83, 104, 166}, {0, 32, 128},  // 160
    {64, 80, 128}, {0, 19, 77}, {38, 48, 77}, {0, 10, 38}, {19, 24, 38},  // 165
    {0, 0, 255}, {128, 128, 255}, {0, 0, 166}, {83, 83, 166}, {0, 0, 128},  // 170
    {64, 64, 128}, {0, 0, 77}, {38, 38, 77}, {0, 0, 38}, {19, 19, 38},  // 175
    {64, 0, 255}, {159, 128, 255}, {41, 0, 166}, {104, 83, 166}, {32, 0, 128},  // 180
    {80, 64, 128}, {19, 0, 77}, {48, 38, 77}, {10, 0, 38}, {24, 19, 38},  // 185
    {128, 0, 255}, {191, 128, 255}, {83, 0, 166}, {124, 83, 166}, {64, 0, 128},  // 190
    {96, 64, 128}, {38, 0, 77}, {57, 38, 77}, {19, 0, 38}, {29, 19, 38},  // 195
    {191, 0, 255}, {223, 128, 255}, {124, 0, 166}, {145, 83, 166}, {96, 0, 128},  // 200
    {112, 64, 128}, {57, 0, 77}, {67, 38, 77}, {29, 0, 38}, {33, 19, 38},  // 205
    {255, 0, 255}, {255, 128, 255}, {166, 0, 166}, {166, 83, 166}, {128, 0, 128},  // 210
    {128, 64, 128}, {77, 0, 77}, {77, 38, 77}, {38, 0, 38}, {38, 19, 38},  // 215
    {255, 0, 191}, {255, 128, 223}, {166, 0, 124}, {166, 83, 145}, {128, 0, 96},  // 220
    {128, 64, 112}, {77, 0, 57}, {77, 38, 67}, {38, 0, 29}, {38, 19, 33},  // 225
    {255, 0, 128}, {255, 128, 191}, {166, 0, 83}, {166, 83, 124}, {128, 0, 64},  // 230
    {128, 64, 96}, {77, 0, 38}, {77, 38, 57}, {38, 0, 19}, {38, 19, 29},  // 235
    {255, 0, 64}, {255, 128, 159}, {166, 0, 41}, {166, 83, 104}, {128, 0, 32},  // 240
    {128, 64, 80}, {77, 0, 19}, {77, 38, 48}, {38, 0, 10}, {38, 19, 24},  // 245
    {84, 84, 84}, {118, 118, 118}, {152, 152, 152}, {187, 187, 187}, {221, 221, 221}, {255, 255, 255},  // 250
}};
// clang-format on

}  // namespace

const Bytes kBlankSlide = {0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20, 0x53, 0x6C, 0x69,
                           0x64, 0x65, 0x0D, 0x0A, 0x1A, 0x00, 0x56, 0x02, 0xFF, 0x00, 0xBC,
                           0x00, 0x0D, 0xAE, 0xCE, 0x00, 0x02, 0x00, 0x34, 0x12, 0x00, 0xFC};

Conversion ConvertInMemory(const Bytes& drawing, const std::optional<Bytes>& olderSlide,
                           const std::vector<std::string>& options) {
  MemoryPlatform platform;
  platform.AddFile(kDrawingName, drawing);
  if (olderSlide) platform.AddFile(kSlideName, *olderSlide);
  Conversion conversion;
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {kDrawingName, kSlideName});
  conversion.Status = RunConverter(platform, arguments);
  conversion.Console = platform.Console;
  const auto slide = platform.Files.find(kSlideName);
  if (slide != platform.Files.end()) {
    conversion.Slide = slide->second.Bytes;
    conversion.Minute = slide->second.Time.Minute;
  }
  return conversion;
}

const std::array<Rgb, 256>& ReferenceColors() { return kReferenceColors; }

std::uint8_t NearestColorNumber(Rgb color) {
  if (color.Red == 0 && color.Green == 0 && color.Blue == 0) return 7;  // black is drawn white
  int best = 0;
  long bestDistance = 0;
  for (int number = 1; number <= 255; ++number) {
    const Rgb& rgb = kReferenceColors[static_cast<std::size_t>(number)];
    const long distance = (color.Red - rgb.Red) * (color.Red - rgb.Red) +
                          (color.Green - rgb.Green) * (color.Green - rgb.Green) +
                          (color.Blue - rgb.Blue) * (color.Blue - rgb.Blue);
    if (best == 0 || distance < bestDistance) {  // the lowest number wins a tie
      best = number;
      bestDistance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

bool FramePicture(std::int64_t width, std::int64_t height, Picture* picture) {
  if (!FrameSides(width, height, picture)) return false;
  picture->Canvas.assign(static_cast<std::size_t>(width * height), 0);
  return true;
}

bool FrameSides(std::int64_t width, std::int64_t height, Picture* picture) {
  std::int64_t paddedWidth = width;
  std::int64_t paddedHeight = width * 3 / 4;
  if (paddedHeight < height) {
    paddedHeight = height;
    paddedWidth = height * 4 / 3;
  }
  if (paddedWidth > 6553 || paddedHeight > 13107) return false;
  picture->Width = static_cast<int>(width);
  picture->Height = static_cast<int>(height);
  picture->PaddedWidth = static_cast<int>(paddedWidth);
  picture->PaddedHeight = static_cast<int>(paddedHeight);
  picture->OffsetX = static_cast<int>((paddedWidth - width) / 2);
  picture->OffsetY = static_cast<int>((paddedHeight - height) / 2);
  return true;
}

void MapTrueColorsPlainly(const std::vector<std::int64_t>& values, Picture* picture) {
  // The background: the value most pixels hold, the lowest of equally common ones; -1 marks a missing pixel.
  std::map<std::int64_t, std::size_t> counts;
  for (const std::int64_t value : values)
    if (value >= 0) ++counts[value];
  std::int64_t background = -1;
  std::size_t most = 0;
  for (const auto& [value, count] : counts) {
    if (count > most) {
      most = count;
      background = value;
    }
  }
  // Each value's colour number, searched for once: a picture holds many pixels of few values.
  std::map<std::int64_t, std::uint8_t> numbers;
  for (const auto& [value, count] : counts)
    numbers[value] = NearestColorNumber(Rgb{static_cast<std::uint8_t>(value >> 16),
                                            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t value = values[i];
    if (value < 0 || value == background) continue;
    picture->Canvas[i] = numbers.at(value);
  }
}

namespace {

// Walks run-length data plainly, command by command, handing put(row, column, index) every pixel it sets; rows and
// columns from 0, a command cut short by the data's end ending the walk.
template <typename Put>
void WalkRle8(const std::uint8_t* data, std::int64_t length, Put&& put) {
  std::int64_t p = 0, row = 0, column = 0;
  while (p + 2 <= length) {
    const std::uint8_t first = data[p], second = data[p + 1];
    p += 2;
    if (first > 0) {
      for (int i = 0; i < first; ++i) put(row, column + i, second);
      column += first;
    } else if (second == 0) {
      ++row;
      column = 0;
    } else if (second == 1) {
      break;
    } else if (second == 2) {
      if (p + 2 > length) break;
      column += data[p];
      row += data[p + 1];
      p += 2;
    } else {
      int i = 0;
      for (; i < second && p + i < length; ++i) put(row, column++, data[p + i]);
      if (i < second) break;
      p += second + second % 2;
    }
  }
}

}  // namespace

std::optional<Picture> DecodePicture(const Bytes& bitmap, std::string* why, bool allReleases) {
  if (bitmap.size() < 36) return Fail(why, "bitmap header cut short");
  const std::int64_t headerSize = Le32(bitmap, 0);
  const std::int64_t width = Le32(bitmap, 4);
  const std::int64_t height = Le32(bitmap, 8);
  const std::uint16_t bitCount = Le16(bitmap, 14);
  const std::uint32_t compression = static_cast<std::uint32_t>(Le32(bitmap, 16));
  const std::int64_t colorCount = Le32(bitmap, 32);
  const bool truecolor = allReleases && (bitCount == 24 || bitCount == 32) && compression == 0;
  if (bitCount != 8 && !truecolor) return Fail(why, "not a bit count that is converted");
  const std::int64_t maxPixels = allReleases ? 2560 * 2560 : 65535;
  const std::int64_t maxLength = allReleases ? 32 << 20 : 65535;
  if (headerSize <= 12 || width < 1 || height < 1 || width * height > maxPixels || colorCount < 0 || colorCount > 256)
    return Fail(why, "declined header");
  // With the option an 8-bit bitmap that declares no colours has all 256 palette entries.
  const std::int64_t entries = allReleases && bitCount == 8 && colorCount == 0 ? 256 : colorCount;
  const std::int64_t pixelsAt = headerSize + 4 * entries;
  const std::int64_t length = static_cast<std::int64_t>(bitmap.size()) - pixelsAt;
  if (length < 0 || length > maxLength) return Fail(why, "declined pixel data length");

  Picture picture;
  if (!FramePicture(width, height, &picture)) return Fail(why, "declined frame");
  const std::uint8_t* data = bitmap.data() + pixelsAt;
  if (truecolor) {
    // Blue, green, red (and one byte more for 32 bits) a pixel, rows padded to 4 bytes; a pixel cut by the end
    // of the data is missing.
    const std::int64_t pixelBytes = bitCount / 8;
    const std::int64_t rowBytes = (width * pixelBytes + 3) / 4 * 4;
    std::vector<std::int64_t> values(static_cast<std::size_t>(width * height), -1);
    for (std::int64_t row = 0; row < height; ++row)
      for (std::int64_t column = 0; column < width; ++column) {
        const std::int64_t at = row * rowBytes + column * pixelBytes;
        if (at + pixelBytes <= length)
          values[static_cast<std::size_t>(row * width + column)] = data[at + 2] << 16 | data[at + 1] << 8 | data[at];
      }
    MapTrueColorsPlainly(values, &picture);
    return picture;
  }

  // With --all-releases the pixels are palette indices first, each starting as 0 and the last write standing;
  // their colours then take the background rule of truecolor pictures (an index without a palette entry is
  // neither drawn nor counted).
  if (allReleases) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height), 0);
    const std::int64_t rowBytes = (width + 3) / 4 * 4;
    auto put = [&](std::int64_t row, std::int64_t column, std::uint8_t index) {
      const std::int64_t at = row * width + column;
      if (column >= 0 && at >= 0 && at < width * height) indices[static_cast<std::size_t>(at)] = index;
    };
    if (compression == 0) {
      for (std::int64_t row = 0; row < height; ++row)
        for (std::int64_t column = 0; column < width; ++column)
          if (row * rowBytes + column < length) put(row, column, data[row * rowBytes + column]);
    } else if (compression == 1) {
      WalkRle8(data, length, put);
    }
    std::vector<std::int64_t> values(indices.size(), -1);
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const std::int64_t index = indices[k];
      if (index >= entries) continue;
      const std::size_t at = static_cast<std::size_t>(headerSize + 4 * index);
      values[k] = bitmap[at + 2] << 16 | bitmap[at + 1] << 8 | bitmap[at];
    }
    MapTrueColorsPlainly(values, &picture);
    return picture;
  }

  // Palette entries that the bitmap does not hold, and entry 0, are not drawn.
  std::array<std::uint8_t, 256> numbers{};
  for (std::int64_t i = 1; i < colorCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(headerSize + 4 * i);
    numbers[static_cast<std::size_t>(i)] = NearestColorNumber(Rgb{bitmap[at + 2], bitmap[at + 1], bitmap[at]});
  }
  const std::int64_t size = width * height;
  auto set = [&](std::int64_t row, std::int64_t column, std::uint8_t index) {
    const std::int64_t at = row * width + column;
    if (numbers[index] != 0 && at >= 0 && at < size) picture.Canvas[static_cast<std::size_t>(at)] = numbers[index];
  };

  if (compression == 0) {
    const std::int64_t rowBytes = (width + 3) / 4 * 4;
    for (std::int64_t row = 0; row < height; ++row)
      for (std::int64_t column = 0; column < width; ++column)
        if (row * rowBytes + column < length)
          picture.Canvas[static_cast<std::size_t>(row * width + column)] = numbers[data[row * rowBytes + column]];
  } else if (compression == 1) {
    WalkRle8(data, length, set);
  }
  return picture;
}

namespace {

// The bytes of the last entry of the code that a drawing's preview directory lists, read plainly.
std::optional<Bytes> EntryOfDrawing(const Bytes& drawing, std::uint8_t code) {
  if (drawing.size() < 17) return std::nullopt;
  const std::int64_t seeker = Le32(drawing, 13);
  if (seeker < 0 || seeker + 21 > static_cast<std::int64_t>(drawing.size())) return std::nullopt;
  const std::size_t count = drawing[static_cast<std::size_t>(seeker) + 20];
  std::optional<Bytes> entry;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(seeker) + 21 + 9 * i;
    if (at + 9 > drawing.size()) return std::nullopt;
    if (drawing[at] != code) continue;
    const std::int64_t start = Le32(drawing, at + 1);
    const std::int64_t size = Le32(drawing, at + 5);
    if (start < 0 || size < 0 || start + size > static_cast<std::int64_t>(drawing.size())) return std::nullopt;
    entry = Bytes(drawing.begin() + start, drawing.begin() + start + size);
  }
  return entry;
}

}  // namespace

std::optional<Bytes> PngOfDrawing(const Bytes& drawing) { return EntryOfDrawing(drawing, 6); }

std::optional<Bytes> BitmapOfDrawing(const Bytes& drawing) { return EntryOfDrawing(drawing, 2); }

std::vector<SlideVector> ExpectedVectors(std::vector<std::uint8_t> canvas, int width, int height, int offsetX,
                                         int offsetY, Dots placement) {
  std::vector<SlideVector> runs;
  auto dots = [placement](std::uint16_t position) { return static_cast<std::uint16_t>(DotOf(position, placement)); };
  static_cast<void>(
      ReferenceSweep(CanvasView{canvas.data(), width, height, offsetX, offsetY},
                     [&](std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t color) {
                       runs.push_back({color, dots(x1), dots(y1), dots(x2), dots(y2)});
                       return kOk;
                     }));
  return runs;
}

::testing::AssertionResult SlideShows(const Bytes& bytes, const Picture& picture, Dots placement) {
  std::string why;
  const std::optional<Slide> slide = ParseSlide(bytes, &why);
  if (!slide) return ::testing::AssertionFailure() << "slide does not parse: " << why;
  return SlideShows(*slide, picture, placement);
}

::testing::AssertionResult SlideShows(const Slide& slide, const Picture& picture, Dots placement) {
  std::string why;
  const auto highX = static_cast<std::uint16_t>(5 * picture.PaddedWidth - 1);
  const auto highY = static_cast<std::uint16_t>(5 * picture.PaddedHeight - 1);
  if (slide.HighX != highX || slide.HighY != highY)
    return ::testing::AssertionFailure() << "extents " << slide.HighX << "x" << slide.HighY << ", expected " << highX
                                         << "x" << highY;
  // The ratio of the extents times ten million, truncated; one less is allowed where the quotient is whole.
  const std::int64_t ratio = std::int64_t{picture.PaddedWidth} * 10000000 / picture.PaddedHeight;
  const bool whole = std::int64_t{picture.PaddedWidth} * 10000000 % picture.PaddedHeight == 0;
  if (slide.AspectRatio != ratio && !(whole && slide.AspectRatio == ratio - 1))
    return ::testing::AssertionFailure() << "aspect ratio " << slide.AspectRatio << ", expected " << ratio;

  const std::optional<Raster> raster = RasteriseSlide(slide, &why, placement);
  if (!raster) return ::testing::AssertionFailure() << "slide does not rasterise: " << why;
  if (raster->Width != picture.PaddedWidth || raster->Height != picture.PaddedHeight)
    return ::testing::AssertionFailure() << "raster " << raster->Width << "x" << raster->Height;
  long wrong = 0;
  std::ostringstream first;
  for (int y = 1; y <= raster->Height; ++y) {
    for (int x = 1; x <= raster->Width; ++x) {
      const int row = y - picture.OffsetY;
      const int column = x - picture.OffsetX;
      std::uint8_t expected = 0;
      if (row >= 1 && row <= picture.Height && column >= 1 && column <= picture.Width)
        expected = picture.Canvas[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(picture.Width) +
                                  static_cast<std::size_t>(column - 1)];
      const std::size_t at =
          static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(raster->Width) + static_cast<std::size_t>(x - 1);
      const int coverage = raster->Coverage[at];
      if (raster->Colors[at] == expected && coverage == (expected != 0 ? 1 : 0)) continue;
      if (wrong++ == 0)
        first << "pixel (" << x << ", " << y << ") has colour " << int{raster->Colors[at]} << " covered " << coverage
              << " times, expected colour " << int{expected};
    }
  }
  if (wrong != 0) return ::testing::AssertionFailure() << wrong << " pixels wrong; first: " << first.str();

  const std::vector<SlideVector> expected =
      ExpectedVectors(picture.Canvas, picture.Width, picture.Height, picture.OffsetX, picture.OffsetY, placement);
  const std::size_t common = std::min(expected.size(), slide.Vectors.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (slide.Vectors[i] == expected[i]) continue;
    return ::testing::AssertionFailure() << "vector " << i << " is " << ::testing::PrintToString(slide.Vectors[i])
                                         << ", expected " << ::testing::PrintToString(expected[i]);
  }
  if (expected.size() != slide.Vectors.size())
    return ::testing::AssertionFailure() << slide.Vectors.size() << " vectors, expected " << expected.size();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SlideShowsBitmap(const Bytes& slide, const Bytes& bitmap, bool allReleases) {
  std::string why;
  const std::optional<Picture> picture = DecodePicture(bitmap, &why, allReleases);
  if (!picture) return ::testing::AssertionFailure() << "the bitmap gives no picture: " << why;
  return SlideShows(slide, *picture, allReleases ? Dots::Centred : Dots::Classic);
}

bool operator==(const SlideVector& a, const SlideVector& b) {
  return a.Color == b.Color && a.FromX == b.FromX && a.FromY == b.FromY && a.ToX == b.ToX && a.ToY == b.ToY;
}

void PrintTo(const SlideVector& vector, std::ostream* out) {
  *out << "colour " << int{vector.Color} << " (" << vector.FromX << ", " << vector.FromY << ")-(" << vector.ToX << ", "
       << vector.ToY << ")";
}

}  // namespace dwg2sld::fixtures
