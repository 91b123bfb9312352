// Slides drawn from DXF text in memory, read back record by record, and read back by netpbm's sldtoppm.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entities/draw_entities.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld::fixtures {

// A vector as its two end points, the first the lesser (x, then y), with its colour: a record may give a vector's
// ends in either order.
struct Segment {
  int Color;
  int X1, Y1, X2, Y2;
};
bool operator==(const Segment& a, const Segment& b);
void PrintTo(const Segment& segment, std::ostream* out);
Segment SegmentOf(int color, int x1, int y1, int x2, int y2);

// Parses a whole slide of any of the records a level-2 slide may hold (colour, vector, offset vector,
// common-endpoint vector, end), each vector as the records define it from the last point; nothing after the end
// record. On anything else returns nothing and says why.
std::optional<Slide> ParseSlideRecords(const Bytes& bytes, std::string* why);

// The vectors of a parsed slide as segments, in order.
std::vector<Segment> SegmentsOf(const Slide& slide);

struct EntitySlide {
  Error Failure;  // what DrawEntities returned
  EntityDrawingResult Result;
  fixtures::Bytes Bytes;        // the slide written
  std::optional<Slide> Parsed;  // read back by ParseSlideRecords
  std::string Why;              // why it could not be read back
  std::vector<Segment> Segments;
};

// Draws the DXF text (a file of these bytes) through the slide records writer into memory.
EntitySlide DrawDxf(const std::string& dxf, std::uint64_t maxVectors = kMaxEntityVectors);

// The vectors sldtoppm lists for the slide (its -verbose listing), as segments; nothing when it fails.
std::optional<std::vector<Segment>> SldtoppmSegments(const Bytes& slide);

}  // namespace dwg2sld::fixtures
