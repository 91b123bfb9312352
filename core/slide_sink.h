// Where the bytes of a slide go, for the slide writer: the slide file beside the drawing, or, for a run that
// collects slides, somewhere else (a member of a slide library, in memory or in a scratch file).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"

namespace dwg2sld {

class SlideSink {
 public:
  virtual ~SlideSink() = default;
  // Starts a slide.
  virtual Error Begin(Location where) = 0;
  // Appends size bytes to it.
  virtual Error Write(const std::uint8_t* data, std::size_t size, Location where) = 0;
  // The slide is whole, its end record written: it is put where it belongs.
  virtual Error Commit(Location where) = 0;
};

}  // namespace dwg2sld
