// The start of a slide, for a stage that knows when its slide is to begin but not how one is written.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace dwg2sld {

class SlideStart {
 public:
  virtual ~SlideStart() = default;
  // Begins the slide of a frame of width x height pixels.
  virtual Error Begin(std::int64_t frameWidth, std::int64_t frameHeight) = 0;
};

}  // namespace dwg2sld
