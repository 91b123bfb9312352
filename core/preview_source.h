// Where a preview's bytes are, a region of the drawing's file or a block in memory, and the one bounded reader
// over either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/drawing_reader.h"
#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

struct PreviewSource {
  std::int64_t Start = 0;                // the preview's first byte in the drawing's file; unused for bytes in memory
  std::int64_t Size = 0;                 // how many bytes the preview has
  const std::uint8_t* Memory = nullptr;  // the bytes themselves, when they are in memory
};

// Reads a preview from its source. Offsets count from the preview's first byte. A region of the drawing's file is
// read as the file is, so a read beyond the region but inside the file is served; bytes in memory end at their
// size. Either way a read beyond the end is a short read (100) at its location.
class PreviewReader {
 public:
  PreviewReader(Platform& platform, DrawingReader& drawing, const PreviewSource& source)
      : platform_(platform), drawing_(drawing), source_(source) {}

  const PreviewSource& Source() const { return source_; }

  Error Seek(std::int64_t offset, Location where);
  // Reads exactly size bytes from the position on.
  Error Read(std::uint8_t* data, std::size_t size, Location where);
  // The size bytes from offset on, where the source holds them in memory whole; nullptr otherwise.
  const std::uint8_t* View(std::int64_t offset, std::size_t size) const;

 private:
  Platform& platform_;
  DrawingReader& drawing_;
  PreviewSource source_;
  std::int64_t position_ = 0;  // in memory: where the next read starts
};

}  // namespace dwg2sld
