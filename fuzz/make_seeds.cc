// Writes the fuzz seed corpora: whole drawings into <folder>/drawing, bitmap previews into <folder>/preview, the
// later releases' pictures (a mode byte, then a PNG or a bitmap) into <folder>/picture, libraries and slide files
// for the library runs (a mode byte, then the bytes) into <folder>/library, and small DXF drawings of every entity
// kind into <folder>/entities.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/drawing_builder.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/png_builder.h"

namespace {

using namespace dwg2sld::fixtures;

bool Save(const std::filesystem::path& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr && std::fclose(file) != 0) return false;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

const std::vector<Rgb> kPalette = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0}, {255, 255, 0},
                                   {192, 192, 192}, {0, 128, 255}, {0, 166, 0}, {128, 64, 0}};

// Rows of a small picture with long runs, single pixels and background.
std::vector<Bytes> Picture(int width, int height) {
  std::vector<Bytes> rows(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width), 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x / 3 + y) % 3 == 0 ? 0 : (x * 7 + y * 3) % 8);
  return rows;
}

BitmapSpec Bitmap(int width, int height, bool rle) {
  BitmapSpec bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Palette = kPalette;
  bitmap.Compression = rle ? 1 : 0;
  const std::vector<Bytes> rows = Picture(width, height);
  bitmap.Pixels = rle ? Rle8Pixels(rows) : UncompressedPixels(rows);
  return bitmap;
}

BitmapSpec Rle(int width, int height, Bytes commands) {
  BitmapSpec bitmap = Bitmap(width, height, true);
  bitmap.Pixels = std::move(commands);
  return bitmap;
}

// Previews: every encoding, every run-length command, boundary sizes and the header's odd values.
std::vector<std::pair<std::string, BitmapSpec>> Previews() {
  std::vector<std::pair<std::string, BitmapSpec>> out;
  out.emplace_back("uncompressed_40x30", Bitmap(40, 30, false));
  out.emplace_back("rle_40x30", Bitmap(40, 30, true));
  out.emplace_back("uncompressed_1x1", Bitmap(1, 1, false));
  out.emplace_back("uncompressed_5x3_padded", Bitmap(5, 3, false));
  out.emplace_back("uncompressed_4x3", Bitmap(4, 3, false));
  out.emplace_back("uncompressed_100x100", Bitmap(100, 100, false));
  out.emplace_back("uncompressed_180x100", Bitmap(180, 100, false));
  out.emplace_back("uncompressed_255x1", Bitmap(255, 1, false));
  out.emplace_back("uncompressed_1x255", Bitmap(1, 255, false));
  out.emplace_back("rle_255x257_largest", Bitmap(255, 257, true));
  out.emplace_back("rle_6553x1_widest", Bitmap(6553, 1, true));
  out.emplace_back("rle_6554x1_too_wide", Bitmap(6554, 1, true));
  out.emplace_back("rle_1x4915_tallest", Bitmap(1, 4915, true));
  out.emplace_back("rle_1x4916_too_tall", Bitmap(1, 4916, true));
  out.emplace_back("rle_256x256_too_many", Bitmap(256, 256, true));
  out.emplace_back("rle_300x1_long_runs", Bitmap(300, 1, true));
  {
    BitmapSpec b = Bitmap(8, 6, false);
    b.Pixels.resize(b.Pixels.size() / 2);
    out.emplace_back("uncompressed_short_data", b);
  }
  out.emplace_back("rle_encoded_runs", Rle(16, 4, {4, 1, 3, 2, 0, 0, 16, 3, 0, 1}));
  out.emplace_back("rle_encoded_zero_colour", Rle(16, 4, {8, 2, 0, 0, 3, 0, 0, 1}));
  out.emplace_back("rle_delta", Rle(16, 8, {2, 1, 0, 2, 5, 1, 3, 4, 0, 2, 0, 3, 1, 5, 0, 1}));
  out.emplace_back("rle_absolute_odd", Rle(16, 4, {0, 3, 1, 2, 3, 0, 0, 5, 4, 5, 6, 7, 1, 0, 0, 1}));
  out.emplace_back("rle_absolute_even", Rle(16, 4, {0, 4, 1, 2, 3, 4, 0, 0, 0, 6, 5, 6, 7, 1, 2, 3, 0, 1}));
  out.emplace_back("rle_absolute_cut_short", Rle(16, 4, {2, 1, 0, 9, 1, 2, 3}));
  out.emplace_back("rle_delta_cut_short", Rle(16, 4, {2, 1, 0, 2, 4}));
  out.emplace_back("rle_count_alone", Rle(16, 4, {2, 1, 5}));
  out.emplace_back("rle_no_end_of_bitmap", Rle(16, 4, {16, 1, 0, 0, 16, 2}));
  out.emplace_back("rle_past_the_canvas", Rle(8, 2, {255, 3, 0, 0, 0, 0, 0, 0, 0, 2, 255, 255, 9, 1, 0, 1}));
  out.emplace_back("rle_bytes_after_end", Rle(8, 2, {8, 1, 0, 1, 8, 2, 8, 3}));
  out.emplace_back("rle_wrap_into_next_row", Rle(4, 4, {10, 2, 0, 0, 3, 0, 0, 2, 0, 0, 6, 5, 0, 1}));
  {
    BitmapSpec b = Bitmap(16, 12, false);
    b.Compression = 2;
    out.emplace_back("compression_rle4", b);
  }
  for (const std::uint16_t bits : {std::uint16_t{1}, std::uint16_t{4}, std::uint16_t{24}}) {
    BitmapSpec b = Bitmap(16, 12, false);
    b.BitCount = bits;
    out.emplace_back("bit_count_" + std::to_string(bits), b);
  }
  {
    BitmapSpec b = Bitmap(16, 12, false);
    b.HeaderSize = 12;
    out.emplace_back("core_header_12", b);
    b.HeaderSize = 108;
    out.emplace_back("header_108", b);
  }
  {
    BitmapSpec b = Bitmap(16, 12, false);
    b.Palette.clear();
    out.emplace_back("colour_count_0", b);
    b.Palette.assign(256, Rgb{0, 0, 0});
    for (int i = 0; i < 256; ++i)
      b.Palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>(i * 7)};
    out.emplace_back("colour_count_256", b);
    b.ColorCount = 257;
    out.emplace_back("colour_count_257", b);
    b.ColorCount = -1;
    out.emplace_back("colour_count_negative", b);
  }
  {
    BitmapSpec b = Bitmap(16, 12, false);
    b.Width = 0;
    out.emplace_back("width_0", b);
    b.Width = -16;
    out.emplace_back("width_negative", b);
    b.Width = 16;
    b.Height = -12;
    out.emplace_back("height_negative", b);
  }
  return out;
}

// Truecolor rows (row 1 first): mostly one background colour, with runs and single pixels in a few others.
std::vector<std::vector<Rgb>> TruecolorRows(int width, int height) {
  const std::vector<Rgb> colors = {{250, 250, 250}, {0, 0, 0}, {200, 30, 30}, {30, 200, 30}, {12, 34, 56}};
  std::vector<std::vector<Rgb>> rows(static_cast<std::size_t>(height),
                                     std::vector<Rgb>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          colors[(x / 3 + y) % 3 == 0 ? 0 : static_cast<std::size_t>((x * 7 + y * 3) % 5)];
  return rows;
}

BitmapSpec Truecolor(int width, int height, std::uint16_t bitCount) {
  BitmapSpec bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.BitCount = bitCount;
  bitmap.Pixels = TruecolorPixels(TruecolorRows(width, height), bitCount, 0x5A, 0xA5);
  return bitmap;
}

// Samples of a PNG of the colour type and depth: a background, runs and single pixels; with alpha, some pixels
// less than half opaque, some just at half (at 16 bits with fullAlpha unset only), and with fullAlpha unset some
// neither clear nor opaque.
std::vector<std::vector<std::uint16_t>> PngRows(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                                std::uint8_t colorType, int paletteSize, bool fullAlpha = true) {
  const int channels = PngChannels(colorType);
  const bool alpha = colorType == kPngGrayAlpha || colorType == kPngRgba;
  const std::uint32_t top = (1u << depth) - 1;
  std::vector<std::vector<std::uint16_t>> rows(height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool background = (x / 3 + y) % 3 == 0;
      for (int k = 0; k < channels; ++k) {
        std::uint32_t value = 0;
        if (alpha && k == channels - 1) {
          // Clear, just below half, just at half (exact for the second reading only at 8 bits), opaque.
          const std::uint32_t step = (x + y) % 5;
          value = step == 0 ? top / 4 : step == 1 ? top / 2 : top;
          if (step == 2 && (depth == 8 || !fullAlpha)) value = top / 2 + 1;
          if (step == 3 && !fullAlpha) value = top / 2 + top / 4;
        } else if (colorType == kPngPalette) {
          value = background ? 0 : (x * 7 + y * 3) % static_cast<std::uint32_t>(paletteSize);
        } else {
          value = background ? top : (x * 7 + y * 3 + static_cast<std::uint32_t>(k) * 5) * 2654435761u % (top + 1);
        }
        rows[y].push_back(static_cast<std::uint16_t>(value));
      }
    }
  return rows;
}

PngSpec Png(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType) {
  PngSpec recipe;
  recipe.Width = width;
  recipe.Height = height;
  recipe.BitDepth = depth;
  recipe.ColorType = colorType;
  if (colorType == kPngPalette) {
    const int entries = std::min(1 << depth, static_cast<int>(kPalette.size()));
    recipe.Palette.assign(kPalette.begin(), kPalette.begin() + entries);
  }
  recipe.Rows = PngRows(width, height, depth, colorType, static_cast<int>(recipe.Palette.size()));
  recipe.Filters = {0, 1, 2, 3, 4};
  return recipe;
}

// PNG pictures: every colour type and depth, transparency, Adam7, several image data chunks, ancillary chunks,
// the boundaries of the sides, and a few that break a rule.
std::vector<std::pair<std::string, Bytes>> PngPictures() {
  std::vector<std::pair<std::string, Bytes>> out;
  out.emplace_back("line_drawing_96x64", PngLineDrawing(96, 64));
  for (const std::uint8_t depth : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{4}, std::uint8_t{8}})
    out.emplace_back("palette_" + std::to_string(depth), BuildPng(Png(21, 13, depth, kPngPalette)));
  for (const std::uint8_t depth :
       {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{4}, std::uint8_t{8}, std::uint8_t{16}})
    out.emplace_back("gray_" + std::to_string(depth), BuildPng(Png(19, 11, depth, kPngGray)));
  for (const std::uint8_t depth : {std::uint8_t{8}, std::uint8_t{16}}) {
    const std::string bits = std::to_string(depth);
    out.emplace_back("rgb_" + bits, BuildPng(Png(17, 12, depth, kPngRgb)));
    out.emplace_back("gray_alpha_" + bits, BuildPng(Png(17, 12, depth, kPngGrayAlpha)));
    out.emplace_back("rgba_" + bits, BuildPng(Png(17, 12, depth, kPngRgba)));
  }
  {
    PngSpec recipe = Png(17, 12, 16, kPngRgba);
    recipe.Rows = PngRows(17, 12, 16, kPngRgba, 0, false);
    out.emplace_back("rgba_16_partly_opaque", BuildPng(recipe));
  }
  {
    PngSpec recipe = Png(21, 13, 8, kPngPalette);
    recipe.Transparency = {255, 0, 200, 127, 128};
    out.emplace_back("palette_trns", BuildPng(recipe));
    recipe.Interlace = 1;
    out.emplace_back("palette_interlaced", BuildPng(recipe));
    recipe.Interlace = 0;
    recipe.IdatSize = 7;
    out.emplace_back("palette_several_idat", BuildPng(recipe));
    recipe.IdatSize = 0;
    recipe.Rows[3][4] = static_cast<std::uint16_t>(recipe.Palette.size());
    out.emplace_back("palette_index_past_plte", BuildPng(recipe));
  }
  {
    PngSpec recipe = Png(19, 11, 8, kPngGray);
    recipe.Transparency = {0x00, 0xFF};
    out.emplace_back("gray_8_trns", BuildPng(recipe));
    recipe = Png(19, 11, 16, kPngGray);
    recipe.Transparency = {0xFF, 0xFF};
    out.emplace_back("gray_16_trns", BuildPng(recipe));
    recipe = Png(19, 11, 2, kPngGray);
    recipe.Transparency = {0x00, 0x03};
    out.emplace_back("gray_2_trns", BuildPng(recipe));
    recipe = Png(17, 12, 8, kPngRgb);
    recipe.Transparency = {0, 0xFF, 0, 0xFF, 0, 0xFF};
    out.emplace_back("rgb_8_trns", BuildPng(recipe));
    recipe.Interlace = 1;
    out.emplace_back("rgb_8_interlaced", BuildPng(recipe));
    recipe = Png(17, 12, 16, kPngRgb);
    recipe.Transparency = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    out.emplace_back("rgb_16_trns", BuildPng(recipe));
    recipe = Png(17, 12, 8, kPngRgb);
    recipe.Palette = {{1, 2, 3}, {4, 5, 6}};
    out.emplace_back("rgb_8_suggested_palette", BuildPng(recipe));
  }
  {
    // Ancillary chunks that do not count: a gamma, a text and one of no known kind.
    std::vector<PngChunk> chunks = PngChunks(Png(21, 13, 8, kPngPalette));
    chunks.insert(chunks.begin() + 1, PngChunk{"gAMA", {0, 0, 0xB1, 0x8F}});
    chunks.insert(chunks.begin() + 2, PngChunk{"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'h', 'o', 'u', 's', 'e'}});
    chunks.insert(chunks.end() - 1, PngChunk{"prVw", {1, 2, 3}});
    out.emplace_back("palette_ancillary_chunks", EncodePng(chunks, {0, 0, 0, 0}));
    chunks[2].CrcXor = 1;
    out.emplace_back("palette_ancillary_bad_crc", EncodePng(chunks));
  }
  {
    PngSpec recipe = Png(21, 13, 8, kPngPalette);
    recipe.CutStream = 4;
    out.emplace_back("palette_stream_cut", BuildPng(recipe));
  }
  // The sides at the limits: the widest frame, the largest picture, one pixel more.
  for (const auto& [name, width, height] :
       {std::tuple<const char*, std::uint32_t, std::uint32_t>{"6553x1_widest", 6553, 1},
        {"6554x1_too_wide", 6554, 1},
        {"2560x2560_largest", 2560, 2560},
        {"2561x2560_too_many", 2561, 2560},
        {"1x1", 1, 1}}) {
    PngSpec recipe;
    recipe.Width = width;
    recipe.Height = height;
    recipe.BitDepth = 1;
    recipe.Palette = {{33, 40, 48}, {255, 255, 255}};
    recipe.Rows.assign(height, std::vector<std::uint16_t>(width, 0));
    recipe.Rows[0][0] = 1;
    recipe.Rows[height - 1][width / 2] = 1;
    out.emplace_back(std::string("palette_") + name, BuildPng(recipe));
  }
  return out;
}

// Bitmaps of the later releases: truecolor of 24 and 32 bits, with and without a palette to skip, short data, the
// largest picture, and kinds that get the blank slide; 8-bit ones as before.
std::vector<std::pair<std::string, BitmapSpec>> LaterBitmaps() {
  std::vector<std::pair<std::string, BitmapSpec>> out;
  out.emplace_back("truecolor_24", Truecolor(21, 13, 24));
  out.emplace_back("truecolor_32", Truecolor(21, 13, 32));
  {
    BitmapSpec b = Truecolor(21, 13, 24);
    b.Palette = kPalette;
    out.emplace_back("truecolor_24_palette", b);
    b.Pixels.resize(b.Pixels.size() / 2 + 1);
    out.emplace_back("truecolor_24_short", b);
    b = Truecolor(2560, 2560, 32);
    b.Pixels.resize(4096);
    out.emplace_back("truecolor_32_2560x2560_short", b);
    b.Width = 2561;
    out.emplace_back("truecolor_32_2561x2560_too_many", b);
    b = Truecolor(16, 12, 24);
    b.Compression = 3;
    out.emplace_back("truecolor_24_bitfields", b);
    b = Truecolor(16, 12, 24);
    b.BitCount = 16;
    out.emplace_back("bit_count_16", b);
  }
  out.emplace_back("uncompressed_40x30", Bitmap(40, 30, false));
  out.emplace_back("rle_40x30", Bitmap(40, 30, true));
  out.emplace_back("rle_255x257_over_the_old_limit", Bitmap(255, 257, true));
  {
    BitmapSpec b = Bitmap(16, 12, false);
    b.BitCount = 4;
    out.emplace_back("bit_count_4", b);
  }
  return out;
}

Bytes WithMode(std::uint8_t mode, const Bytes& picture) {
  Bytes out{mode};
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

// The picture target's seeds: the mode byte (0 a PNG in a 2018 drawing, 1 a bitmap in a 2007 drawing, 2 a PNG after
// a header entry in a 2013 drawing) and the picture.
std::vector<std::pair<std::string, Bytes>> Pictures() {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const auto& [name, png] : PngPictures()) out.emplace_back("png_" + name, WithMode(0, png));
  out.emplace_back("png_2013_line_drawing_96x64", WithMode(2, PngLineDrawing(96, 64)));
  out.emplace_back("png_2013_rgba_8", WithMode(2, BuildPng(Png(17, 12, 8, kPngRgba))));
  for (const auto& [name, bitmap] : LaterBitmaps())
    out.emplace_back("bitmap_" + name, WithMode(1, BuildBitmap(bitmap)));
  return out;
}

DrawingSpec Drawing(const std::string& version, const BitmapSpec& bitmap) {
  DrawingSpec drawing;
  drawing.Version = version;
  drawing.Bitmap = BuildBitmap(bitmap);
  return drawing;
}

// Whole drawings: each release, the directory's tests and their boundaries, and the bundled examples.
std::vector<std::pair<std::string, Bytes>> Drawings() {
  std::vector<std::pair<std::string, Bytes>> out;
  out.emplace_back("house", ExampleHouse(false));
  out.emplace_back("house_rle", ExampleHouse(true));
  // DXF drawings, read with --all-releases: a bitmap thumbnail (LF and CR LF), a PNG one, none, a 999 comment first.
  out.emplace_back("dxf_house", ExampleHouseDxf());
  {
    DxfLayout dxf;
    dxf.Version = "AC1032";
    dxf.Preview = BuildBitmap(Bitmap(12, 9, true));
    out.emplace_back("dxf_rle_lf", TextBytes(BuildDxf(dxf)));
    dxf.Preview = std::nullopt;
    out.emplace_back("dxf_no_thumbnail", TextBytes(BuildDxf(dxf)));
    dxf.Version = std::nullopt;
    dxf.Preview = PngLineDrawing(24, 18);
    out.emplace_back("dxf_png_no_header", TextBytes(BuildDxf(dxf)));
  }
  const BitmapSpec small = Bitmap(12, 9, false);
  for (const char* version : {"AC1006", "AC1009", "AC1012", "AC1013", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024",
                              "AC1027", "AC1032", "AC1033", "AC2.10"})
    out.emplace_back(std::string("release_") + version, BuildDrawing(Drawing(version, small)));
  out.emplace_back("version_only", Bytes{'A', 'C', '1', '0', '1', '4'});
  out.emplace_back("version_and_one", Bytes{'A', 'C', '1', '0', '1', '4', 0});
  out.emplace_back("seeker_cut", Bytes{'A', 'C', '1', '0', '1', '4', 0, 0, 0, 0, 0, 0, 0, 32, 0});
  {
    DrawingSpec d = Drawing("AC1015", small);
    d.Sentinel[15] ^= 1;
    out.emplace_back("bad_sentinel", BuildDrawing(d));
  }
  {
    DrawingSpec d = Drawing("AC1014", small);
    d.Entries = {DirectoryEntry{1, 64, 8}, DirectoryEntry{3, 64, 8}};
    out.emplace_back("no_bitmap_entry", BuildDrawing(d));
    d.Entries = {DirectoryEntry{1, 64, 8}, DirectoryEntry{3, 64, 8}, DirectoryEntry{}};
    out.emplace_back("three_entries", BuildDrawing(d));
    d.EntryCount = 4;
    out.emplace_back("four_entries", BuildDrawing(d));
    d.Entries.clear();
    d.EntryCount = 0;
    out.emplace_back("no_entries", BuildDrawing(d));
  }
  {
    DrawingSpec d = Drawing("AC1012", small);
    d.ImageSeeker = -10;
    out.emplace_back("negative_seeker", BuildDrawing(d));
    d.ImageSeeker = 0x7FFFFFF0;
    out.emplace_back("huge_seeker", BuildDrawing(d));
    d.ImageSeeker.reset();
    d.OverallSize = 0x7FFFFFFF;
    out.emplace_back("huge_overall_size", BuildDrawing(d));
  }
  {
    DrawingSpec d = Drawing("AC1014", small);
    d.Entries = {DirectoryEntry{2, kAuto, 0x7FFFFFFF}};
    out.emplace_back("bitmap_size_huge", BuildDrawing(d));
    d.Entries = {DirectoryEntry{2, 0x7FFFFF00, kAuto}};
    out.emplace_back("bitmap_start_past_end", BuildDrawing(d));
    d.Entries = {DirectoryEntry{2, -4, kAuto}};
    out.emplace_back("bitmap_start_negative", BuildDrawing(d));
  }
  {
    BitmapSpec bits = small;
    bits.BitCount = 24;
    out.emplace_back("bit_count_24", BuildDrawing(Drawing("AC1014", bits)));
  }
  // The later releases' pictures: truecolor, two bitmaps to choose from, PNG alone, after a header entry, and
  // beside a bitmap.
  out.emplace_back("truecolor_24_AC1018", BuildDrawing(Drawing("AC1018", Truecolor(12, 9, 24))));
  {
    BitmapSpec placeholder = Bitmap(4, 3, false);
    placeholder.Pixels = UncompressedPixels(std::vector<Bytes>(3, Bytes(4, 1)));
    out.emplace_back(
        "two_bitmaps_AC1021",
        DrawingWithPictures({{2, BuildBitmap(Truecolor(16, 10, 32))}, {2, BuildBitmap(placeholder)}}, "AC1021"));
  }
  out.emplace_back("png_AC1032", DrawingWithPng(PngLineDrawing(48, 32)));
  out.emplace_back("png_rgba_AC1032", DrawingWithPng(BuildPng(Png(12, 9, 8, kPngRgba))));
  out.emplace_back("png_after_header_AC1027",
                   DrawingWithPictures({{1, Bytes(80, 0)}, {6, PngLineDrawing(32, 20)}}, "AC1027"));
  out.emplace_back("bitmap_and_png_AC1024",
                   DrawingWithPictures({{6, PngLineDrawing(32, 20)}, {2, BuildBitmap(small)}}, "AC1024"));
  for (const auto& [name, bitmap] : Previews())
    if (name.rfind("rle_", 0) == 0 && bitmap.Width * static_cast<long>(bitmap.Height) < 4096)
      out.emplace_back("preview_" + name, BuildDrawing(Drawing("AC1014", bitmap)));
  return out;
}

}  // namespace

// A slide of the header and the end record only, and one with every record kind before its end.
Bytes BlankSlide(bool everyRecord) {
  const std::string id("AutoCAD Slide\r\n\x1A\0", 17);
  Bytes slide(id.begin(), id.end());
  const Bytes rest = {0x56, 0x02, 0xFF, 0x00, 0xBC, 0x00, 0x0D, 0xAE, 0xCE, 0x00, 0x02, 0x00, 0x34, 0x12};
  slide.insert(slide.end(), rest.begin(), rest.end());
  if (everyRecord) {
    const Bytes records = {0x07, 0xFF,                                       // colour
                           0x05, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x05, 0x00,   // vector
                           0x01, 0xFB, 0x02, 0x03, 0x04,                     // offset vector
                           0x03, 0xFE, 0x05,                                 // common-endpoint vector
                           0x05, 0x00, 0x05, 0x00, 0x00, 0xFD,               // solid fill vertex
                           0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFD};  // solid fill end
    slide.insert(slide.end(), records.begin(), records.end());
  }
  slide.push_back(0x00);
  slide.push_back(0xFC);
  return slide;
}

// A library of the named slides: header, directory, terminator, the slides back to back.
Bytes Library(const std::vector<std::pair<std::string, Bytes>>& slides) {
  const std::string id("AutoCAD Slide Library 1.0\r\n\x1A\0\0\0\0", 32);
  Bytes library(id.begin(), id.end());
  std::size_t offset = 32 + 36 * (slides.size() + 1);
  for (const auto& [name, slide] : slides) {
    Bytes entry(36, 0);
    std::copy(name.begin(), name.end(), entry.begin());
    for (int k = 0; k < 4; ++k) entry[32 + k] = static_cast<std::uint8_t>(offset >> (8 * k));
    library.insert(library.end(), entry.begin(), entry.end());
    offset += slide.size();
  }
  library.resize(library.size() + 36, 0);
  for (const auto& [name, slide] : slides) library.insert(library.end(), slide.begin(), slide.end());
  return library;
}

// Library runs: a mode byte (0 update, 1 list, 2 remove, 3 the bytes as a slide file, 4 extract), then the bytes.
std::vector<std::pair<std::string, Bytes>> LibraryInputs() {
  const Bytes library =
      Library({{"HOUSE", BlankSlide(false)}, {"OTHER", BlankSlide(true)}, {"HOUSE", BlankSlide(false)}});
  const Bytes other = Library({{"OTHER", BlankSlide(true)}});
  std::vector<std::pair<std::string, Bytes>> out;
  const auto add = [&out](const std::string& name, std::uint8_t mode, const Bytes& bytes) {
    Bytes input = {mode};
    input.insert(input.end(), bytes.begin(), bytes.end());
    out.emplace_back(name, input);
  };
  add("update_house_twice", 0, library);
  add("update_without_house", 0, other);
  add("update_empty", 0, Library({}));
  add("list", 1, library);
  add("remove_house", 2, library);
  add("remove_absent", 2, other);
  add("slide_blank", 3, BlankSlide(false));
  add("slide_every_record", 3, BlankSlide(true));
  add("extract_all", 4, library);
  add("extract_names_of_one_case_and_a_slash", 4,
      Library({{"door", BlankSlide(false)}, {"Door", BlankSlide(true)}, {"A/B", BlankSlide(false)}}));
  return out;
}

namespace {

// DXF text from lines of "code value" (the value is what follows the first space), each group on two lines.
std::string Groups(const std::string& lines, const std::string& lineEnd = "\n") {
  std::string out;
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(at, end - at);
    at = end + 1;
    const std::size_t space = line.find(' ');
    out += line.substr(0, space) + lineEnd + (space == std::string::npos ? "" : line.substr(space + 1)) + lineEnd;
  }
  return out;
}

// A drawing of the layers' table, the blocks and the entities given as groups.
std::string EntityDrawing(const std::string& blocks, const std::string& entities, const std::string& lineEnd = "\n") {
  const std::string layers =
      "0 LAYER\n2 0\n70 0\n62 7\n"
      "0 LAYER\n2 RED\n70 0\n62 1\n"
      "0 LAYER\n2 OFF\n70 0\n62 -3\n"
      "0 LAYER\n2 FROZEN\n70 1\n62 5\n"
      "0 LAYER\n2 TRUE\n70 0\n62 3\n420 16744448\n";
  return Groups(
      "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1015\n0 ENDSEC\n"
      "0 SECTION\n2 TABLES\n0 TABLE\n2 LAYER\n70 5\n" +
          layers + "0 ENDTAB\n0 ENDSEC\n0 SECTION\n2 BLOCKS\n" + blocks + "0 ENDSEC\n0 SECTION\n2 ENTITIES\n" +
          entities + "0 ENDSEC\n0 EOF",
      lineEnd);
}

// DXF text written out whole: every kind drawn in one drawing, tables, blocks in blocks, a cycle, an array; the
// entities alone, without their sections' company; the blocks alone.
std::vector<std::pair<std::string, std::string>> WholeEntityDrawings() {
  const std::string tables =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nL\n62\n3\n70\n0\n420\n255\n0\nLAYER\n2\nOFF\n62\n-1\n"
      "0\nLAYER\n2\nFROZEN\n62\n1\n70\n1\n0\nENDTAB\n0\nENDSEC\n";
  const std::string blocks =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n10\n1\n20\n1\n30\n0\n0\nLINE\n8\n0\n62\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
      "0\nINSERT\n2\nB\n10\n2\n20\n0\n41\n2\n0\nENDBLK\n0\nBLOCK\n2\nB\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n"
      "0\nINSERT\n2\nA\n0\nENDBLK\n0\nENDSEC\n";
  const std::string entities =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\nL\n10\n0\n20\n0\n30\n0\n11\n10\n21\n5\n31\n0\n"
      "0\nPOINT\n10\n3\n20\n3\n"
      "0\nARC\n10\n5\n20\n5\n40\n2\n50\n30\n51\n300\n210\n0\n220\n0.6\n230\n0.8\n"
      "0\nELLIPSE\n10\n0\n20\n0\n11\n4\n21\n1\n40\n0.5\n41\n0\n42\n3\n"
      "0\nLWPOLYLINE\n90\n3\n70\n1\n10\n0\n20\n0\n42\n0.5\n10\n5\n20\n0\n10\n5\n20\n5\n"
      "0\nPOLYLINE\n66\n1\n70\n64\n71\n3\n72\n1\n0\nVERTEX\n10\n0\n20\n0\n70\n192\n0\nVERTEX\n10\n1\n20\n0\n70\n192\n"
      "0\nVERTEX\n10\n1\n20\n1\n70\n192\n0\nVERTEX\n70\n128\n71\n1\n72\n-2\n73\n3\n0\nSEQEND\n"
      "0\nSPLINE\n70\n8\n71\n3\n72\n8\n73\n4\n40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n0\n30\n0\n10\n1\n20\n2\n30\n0\n10\n2\n20\n-1\n30\n0\n10\n3\n20\n0\n30\n0\n"
      "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n"
      "0\n3DFACE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n70\n5\n"
      "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n91\n1\n92\n1\n93\n2\n72\n1\n10\n0\n20\n0\n11\n1\n21\n0\n"
      "72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n180\n73\n0\n97\n0\n"
      "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\nText %%d\n72\n1\n11\n2\n21\n0\n"
      "0\nMTEXT\n10\n0\n20\n0\n40\n1\n71\n5\n3\n{\\fArial;first}\\P\n1\nsecond\n41\n5\n"
      "0\nINSERT\n8\nL\n2\nA\n10\n0\n20\n0\n66\n1\n70\n3\n71\n2\n44\n3\n45\n3\n"
      "0\nATTRIB\n10\n0\n20\n0\n40\n1\n1\nvalue\n2\nTAG\n70\n0\n0\nSEQEND\n"
      "0\nDIMENSION\n2\nB\n0\nLEADER\n76\n2\n10\n0\n20\n0\n10\n1\n20\n1\n0\nXLINE\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
  return {{"every_kind", tables + blocks + entities},
          {"entities_only", entities},
          {"blocks_only", blocks + "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n0\nENDSEC\n"}};
}

// Small drawings of every kind of entity the slides are drawn from, and of the inputs that must not be drawn.
std::vector<std::pair<std::string, std::string>> EntityDrawings() {
  const std::string square =
      "0 BLOCK\n8 0\n2 SQUARE\n70 0\n10 0\n20 0\n30 0\n"
      "0 LWPOLYLINE\n8 0\n62 0\n90 4\n70 1\n10 0\n20 0\n10 1\n20 0\n42 0.5\n10 1\n20 1\n10 0\n20 1\n0 ENDBLK\n";
  const std::string nested = square +
                             "0 BLOCK\n8 0\n2 NEST\n70 2\n10 0\n20 0\n30 0\n"
                             "0 INSERT\n8 0\n2 SQUARE\n10 2\n20 0\n30 0\n41 2\n42 1\n50 30\n"
                             "0 ATTDEF\n8 0\n10 0\n20 0\n30 0\n40 0.5\n1 V\n2 TAG\n3 Prompt\n70 0\n0 ENDBLK\n";
  const std::string self =
      "0 BLOCK\n8 0\n2 SELF\n70 0\n10 0\n20 0\n30 0\n0 LINE\n8 0\n10 0\n20 0\n30 0\n11 1\n21 1\n31 0\n"
      "0 INSERT\n8 0\n2 SELF\n10 1\n20 1\n30 0\n41 0.5\n42 0.5\n43 1\n0 ENDBLK\n";
  const std::string dimension =
      "0 BLOCK\n8 0\n2 *D1\n70 1\n10 0\n20 0\n30 0\n0 LINE\n8 0\n62 0\n10 0\n20 0\n30 0\n11 10\n21 0\n31 0\n"
      "0 SOLID\n8 0\n10 10\n20 0\n11 9\n21 0.3\n12 9\n22 -0.3\n13 9\n23 -0.3\n0 ENDBLK\n";
  std::vector<std::pair<std::string, std::string>> out;
  const auto add = [&out](const std::string& name, const std::string& blocks, const std::string& entities) {
    out.emplace_back(name, EntityDrawing(blocks, entities));
  };
  add("line", "", "0 LINE\n8 0\n10 0\n20 0\n30 0\n11 10\n21 5\n31 0\n");
  add("point", "", "0 POINT\n8 0\n10 3\n20 4\n30 0\n0 LINE\n8 0\n10 0\n20 0\n11 10\n21 10\n");
  add("circle_arc", "",
      "0 CIRCLE\n8 RED\n10 0\n20 0\n30 0\n40 5\n0 ARC\n8 0\n62 3\n10 20\n20 0\n30 0\n40 5\n50 30\n51 300\n"
      "0 ARC\n8 0\n10 0\n20 0\n30 0\n40 2\n50 0\n51 90\n210 0\n220 0\n230 -1\n");
  add("ellipse", "",
      "0 ELLIPSE\n8 0\n10 0\n20 0\n30 0\n11 10\n21 0\n31 0\n40 0.5\n41 0\n42 6.283185307179586\n"
      "0 ELLIPSE\n8 0\n10 0\n20 10\n30 0\n11 3\n21 4\n31 0\n40 0.25\n41 1\n42 4\n");
  add("lwpolyline_bulges", "",
      "0 LWPOLYLINE\n8 0\n90 5\n70 1\n43 0.5\n10 0\n20 0\n42 1\n10 10\n20 0\n10 10\n20 10\n42 -0.4\n10 0\n20 10\n"
      "10 -5\n20 5\n42 100\n");
  add("polyline_2d_3d", "",
      "0 POLYLINE\n8 0\n66 1\n10 0\n20 0\n30 0\n70 1\n0 VERTEX\n8 0\n10 0\n20 0\n30 0\n42 0.5\n"
      "0 VERTEX\n8 0\n10 5\n20 0\n30 0\n0 VERTEX\n8 0\n10 5\n20 5\n30 0\n0 SEQEND\n8 0\n"
      "0 POLYLINE\n8 0\n66 1\n10 0\n20 0\n30 0\n70 8\n0 VERTEX\n8 0\n10 0\n20 0\n30 0\n70 32\n"
      "0 VERTEX\n8 0\n10 1\n20 7\n30 3\n70 32\n0 SEQEND\n8 0\n");
  add("polyface_mesh", "",
      "0 POLYLINE\n8 0\n66 1\n10 0\n20 0\n30 0\n70 64\n71 4\n72 1\n"
      "0 VERTEX\n8 0\n10 0\n20 0\n30 0\n70 192\n0 VERTEX\n8 0\n10 4\n20 0\n30 0\n70 192\n"
      "0 VERTEX\n8 0\n10 4\n20 4\n30 0\n70 192\n0 VERTEX\n8 0\n10 0\n20 4\n30 1\n70 192\n"
      "0 VERTEX\n8 0\n10 0\n20 0\n30 0\n70 128\n71 1\n72 2\n73 -3\n74 4\n0 SEQEND\n8 0\n");
  add("polygon_mesh", "",
      "0 POLYLINE\n8 0\n66 1\n10 0\n20 0\n30 0\n70 48\n71 2\n72 2\n"
      "0 VERTEX\n8 0\n10 0\n20 0\n30 0\n70 64\n0 VERTEX\n8 0\n10 0\n20 3\n30 0\n70 64\n"
      "0 VERTEX\n8 0\n10 3\n20 0\n30 0\n70 64\n0 VERTEX\n8 0\n10 3\n20 3\n30 2\n70 64\n0 SEQEND\n8 0\n");
  add("spline_control", "",
      "0 SPLINE\n8 0\n70 8\n71 3\n72 8\n73 4\n74 0\n40 0\n40 0\n40 0\n40 0\n40 1\n40 1\n40 1\n40 1\n"
      "10 0\n20 0\n30 0\n10 3\n20 6\n30 0\n10 6\n20 -6\n30 0\n10 9\n20 0\n30 0\n"
      "0 SPLINE\n8 0\n70 12\n71 2\n72 6\n73 3\n40 0\n40 0\n40 0\n40 1\n40 1\n40 1\n41 1\n41 0.7071\n41 1\n"
      "10 0\n20 0\n30 0\n10 1\n20 1\n30 0\n10 2\n20 0\n30 0\n");
  add("spline_fit", "",
      "0 SPLINE\n8 0\n70 8\n71 3\n72 0\n73 0\n74 4\n11 0\n21 0\n31 0\n11 2\n21 3\n31 0\n11 5\n21 -1\n31 0\n"
      "11 8\n21 2\n31 0\n");
  add("faces", "",
      "0 SOLID\n8 0\n10 0\n20 0\n30 0\n11 4\n21 0\n31 0\n12 0\n22 4\n32 0\n13 4\n23 4\n33 0\n"
      "0 TRACE\n8 0\n10 5\n20 0\n11 9\n21 0\n12 5\n22 1\n13 9\n23 1\n"
      "0 3DFACE\n8 0\n10 0\n20 5\n30 0\n11 4\n21 5\n31 1\n12 4\n22 9\n32 2\n13 0\n23 9\n33 0\n70 5\n");
  add("hatch_paths", "",
      "0 HATCH\n8 0\n10 0\n20 0\n30 0\n210 0\n220 0\n230 1\n2 SOLID\n70 1\n71 0\n91 3\n"
      "92 7\n72 1\n73 1\n93 3\n10 0\n20 0\n42 0.3\n10 10\n20 0\n42 0\n10 10\n20 10\n42 0\n97 0\n"
      "92 1\n93 4\n72 1\n10 2\n20 2\n11 8\n21 2\n72 2\n10 8\n20 5\n40 3\n50 270\n51 90\n73 1\n"
      "72 3\n10 5\n20 8\n11 3\n21 0\n40 0.3\n50 0\n51 180\n73 1\n"
      "72 4\n94 3\n73 0\n74 0\n95 8\n96 4\n40 0\n40 0\n40 0\n40 0\n40 1\n40 1\n40 1\n40 1\n"
      "10 2\n20 8\n10 1\n20 6\n10 1\n20 4\n10 2\n20 2\n97 0\n"
      "92 16\n93 1\n72 1\n10 4\n20 4\n11 6\n21 6\n97 0\n75 1\n76 1\n98 0\n");
  add("text_kinds", "",
      "0 TEXT\n8 0\n10 0\n20 0\n30 0\n40 2.5\n1 Hello, slide! %%d%%c%%p\n50 15\n41 0.8\n51 10\n71 2\n72 1\n"
      "11 10\n21 0\n31 0\n73 2\n"
      "0 TEXT\n8 0\n10 0\n20 -5\n30 0\n40 1\n1 \xC3\xA9t\xC3\xA9 ~\n72 5\n11 12\n21 -5\n"
      "0 MTEXT\n8 0\n10 0\n20 10\n30 0\n40 1.5\n41 20\n71 5\n3 A long first part that wraps at the width \n"
      "1 {\\fArial|b1;bold}\\Pline\\~two \\H2x;big\\C1;red \\L\\Ounder\\l\\o \\S1/2; end\n11 1\n21 1\n31 0\n"
      "0 ATTDEF\n8 0\n10 0\n20 20\n30 0\n40 1\n1 value\n2 TAG\n3 Prompt\n70 0\n"
      "0 TEXT\n8 0\n10 0\n20 30\n30 0\n40 1\n1 tilted\n210 0\n220 1\n230 0\n");
  add("insert_array_attribs", square + nested,
      "0 INSERT\n8 RED\n66 1\n2 NEST\n10 0\n20 0\n30 0\n41 1\n42 -1\n43 1\n50 45\n70 3\n71 2\n44 5\n45 5\n"
      "0 ATTRIB\n8 0\n10 0\n20 0\n30 0\n40 1\n1 shown\n2 TAG\n70 0\n"
      "0 ATTRIB\n8 0\n10 0\n20 2\n30 0\n40 1\n1 hidden\n2 HIDE\n70 1\n0 SEQEND\n8 0\n"
      "0 INSERT\n8 0\n2 SQUARE\n10 -5\n20 -5\n30 0\n210 0\n220 0\n230 -1\n");
  add("insert_itself", self, "0 INSERT\n8 0\n2 SELF\n10 0\n20 0\n30 0\n");
  add("dimension_leader", dimension,
      "0 DIMENSION\n8 RED\n62 4\n2 *D1\n10 10\n20 0\n30 0\n70 32\n"
      "0 LEADER\n8 0\n76 3\n10 0\n20 0\n30 0\n10 5\n20 5\n30 0\n10 10\n20 5\n30 0\n");
  add("colors_layers", square,
      "0 LINE\n8 RED\n10 0\n20 0\n11 1\n21 0\n0 LINE\n8 OFF\n10 0\n20 1\n11 1\n21 1\n"
      "0 LINE\n8 FROZEN\n10 0\n20 2\n11 1\n21 2\n0 LINE\n8 TRUE\n10 0\n20 3\n11 1\n21 3\n"
      "0 LINE\n8 NOLAYER\n62 0\n10 0\n20 4\n11 1\n21 4\n0 LINE\n8 0\n62 5\n420 255\n10 0\n20 5\n11 1\n21 5\n"
      "0 INSERT\n8 FROZEN\n2 SQUARE\n10 3\n20 0\n0 INSERT\n8 RED\n62 2\n2 SQUARE\n10 5\n20 0\n");
  add("skipped_and_not_drawn", "",
      "0 XLINE\n8 0\n10 0\n20 0\n11 1\n21 0\n0 RAY\n8 0\n10 0\n20 0\n11 0\n21 1\n0 VIEWPORT\n8 0\n10 0\n20 0\n"
      "0 IMAGE\n8 0\n10 0\n20 0\n0 LINE\n8 0\n67 1\n10 0\n20 0\n11 100\n21 100\n"
      "0 LINE\n8 0\n60 1\n10 0\n20 0\n11 -100\n21 -100\n0 LINE\n8 0\n10 0\n20 0\n11 1\n21 2\n");
  add("bad_values", "",
      "0 LINE\n8 0\n10 nan\n20 0\n11 1\n21 1\n0 LINE\n8 0\n10 1e300\n20 0\n11 1\n21 1\n"
      "0 LINE\n8 0\n10 1x\n20 0\n11 1\n21 1\n0 CIRCLE\n8 0\n10 0\n20 0\n40 -1\n0 CIRCLE\n8 0\n10 0\n20 0\n40 inf\n"
      "0 LINE\n8 0\n10 2\n20 2\n11 3\n21 3\n");
  add("large_array", square, "0 INSERT\n8 0\n2 SQUARE\n10 0\n20 0\n70 300\n71 200\n44 2\n45 2\n");
  add("nothing_drawable", "", "0 XLINE\n8 0\n10 0\n20 0\n11 1\n21 0\n");
  add("one_point", "", "0 POINT\n8 0\n10 3\n20 4\n30 0\n");
  out.emplace_back("crlf_line_ends", EntityDrawing(square, "0 INSERT\n8 0\n2 SQUARE\n10 0\n20 0\n", "\r\n"));
  {
    const std::string whole = EntityDrawing(square, "0 INSERT\n8 0\n2 SQUARE\n10 0\n20 0\n0 LINE\n8 0\n10 0\n20 0\n");
    out.emplace_back("cut_in_an_entity", whole.substr(0, whole.size() - 40));
  }
  for (const auto& drawing : WholeEntityDrawings()) out.push_back(drawing);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "seeds";
  std::error_code error;
  std::filesystem::create_directories(folder / "drawing", error);
  std::filesystem::create_directories(folder / "preview", error);
  std::filesystem::create_directories(folder / "picture", error);
  std::filesystem::create_directories(folder / "library", error);
  std::filesystem::create_directories(folder / "entities", error);
  bool ok = true;
  for (const auto& [name, bitmap] : Previews())
    ok = Save(folder / "preview" / (name + ".bmp"), BuildBitmap(bitmap)) && ok;
  for (const auto& [name, drawing] : Drawings()) ok = Save(folder / "drawing" / (name + ".dwg"), drawing) && ok;
  for (const auto& [name, picture] : Pictures()) ok = Save(folder / "picture" / name, picture) && ok;
  for (const auto& [name, input] : LibraryInputs()) ok = Save(folder / "library" / name, input) && ok;
  for (const auto& [name, text] : EntityDrawings())
    ok = Save(folder / "entities" / (name + ".dxf"), TextBytes(text)) && ok;
  return ok ? 0 : 1;
}
