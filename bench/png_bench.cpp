// Times the decoding of a PNG preview: libpng alone reading every row, zlib alone inflating the image data, the
// converter's whole PNG decoding onto the canvas, and the whole in-process conversion with --all-releases of a
// drawing holding that picture, on an 852 x 448 palette line drawing; and the peak of the decoding's own memory
// on 2560 x 2560 pictures.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/counting_platform.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "preview/png_picture.h"
#include "tests/support/png_builder.h"

namespace {

using dwg2sld::fixtures::Bytes;

const Bytes& LineDrawing() {
  static const Bytes png = dwg2sld::fixtures::PngLineDrawing(852, 448);
  return png;
}

struct Source {
  const Bytes* Png;
  std::size_t Position;
};

void ReadSource(png_structp png, png_bytep out, std::size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (length > source->Png->size() - source->Position) png_error(png, "past the end");
  std::memcpy(out, source->Png->data() + source->Position, length);
  source->Position += length;
}

void Quiet(png_structp, png_const_charp) {}

// libpng with its defaults, from memory, row by row into one row buffer, through png_read_end.
void LibpngAlone(benchmark::State& state) {
  const Bytes& bytes = LineDrawing();
  std::vector<png_byte> row(852);
  for (auto _ : state) {
    Source source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng refused the picture");
      png_destroy_read_struct(&png, &info, nullptr);
      return;
    }
    png_set_read_fn(png, &source, ReadSource);
    png_read_info(png, info);
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(row.data());
  }
}

// zlib alone: the image data inflated into a scratch buffer (the image data of one IDAT chunk, as the builder
// writes it).
void InflateAlone(benchmark::State& state) {
  const Bytes& bytes = LineDrawing();
  std::size_t at = 8;
  while (std::memcmp(bytes.data() + at + 4, "IDAT", 4) != 0)
    at += 12 + ((std::size_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
  const std::size_t length =
      (std::size_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  std::vector<Bytef> out(8192);
  for (auto _ : state) {
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = const_cast<Bytef*>(bytes.data() + at + 8);
    stream.avail_in = static_cast<uInt>(length);
    int status = Z_OK;
    while (status == Z_OK) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) state.SkipWithError("the stream did not end");
    benchmark::DoNotOptimize(out.data());
  }
}

void DecodePngPicture(benchmark::State& state) {
  const Bytes& bytes = LineDrawing();
  dwg2sld::MemoryPlatform platform;
  dwg2sld::PngHeader header;
  dwg2sld::ReadPngHeader(bytes.data(), bytes.size(), &header);
  std::vector<std::uint8_t> canvas(852 * 448);
  for (auto _ : state) {
    platform.CallLog.clear();
    dwg2sld::PreviewOutcome outcome = dwg2sld::PreviewOutcome::Blank;
    if (dwg2sld::DecodePngPicture(platform, bytes.data(), bytes.size(), header, canvas.data(), {}, &outcome) ||
        outcome != dwg2sld::PreviewOutcome::Converted)
      state.SkipWithError("not converted");
    benchmark::DoNotOptimize(canvas.data());
  }
}

// The whole conversion in process, as bench/conversion_bench.cpp runs it: the drawing (an R2018 one whose preview
// directory lists only the PNG) in, the slide out, on the in-memory platform, with --all-releases.
void ConvertPngDrawing(benchmark::State& state) {
  constexpr char kDrawingName[] = "drawing.dwg";
  constexpr char kSlideName[] = "drawing.sld";
  dwg2sld::MemoryPlatform platform;
  platform.AddFile(kDrawingName, dwg2sld::fixtures::DrawingWithPng(LineDrawing()));
  const std::vector<std::string> arguments = {"--all-releases", kDrawingName, kSlideName};
  for (auto _ : state) {
    // Each run starts without a slide, as a first conversion does, and with an empty call log.
    platform.Files.erase(kSlideName);
    platform.CallLog.clear();
    platform.Console.clear();
    const int status = dwg2sld::RunConverter(platform, arguments);
    benchmark::DoNotOptimize(status);
    if (status != 0) {
      state.SkipWithError("the conversion failed");
      return;
    }
  }
  // A slide of the picture has its header, one or more vectors of 10 bytes and the end record.
  if (platform.Files[kSlideName].Bytes.size() <= 33) state.SkipWithError("the slide holds no vector");
}

using dwg2sld::bench::CountingPlatform;

// A 2560 x 2560 RGB picture of noise: every pixel its own colour, nothing compresses.
const Bytes& RgbNoise() {
  static const Bytes png = [] {
    dwg2sld::fixtures::PngSpec recipe;
    recipe.Width = recipe.Height = 2560;
    recipe.ColorType = dwg2sld::fixtures::kPngRgb;
    std::uint32_t seed = 1;
    recipe.Rows.assign(2560, std::vector<std::uint16_t>(2560 * 3));
    for (auto& row : recipe.Rows)
      for (auto& sample : row) {
        seed = seed * 1103515245u + 12345u;
        sample = static_cast<std::uint16_t>(seed >> 24);
      }
    return dwg2sld::fixtures::BuildPng(recipe);
  }();
  return png;
}

// The decoding's peak memory (ours, libpng's and zlib's, all through the platform) per pixel, beside the canvas
// (1 byte a pixel) and the entry itself.
void DecodeLargest(benchmark::State& state, const Bytes& bytes) {
  dwg2sld::PngHeader header;
  dwg2sld::ReadPngHeader(bytes.data(), bytes.size(), &header);
  std::vector<std::uint8_t> canvas(2560 * 2560);
  CountingPlatform platform;
  for (auto _ : state) {
    dwg2sld::PreviewOutcome outcome = dwg2sld::PreviewOutcome::Blank;
    if (dwg2sld::DecodePngPicture(platform, bytes.data(), bytes.size(), header, canvas.data(), {}, &outcome) ||
        outcome != dwg2sld::PreviewOutcome::Converted)
      state.SkipWithError("not converted");
    benchmark::DoNotOptimize(canvas.data());
  }
  const double pixels = 2560.0 * 2560.0;
  state.counters["peak_bytes_per_pixel"] = static_cast<double>(platform.Peak) / pixels;
  state.counters["entry_bytes_per_pixel"] = static_cast<double>(bytes.size()) / pixels;
}

}  // namespace

BENCHMARK_CAPTURE(DecodeLargest, LineDrawing2560, dwg2sld::fixtures::PngLineDrawing(2560, 2560))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeLargest, RgbNoise2560, RgbNoise())->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(InflateAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodePngPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertPngDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
