// The slide records of the entity drawing's vectors: a colour record where the colour changes, and each vector as
// the shortest record that holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/dot_vector_out.h"
#include "core/error.h"
#include "core/slide_sink.h"

namespace dwg2sld {

// Record kinds by the high byte of their first 2-byte value.
inline constexpr std::uint8_t kOffsetVectorMark = 0xFB;      // offset vector: both ends as offsets from the last point
inline constexpr std::uint8_t kCommonEndpointMark = 0xFE;    // common-endpoint vector: from the last point, one offset
inline constexpr std::size_t kFullVectorRecordSize = 8;      // from-x, from-y, to-x, to-y, 2 bytes each
inline constexpr std::size_t kOffsetVectorRecordSize = 5;    // dx1, mark, dy1, dx2, dy2
inline constexpr std::size_t kCommonEndpointRecordSize = 3;  // dx, mark, dy
inline constexpr std::size_t kColorRecordSize = 2;           // colour number, mark
inline constexpr int kMinRecordOffset = -128;                // the range of an offset byte, signed
inline constexpr int kMaxRecordOffset = 127;

// Writes a slide of dot vectors through the sink. A vector record leaves its from-point as the last point, an
// offset vector its adjusted from-point, a common-endpoint vector its new point: each vector is written so that
// its end is left as the last point, from where a following vector of a polyline can be a common-endpoint vector.
class SlideDotVectors final : public DotVectorOut {
 public:
  explicit SlideDotVectors(SlideSink& sink) : sink_(sink) {}

  Error Begin(const DotFrame& frame) override;
  Error Vector(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t color) override;
  Error Finish() override;
  Error Blank() override;

  // The records written so far, for a caller's count.
  std::uint64_t Records() const { return records_; }

 private:
  // Bytes are gathered and written in blocks of this size.
  static constexpr std::size_t kBlockSize = 8192;

  Error Put(const std::uint8_t* data, std::size_t size);
  Error WriteHeader(const DotFrame& frame, Location beginStep, Location headerStep);

  SlideSink& sink_;
  std::array<std::uint8_t, kBlockSize> block_{};
  std::size_t filled_ = 0;
  bool hasLast_ = false;
  int lastX_ = 0;
  int lastY_ = 0;
  int color_ = -1;  // the colour of the latest colour record; none yet
  std::uint64_t records_ = 0;
};

}  // namespace dwg2sld
