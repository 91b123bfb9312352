// Builds drawing bytes with a bitmap preview.
#include "tests/support/drawing_builder.h"

#include <algorithm>
#include <cstring>

namespace dwg2sld::fixtures {
namespace {

void Put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Set32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes UncompressedPixels(const std::vector<Bytes>& rows) {
  Bytes out;
  for (const Bytes& row : rows) {
    out.insert(out.end(), row.begin(), row.end());
    out.resize(out.size() + (4 - row.size() % 4) % 4, 0);
  }
  return out;
}

Bytes TruecolorPixels(const std::vector<std::vector<Rgb>>& rows, std::uint16_t bitCount, std::uint8_t unused,
                      std::uint8_t pad) {
  Bytes out;
  for (const std::vector<Rgb>& row : rows) {
    const std::size_t rowStart = out.size();
    for (const Rgb& color : row) {
      out.push_back(color.Blue);
      out.push_back(color.Green);
      out.push_back(color.Red);
      if (bitCount == 32) out.push_back(unused);
    }
    out.resize(out.size() + (4 - (out.size() - rowStart) % 4) % 4, pad);
  }
  return out;
}

Bytes Rle8Pixels(const std::vector<Bytes>& rows) {
  Bytes out;
  for (const Bytes& row : rows) {
    std::size_t i = 0;
    while (i < row.size()) {
      std::size_t j = i + 1;
      while (j < row.size() && j - i < 255 && row[j] == row[i]) ++j;
      if (j - i >= 3 || row.size() - i < 3) {
        // An encoded run (also for the last one or two pixels of a row, which cannot form an absolute run).
        out.push_back(static_cast<std::uint8_t>(j - i));
        out.push_back(row[i]);
        i = j;
        continue;
      }
      // An absolute run up to the next stretch of three equal pixels.
      std::size_t k = i;
      while (k < row.size() && k - i < 255 && !(k + 2 < row.size() && row[k] == row[k + 1] && row[k] == row[k + 2]))
        ++k;
      if (k - i < 3) k = std::min(row.size(), i + 3);
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(k - i));
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(k));
      if ((k - i) % 2 != 0) out.push_back(0);
      i = k;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

Bytes BuildBitmap(const BitmapSpec& bitmap) {
  Bytes out;
  const std::int32_t colorCount = bitmap.ColorCount.value_or(static_cast<std::int32_t>(bitmap.Palette.size()));
  Put32(out, static_cast<std::uint32_t>(bitmap.HeaderSize));
  Put32(out, static_cast<std::uint32_t>(bitmap.Width));
  Put32(out, static_cast<std::uint32_t>(bitmap.Height));
  Put16(out, 1);  // planes
  Put16(out, bitmap.BitCount);
  Put32(out, bitmap.Compression);
  Put32(out, static_cast<std::uint32_t>(bitmap.Pixels.size()));  // image size
  Put32(out, 0);                                                 // horizontal resolution
  Put32(out, 0);                                                 // vertical resolution
  Put32(out, static_cast<std::uint32_t>(colorCount));
  Put32(out, 0);  // important colours
  if (bitmap.HeaderSize > 40) out.resize(out.size() + static_cast<std::size_t>(bitmap.HeaderSize - 40), 0);
  for (const Rgb& color : bitmap.Palette) {
    out.push_back(color.Blue);
    out.push_back(color.Green);
    out.push_back(color.Red);
    out.push_back(0);
  }
  out.insert(out.end(), bitmap.Pixels.begin(), bitmap.Pixels.end());
  return out;
}

Bytes BuildDrawing(const DrawingSpec& drawing) {
  const std::size_t entriesSize = 9 * drawing.Entries.size();
  const std::size_t bitmapAt = static_cast<std::size_t>(kDirectoryOffset) + 16 + 4 + 1 + entriesSize;
  Bytes out(bitmapAt + drawing.Bitmap.size() + drawing.TrailingBytes, 0);
  std::memcpy(out.data(), drawing.Version.data(), std::min<std::size_t>(drawing.Version.size(), 6));
  Set32(out, 13, static_cast<std::uint32_t>(drawing.ImageSeeker.value_or(kDirectoryOffset)));
  std::size_t at = static_cast<std::size_t>(kDirectoryOffset);
  std::memcpy(out.data() + at, drawing.Sentinel.data(), drawing.Sentinel.size());
  at += drawing.Sentinel.size();
  const auto bitmapStart = static_cast<std::int32_t>(bitmapAt);
  const auto bitmapSize = static_cast<std::int32_t>(drawing.Bitmap.size());
  Set32(out, at,
        static_cast<std::uint32_t>(
            drawing.OverallSize.value_or(static_cast<std::int32_t>(1 + entriesSize) + bitmapSize)));
  at += 4;
  out[at++] = drawing.EntryCount.value_or(static_cast<std::uint8_t>(drawing.Entries.size()));
  for (const DirectoryEntry& entry : drawing.Entries) {
    out[at] = entry.Code;
    Set32(out, at + 1, static_cast<std::uint32_t>(entry.Start == kAuto ? bitmapStart : entry.Start));
    Set32(out, at + 5, static_cast<std::uint32_t>(entry.Size == kAuto ? bitmapSize : entry.Size));
    at += 9;
  }
  if (!drawing.Bitmap.empty()) std::memcpy(out.data() + at, drawing.Bitmap.data(), drawing.Bitmap.size());
  return out;
}

Bytes DrawingWithBitmap(const BitmapSpec& bitmap, const std::string& version) {
  DrawingSpec drawing;
  drawing.Version = version;
  drawing.Bitmap = BuildBitmap(bitmap);
  return BuildDrawing(drawing);
}

Bytes DrawingWithPictures(const std::vector<PreviewEntry>& pictures, const std::string& version) {
  DrawingSpec drawing;
  drawing.Version = version;
  drawing.Entries.clear();
  // The pictures follow the directory in the order of their entries.
  auto start = static_cast<std::int32_t>(kDirectoryOffset + 16 + 4 + 1 + 9 * pictures.size());
  for (const PreviewEntry& picture : pictures) {
    const auto size = static_cast<std::int32_t>(picture.Data.size());
    drawing.Entries.push_back(DirectoryEntry{picture.Code, start, size});
    drawing.Bitmap.insert(drawing.Bitmap.end(), picture.Data.begin(), picture.Data.end());
    start += size;
  }
  return BuildDrawing(drawing);
}

BitmapSpec ExampleHousePicture() {
  // Palette: 0 background (never drawn), then black outline, red roof, yellow window, grey wall, blue sky,
  // green grass, brown door.
  const std::vector<Rgb> palette = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0}, {255, 255, 0},
                                    {192, 192, 192}, {0, 128, 255}, {0, 166, 0}, {128, 64, 0}};
  constexpr int kWidth = 40;
  constexpr int kHeight = 30;
  std::vector<Bytes> rows(kHeight, Bytes(kWidth, 5));  // sky
  auto set = [&](int x, int y, std::uint8_t index) {
    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = index;
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < kWidth; ++x) set(x, y, 6);  // grass, the bottom rows
  for (int y = 4; y < 16; ++y)
    for (int x = 8; x < 32; ++x) set(x, y, (x == 8 || x == 31 || y == 15) ? 1 : 4);  // walls with outline
  for (int y = 4; y < 11; ++y)
    for (int x = 12; x < 16; ++x) set(x, y, 7);  // door
  for (int y = 9; y < 13; ++y)
    for (int x = 20; x < 27; ++x) set(x, y, (x == 23 || y == 11) ? 1 : 3);  // window with its cross
  for (int y = 16; y < 26; ++y) {
    const int inset = y - 16;
    for (int x = 6 + inset; x < 34 - inset; ++x) set(x, y, 2);  // roof
  }
  for (int y = 27; y < 30; ++y) set(36, y, 0);  // a few background pixels, never drawn
  set(3, 25, 3);                                // single pixels: a star
  set(37, 22, 3);
  BitmapSpec bitmap;
  bitmap.Width = kWidth;
  bitmap.Height = kHeight;
  bitmap.Palette = palette;
  bitmap.Pixels = UncompressedPixels(rows);
  bitmap.Rows = rows;
  return bitmap;
}

Bytes ExampleHouse(bool rle) {
  BitmapSpec bitmap = ExampleHousePicture();
  bitmap.Compression = rle ? 1 : 0;
  if (rle) bitmap.Pixels = Rle8Pixels(bitmap.Rows);
  return DrawingWithBitmap(bitmap, "AC1014");
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

}  // namespace dwg2sld::fixtures
