// The drawings the benchmarks convert: the bundled examples and canvases that stress the run extraction.
#pragma once

#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"

namespace dwg2sld::bench {

struct BenchDrawing {
  std::string Name;
  int Width = 0;
  int Height = 0;
  fixtures::Bytes Drawing;
};

// The largest canvas whose uncompressed rows, padded to 4 bytes, still fit the 65535-byte pixel data limit.
inline constexpr int kWorstWidth = 256;
inline constexpr int kWorstHeight = 255;

// house, house_rle, then the worst cases: checkerboard, horizontal and vertical stripes, solid, noise, each
// kWorstWidth x kWorstHeight, a tall checkerboard and noise of 64 x 1023; and a line drawing of the largest size,
// the common kind of preview.
std::vector<BenchDrawing> BenchDrawings();

// The drawing of that name; an empty one for an unknown name.
BenchDrawing FindBenchDrawing(const std::string& name);

}  // namespace dwg2sld::bench
