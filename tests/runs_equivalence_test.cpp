// The fast run extraction gives exactly the vectors of the plain reference sweep, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/canvases.h"
#include "platform/memory_platform.h"
#include "slide/slide_file.h"
#include "slide/slide_writer.h"
#include "slide/vector_sink.h"
#include "vectorise/extract_runs.h"
#include "vectorise/reference_sweep.h"

namespace dwg2sld {
namespace {

// One vector as the extraction hands it to the slide writer: end points counted from 1, offsets added.
struct RunVector {
  std::uint16_t X1;
  std::uint16_t Y1;
  std::uint16_t X2;
  std::uint16_t Y2;
  std::uint8_t Color;

  bool operator==(const RunVector&) const = default;
};

struct Canvas {
  std::string Kind;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t OffsetX = 0;
  std::int32_t OffsetY = 0;
  std::vector<std::uint8_t> Pixels;
};

std::string Describe(const Canvas& canvas) {
  return canvas.Kind + " " + std::to_string(canvas.Width) + "x" + std::to_string(canvas.Height) + " at " +
         std::to_string(canvas.OffsetX) + "," + std::to_string(canvas.OffsetY);
}

// The vectors ExtractRuns hands to the slide writer, read back in dots from the vector records it wrote, and
// the canvas as it leaves it.
struct FastResult {
  std::vector<RunVector> Vectors;
  std::vector<std::uint8_t> Canvas;
  long Allocations = 0;  // calls of Platform::Allocate during the extraction
};

FastResult FastRuns(const Canvas& canvas) {
  MemoryPlatform platform;
  ConversionContext context(platform);
  SlideFile file(context);
  context.SlideName = "runs.sld";
  FastResult result;
  result.Canvas = canvas.Pixels;
  EXPECT_FALSE(BeginSlide(file, 160, 120));
  SlideVectorSink sink(context, file);
  const std::size_t callsBefore = platform.CallLog.size();
  EXPECT_FALSE(ExtractRuns(
      CanvasView{result.Canvas.data(), canvas.Width, canvas.Height, canvas.OffsetX, canvas.OffsetY}, platform, sink));
  result.Allocations = std::count(platform.CallLog.begin() + static_cast<std::ptrdiff_t>(callsBefore),
                                  platform.CallLog.end(), MemoryPlatform::Call::Allocate);
  EXPECT_FALSE(FinishSlide(context, file));
  const std::vector<std::uint8_t>& bytes = platform.Files["runs.sld"].Bytes;
  const auto at = [&](std::size_t i) { return static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8); };
  for (std::size_t i = kSlideHeaderSize; i + kVectorRecordSize <= bytes.size(); i += kVectorRecordSize)
    result.Vectors.push_back(RunVector{at(i + 2), at(i + 4), at(i + 6), at(i + 8), bytes[i]});
  return result;
}

// The reference's vectors with every position in dots, as the slide records carry them.
std::vector<RunVector> ExpectedRuns(const Canvas& canvas) {
  std::vector<std::uint8_t> pixels = canvas.Pixels;
  std::vector<RunVector> vectors;
  const auto dots = [](std::uint16_t v) { return static_cast<std::uint16_t>(v * kDotsPerPixel); };
  static_cast<void>(
      ReferenceSweep(CanvasView{pixels.data(), canvas.Width, canvas.Height, canvas.OffsetX, canvas.OffsetY},
                     [&](std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t color) {
                       vectors.push_back(RunVector{dots(x1), dots(y1), dots(x2), dots(y2), color});
                       return kOk;
                     }));
  return vectors;
}

void ExpectSameRuns(const Canvas& canvas) {
  SCOPED_TRACE(Describe(canvas));
  const std::vector<RunVector> expected = ExpectedRuns(canvas);
  const FastResult fast = FastRuns(canvas);
  const std::size_t common = std::min(fast.Vectors.size(), expected.size());
  const auto mismatch = std::mismatch(fast.Vectors.begin(), fast.Vectors.begin() + common, expected.begin());
  if (mismatch.first != fast.Vectors.begin() + common) {
    const RunVector& got = *mismatch.first;
    const RunVector& want = *mismatch.second;
    ADD_FAILURE() << "vector " << (mismatch.first - fast.Vectors.begin()) << " is (" << got.X1 << "," << got.Y1 << ")-("
                  << got.X2 << "," << got.Y2 << ") colour " << int{got.Color} << ", the reference's (" << want.X1 << ","
                  << want.Y1 << ")-(" << want.X2 << "," << want.Y2 << ") colour " << int{want.Color}
                  << " (positions in dots)";
  }
  EXPECT_EQ(fast.Vectors.size(), expected.size());
  EXPECT_TRUE(std::all_of(fast.Canvas.begin(), fast.Canvas.end(), [](std::uint8_t p) { return p == 0; }));
  // Canvases of a preview's 65535 pixels or fewer are extracted without working memory from the platform, larger
  // ones with one block.
  EXPECT_EQ(fast.Allocations, std::int64_t{canvas.Width} * canvas.Height > kMaxStackPixels ? 1 : 0);
}

// Canvases of every kind the extraction has shortcuts for: one-pixel runs, long runs across word and band
// edges, blank stretches, and colours that repeat across line ends.
class CanvasMaker {
 public:
  explicit CanvasMaker(std::uint32_t seed) : random_(seed) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  Canvas Make(const std::string& kind, std::int32_t width, std::int32_t height) {
    Canvas canvas{
        kind, width, height,
        0,    0,     std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
    if (Uniform(0, 3) != 0) canvas.OffsetX = Uniform(0, 2000);
    if (Uniform(0, 1) != 0) canvas.OffsetY = Uniform(0, 2000);
    const int colors = std::vector<int>{1, 2, 3, 5, 255}[static_cast<std::size_t>(Uniform(0, 4))];
    const auto color = [&] { return static_cast<std::uint8_t>(Uniform(0, colors)); };  // 0 among them
    auto pixel = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
      return canvas.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    };
    if (kind == "noise") {
      for (std::uint8_t& p : canvas.Pixels) p = color();
    } else if (kind == "sparse") {
      for (std::uint8_t& p : canvas.Pixels) p = Uniform(0, 20) == 0 ? color() : 0;
    } else if (kind == "rows" || kind == "columns") {
      // Stripes of random thickness, each a run of one colour with now and then a different pixel in it.
      const bool rows = kind == "rows";
      const std::int32_t lines = rows ? height : width;
      for (std::int32_t line = 0; line < lines;) {
        const int thickness = Uniform(1, 6);
        const std::uint8_t stripe = color();
        for (int t = 0; t < thickness && line < lines; ++t, ++line) {
          for (std::int32_t along = 0; along < (rows ? width : height); ++along) {
            std::uint8_t& p = rows ? pixel(along, line) : pixel(line, along);
            p = Uniform(0, 40) == 0 ? color() : stripe;
          }
        }
      }
    } else if (kind == "blocks") {
      for (int b = Uniform(1, 30); b > 0; --b) {
        const std::int32_t x0 = Uniform(0, width - 1);
        const std::int32_t y0 = Uniform(0, height - 1);
        const std::int32_t x1 = std::min(width, x0 + Uniform(1, 300));
        const std::int32_t y1 = std::min(height, y0 + Uniform(1, 300));
        const std::uint8_t c = color();
        for (std::int32_t y = y0; y < y1; ++y)
          for (std::int32_t x = x0; x < x1; ++x) pixel(x, y) = c;
      }
    } else if (kind == "checkerboard") {
      const std::uint8_t a = color();
      const std::uint8_t b = color();
      for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) pixel(x, y) = (x + y) % 2 == 0 ? a : b;
    } else if (kind == "drawing" || kind == "dashes") {
      // Line work on a blank ground, about inkPercent of the pixels drawn: segments in every direction, long and
      // steep ones among them, crossing each other; or, as dashes, very many short ones.
      const bool dashes = kind == "dashes";
      const std::int64_t ink = static_cast<std::int64_t>(width) * height * Uniform(1, 30) / 100;
      std::int64_t drawn = 0;
      for (int tries = 0; drawn < ink && tries < 100000; ++tries) {
        const std::int32_t x0 = Uniform(0, width - 1);
        const std::int32_t y0 = Uniform(0, height - 1);
        const int length = dashes ? Uniform(2, 3) : Uniform(2, Uniform(0, 9) == 0 ? 600 : 40);
        // Steps of a quarter pixel; dashes go along a row or a column.
        const bool across = Uniform(0, 1) == 0;
        const int dx = dashes ? (across ? 4 : 0) : Uniform(-4, 4);
        const int dy = dashes ? (across ? 0 : 4) : Uniform(-4, 4);
        const std::uint8_t c = static_cast<std::uint8_t>(Uniform(1, std::max(1, colors)));
        for (int k = 0; k < length; ++k) {
          const std::int32_t x = x0 + (dy == 0 && dx == 0 ? k : k * dx / 4);
          const std::int32_t y = y0 + k * dy / 4;
          if (x < 0 || x >= width || y < 0 || y >= height) break;
          if (pixel(x, y) == 0) ++drawn;
          pixel(x, y) = c;
        }
      }
    } else if (kind == "solid") {
      std::fill(canvas.Pixels.begin(), canvas.Pixels.end(), static_cast<std::uint8_t>(Uniform(1, 255)));
    }  // "zeros" stays 0
    return canvas;
  }

  Canvas MakeRandom() {
    static const char* const kKinds[] = {"noise",        "sparse", "rows",  "columns", "blocks",
                                         "checkerboard", "solid",  "zeros", "drawing", "dashes"};
    const std::string kind = kKinds[Uniform(0, 9)];
    std::int32_t width = Uniform(1, 300);
    std::int32_t height = Uniform(1, std::min(300, 65535 / width));
    if (Uniform(0, 1) == 0) std::swap(width, height);
    return Make(kind, width, height);
  }

 private:
  std::mt19937 random_;
};

TEST(RunsEquivalence, RandomCanvasesOfEveryKind) {
  CanvasMaker maker(12345);
  for (int i = 0; i < 1500; ++i) {
    ExpectSameRuns(maker.MakeRandom());
    if (HasFailure()) return;
  }
}

TEST(RunsEquivalence, ShapesAtWordAndBandEdges) {
  CanvasMaker maker(777);
  // Widths and heights around the 8-byte words and the 16-column bands, single lines, and lines longer than the
  // first threshold.
  const std::int32_t sizes[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 128, 129, 130, 255, 256, 257};
  for (const char* kind : {"noise", "rows", "columns", "blocks", "solid"}) {
    for (const std::int32_t width : sizes) {
      for (const std::int32_t height : sizes) {
        ExpectSameRuns(maker.Make(kind, width, height));
        if (HasFailure()) return;
      }
    }
  }
}

TEST(RunsEquivalence, FullSizeCanvasesAndLinesBeyondTheBoundTable) {
  CanvasMaker maker(99);
  // The largest canvases, and single lines with more lines in all than the per-line bounds have room for.
  const std::pair<std::int32_t, std::int32_t> shapes[] = {{255, 257}, {257, 255}, {65535, 1}, {1, 65535},
                                                          {1, 70000}, {70000, 1}, {2, 40000}};
  for (const auto& [width, height] : shapes) {
    for (const char* kind : {"noise", "rows", "columns", "checkerboard", "solid"}) {
      ExpectSameRuns(maker.Make(kind, width, height));
      if (HasFailure()) return;
    }
  }
}

// Line drawings on a blank ground, the common preview, are swept by their runs rather than line by line: drawings
// of every size up to the largest, from a few pixels drawn to a third, with runs too many for the small tables,
// and columns longer than their run counts go.
TEST(RunsEquivalence, LineDrawingsOfEverySize) {
  CanvasMaker maker(2024);
  const std::pair<std::int32_t, std::int32_t> shapes[] = {{16, 1},    {16, 2},    {17, 300},  {40, 30},   {216, 140},
                                                          {255, 257}, {257, 255}, {64, 1023}, {64, 1024}, {65, 1008},
                                                          {4095, 16}, {1000, 65}, {31, 33}};
  for (const auto& [width, height] : shapes) {
    for (int i = 0; i < 6; ++i) {
      ExpectSameRuns(maker.Make(i % 3 == 2 ? "dashes" : "drawing", width, height));
      if (HasFailure()) return;
    }
  }
}

// More row runs than the small tables hold, and then more column runs: a largest canvas of dashes, every fourth
// row and then every fourth column, a sixth drawn.
TEST(RunsEquivalence, DashesBeyondTheSmallTables) {
  for (const bool rows : {true, false}) {
    Canvas canvas{rows ? "row dashes" : "column dashes", 255, 257, 1, 2, std::vector<std::uint8_t>(255 * 257)};
    for (std::int32_t y = 0; y < canvas.Height; ++y) {
      for (std::int32_t x = 0; x < canvas.Width; ++x) {
        const std::int32_t across = rows ? y : x;
        const std::int32_t along = rows ? x : y;
        if (across % 4 == 0 && along % 3 != 2) canvas.Pixels[static_cast<std::size_t>(y * 255 + x)] = 1 + along / 3 % 5;
      }
    }
    ExpectSameRuns(canvas);
  }
}

TEST(RunsEquivalence, EmptyCanvasGivesNothing) {
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
    const Canvas canvas{"empty", width, height, 3, 4, {}};
    EXPECT_TRUE(FastRuns(canvas).Vectors.empty());
  }
}

// A failing block write stops both at the same vector with the same error.
TEST(RunsEquivalence, StopsWhereTheReferenceStopsOnAFailingWrite) {
  CanvasMaker maker(4242);
  // A dense canvas and a line drawing, each with more than seven blocks of vectors.
  std::vector<Canvas> canvases = {maker.Make("noise", 64, 64)};
  do {
    canvases.resize(1);
    canvases.push_back(maker.Make("drawing", 216, 140));
  } while (ExpectedRuns(canvases.back()).size() < 8 * kVectorBufferRecords);
  for (const long failingWrite : {2L, 3L, 7L})
    for (const Canvas& canvas : canvases) {
      SCOPED_TRACE(canvas.Kind + " " + std::to_string(failingWrite));
      std::vector<std::uint8_t> bytes[2];
      Error errors[2];
      std::uint8_t buffered[2];
      for (int fast = 0; fast < 2; ++fast) {
        MemoryPlatform platform;
        ConversionContext context(platform);
        SlideFile file(context);
        context.SlideName = "runs.sld";
        std::vector<std::uint8_t> pixels = canvas.Pixels;
        const CanvasView view{pixels.data(), canvas.Width, canvas.Height, 0, 0};
        ASSERT_FALSE(BeginSlide(file, 160, 120));
        // Calls so far: CreateReplacement and the header's Write; the first block of vectors is Write number 2.
        platform.FailCall = platform.Calls + failingWrite - 1;
        platform.FailError = kErrorShortWrite;
        SlideVectorSink sink(context, file);
        errors[fast] =
            fast != 0 ? ExtractRuns(view, platform, sink)
                      : ReferenceSweep(view, [&](std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                                                 std::uint8_t color) { return sink.Run(x1, y1, x2, y2, color); });
        buffered[fast] = context.Slide.BufferedCount;
        for (const auto& [name, file] : platform.Files) bytes[fast] = file.Bytes;
      }
      EXPECT_EQ(errors[1].Number, kErrorShortWrite);
      EXPECT_EQ(errors[1].Number, errors[0].Number);
      EXPECT_EQ(errors[1].Where.Op, errors[0].Where.Op);
      EXPECT_EQ(errors[1].Where.Step, errors[0].Where.Step);
      EXPECT_EQ(buffered[1], buffered[0]);
      EXPECT_EQ(bytes[1], bytes[0]);
    }
}

// The benchmarks' patterns at the sizes of later previews, up to the largest picture, and random canvases of
// those sizes, sparse and dense: wider than sixteen-column bands of 4096 rows, taller than the stack's listing,
// narrower than a band, and lines past 65535 pixels, whose positions wrap.
TEST(RunsEquivalence, LargeCanvases) {
  for (const char* pattern : {"checkerboard", "hstripes", "vstripes", "solid", "noise", "lines"}) {
    ExpectSameRuns(Canvas{pattern, 852, 448, 0, 151, bench::PatternCanvas(pattern, 852, 448)});
    if (HasFailure()) return;
  }
  ExpectSameRuns(Canvas{"lines", 2560, 2560, 0, 0, bench::PatternCanvas("lines", 2560, 2560)});
  CanvasMaker maker(65536);
  const std::pair<std::int32_t, std::int32_t> shapes[] = {{6553, 16}, {4097, 17},  {16, 4097},  {300, 2000},
                                                          {1, 70000}, {17, 65535}, {8, 100000}, {70000, 2}};
  for (const auto& [width, height] : shapes) {
    for (const char* kind : {"sparse", "drawing", "dashes", "noise", "rows", "columns"}) {
      ExpectSameRuns(maker.Make(kind, width, height));
      if (HasFailure()) return;
    }
  }
}

// A picture whose data ends early leaves its canvas blank below: large canvases drawn in their first pixels only,
// none, one, less than a row, a whole row, some rows and some pixels, a block of the blank count and one more.
TEST(RunsEquivalence, LargeCanvasesBlankBelowTheirFirstPixels) {
  CanvasMaker maker(31337);
  const std::int32_t drawnPixels[] = {0, 1, 300, 700, 3 * 700 + 5, 4080, 4081, 40 * 700};
  for (const char* kind : {"noise", "columns", "drawing"}) {
    for (const std::int32_t drawn : drawnPixels) {
      Canvas canvas = maker.Make(kind, 700, 500);
      std::fill(canvas.Pixels.begin() + drawn, canvas.Pixels.end(), std::uint8_t{0});
      canvas.Kind += " in its first " + std::to_string(drawn) + " pixels";
      ExpectSameRuns(canvas);
      if (HasFailure()) return;
    }
  }
}

// Without its working memory the extraction of a large canvas stops before it hands on any run.
TEST(RunsEquivalence, LargeCanvasWithoutMemory) {
  CanvasMaker maker(5);
  for (const char* kind : {"drawing", "noise"}) {
    SCOPED_TRACE(kind);
    Canvas canvas = maker.Make(kind, 400, 300);
    MemoryPlatform platform;
    ConversionContext context(platform);
    SlideFile file(context);
    context.SlideName = "runs.sld";
    ASSERT_FALSE(BeginSlide(file, 160, 120));
    platform.FailCall = platform.Calls + 1;  // the first call the extraction makes
    platform.FailError = kErrorOutOfMemory;
    SlideVectorSink sink(context, file);
    const Error error = ExtractRuns(CanvasView{canvas.Pixels.data(), 400, 300, 0, 0}, platform, sink);
    EXPECT_EQ(error.Number, kErrorOutOfMemory);
    EXPECT_EQ(error.Where.Op, Operation::ExtractRuns);
    EXPECT_EQ(error.Where.Step, 1);
    EXPECT_EQ(context.Slide.BufferedCount, 0);
    for (const auto& [name, file] : platform.Files) EXPECT_EQ(file.Bytes.size(), kSlideHeaderSize) << name;
  }
}

}  // namespace
}  // namespace dwg2sld
