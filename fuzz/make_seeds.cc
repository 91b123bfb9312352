// Writes the fuzz seed corpora: whole drawings into <folder>/drawing and bitmap previews into <folder>/preview.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"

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
  const BitmapSpec small = Bitmap(12, 9, false);
  for (const char* version : {"AC1006", "AC1009", "AC1012", "AC1013", "AC1014", "AC1015", "AC1018", "AC2.10"})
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
  for (const auto& [name, bitmap] : Previews())
    if (name.rfind("rle_", 0) == 0 && bitmap.Width * static_cast<long>(bitmap.Height) < 4096)
      out.emplace_back("preview_" + name, BuildDrawing(Drawing("AC1014", bitmap)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "seeds";
  std::error_code error;
  std::filesystem::create_directories(folder / "drawing", error);
  std::filesystem::create_directories(folder / "preview", error);
  bool ok = true;
  for (const auto& [name, bitmap] : Previews())
    ok = Save(folder / "preview" / (name + ".bmp"), BuildBitmap(bitmap)) && ok;
  for (const auto& [name, drawing] : Drawings()) ok = Save(folder / "drawing" / (name + ".dwg"), drawing) && ok;
  return ok ? 0 : 1;
}
