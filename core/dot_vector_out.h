// Where the vectors of a drawing's entities go: coloured vectors between the dots of a slide's frame.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace dwg2sld {

// The frame the vectors are drawn in: its highest dots and its aspect ratio x 10,000,000.
struct DotFrame {
  std::uint16_t HighX = 0;
  std::uint16_t HighY = 0;
  std::int32_t AspectRatio = 0;
};

class DotVectorOut {
 public:
  virtual ~DotVectorOut() = default;
  // Starts a slide of the frame.
  virtual Error Begin(const DotFrame& frame) = 0;
  // One vector from (x1, y1) to (x2, y2), both inside the frame, in a colour number 1 to 255.
  virtual Error Vector(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t color) = 0;
  // Ends the slide begun.
  virtual Error Finish() = 0;
  // A whole slide without vectors, in place of Begin and Finish: nothing could be drawn.
  virtual Error Blank() = 0;
};

}  // namespace dwg2sld
