// The small drawings the suites share.
#include "tests/support/sample_drawings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dwg2sld::fixtures {

BitmapSpec SmallBitmap() {
  BitmapSpec bitmap;
  bitmap.Width = 8;
  bitmap.Height = 6;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  std::vector<Bytes> rows(6, Bytes(8, 1));
  rows[2] = {2, 2, 2, 0, 0, 1, 2, 1};
  bitmap.Pixels = UncompressedPixels(rows);
  return bitmap;
}

Bytes SmallDrawing() { return DrawingWithBitmap(SmallBitmap()); }

Bytes FourBitDrawing() {
  BitmapSpec bitmap = SmallBitmap();
  bitmap.BitCount = 4;
  return DrawingWithBitmap(bitmap);
}

Bytes DeclinedDrawing() {
  BitmapSpec bitmap = SmallBitmap();
  bitmap.Width = 0;
  return DrawingWithBitmap(bitmap, "AC1012");
}

Bytes UnknownReleaseDrawing() {
  Bytes drawing = SmallDrawing();
  drawing[0] = 'X';
  return drawing;
}

Bytes NoBitmapDrawing() {
  DrawingSpec drawing;
  drawing.Entries = {DirectoryEntry{1, 64, 8}};
  return BuildDrawing(drawing);
}

Bytes Checkerboard() {
  BitmapSpec bitmap = SmallBitmap();
  bitmap.Width = 24;
  bitmap.Height = 18;
  std::vector<Bytes> rows(18, Bytes(24, 0));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = static_cast<std::uint8_t>((x + y) % 2 + 1);
  bitmap.Compression = 1;
  bitmap.Pixels = Rle8Pixels(rows);
  return DrawingWithBitmap(bitmap, "AC1015");
}

Bytes TruecolorDrawing() {
  BitmapSpec bitmap;
  bitmap.Width = 8;
  bitmap.Height = 6;
  bitmap.BitCount = 24;
  std::vector<std::vector<Rgb>> rows(6, std::vector<Rgb>(8, Rgb{255, 255, 255}));
  for (std::size_t x = 0; x < 8; ++x) rows[0][x] = rows[5][x] = Rgb{255, 0, 0};
  rows[3][4] = Rgb{0, 255, 0};
  bitmap.Pixels = TruecolorPixels(rows, 24);
  return DrawingWithBitmap(bitmap, "AC1018");
}

Bytes LargeDrawing() {
  BitmapSpec bitmap = SmallBitmap();
  bitmap.Width = 320;
  bitmap.Height = 240;
  std::vector<Bytes> rows(240, Bytes(320, 0));
  for (std::size_t y = 0; y < rows.size(); y += 40) rows[y].assign(320, 1);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y][y] = 2;
  bitmap.Pixels = UncompressedPixels(rows);
  return DrawingWithBitmap(bitmap, "AC1024");
}

Bytes TwoBitmapDrawing() {
  BitmapSpec small = SmallBitmap();
  small.Width = 4;
  small.Pixels = UncompressedPixels(std::vector<Bytes>(6, Bytes(4, 2)));
  return DrawingWithPictures({{2, BuildBitmap(SmallBitmap())}, {2, BuildBitmap(small)}}, "AC1021");
}

}  // namespace dwg2sld::fixtures
