// Drawing a DXF drawing's model-space entities as coloured vectors in a slide's frame.
#pragma once

#include <cstdint>

#include "core/dot_vector_out.h"
#include "core/drawing_reader.h"
#include "core/error.h"
#include "entities/dxf_model.h"
#include "platform/platform.h"

namespace dwg2sld {

// The colour number of an RGB colour, handed in by the caller.
using ColorMapper = std::uint8_t (*)(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The frame of a drawn slide, 4:3.
inline constexpr std::uint16_t kEntityHighX = 3999;
inline constexpr std::uint16_t kEntityHighY = 2999;
inline constexpr std::int32_t kEntityAspectRatio = 13333333;
// The drawing fills the frame within this margin of dots on each side.
inline constexpr double kEntityMargin = 40;
// The most vectors of one slide; the rest is not drawn.
inline constexpr std::uint64_t kMaxEntityVectors = 4194304;
// How deep blocks may be inserted in blocks.
inline constexpr int kMaxBlockNesting = 16;
// A curve's chords stay within this many dots of it, so that with the rounding to dots every vector stays within
// 1 dot of the true curve.
inline constexpr double kChordToleranceDots = 0.2;

struct EntityDrawingResult {
  std::uint64_t Vectors = 0;   // vectors written
  std::uint64_t NotDrawn = 0;  // model-space entities that could not be drawn
  bool MoreNotDrawn = false;   // the vectors reached kMaxEntityVectors, or the work its bound, before the end
};

// Reads the drawing's groups and draws its model space to out: Begin, the vectors and Finish, or Blank when
// nothing is drawn. Fails only on a read of the drawing or a write of out.
// maxVectors is the bound of the vectors written (the fuzz target draws with a smaller one, so that the bound's
// work stays quick under its sanitizers); the work of each walk is bounded in proportion.
Error DrawEntities(Platform& platform, DrawingReader& drawing, ColorMapper mapper, DotVectorOut& out,
                   EntityDrawingResult* result, std::uint64_t maxVectors = kMaxEntityVectors);

// The same for a drawing already read.
Error DrawModel(const DxfModel& model, ColorMapper mapper, DotVectorOut& out, EntityDrawingResult* result,
                std::uint64_t maxVectors = kMaxEntityVectors);

}  // namespace dwg2sld
