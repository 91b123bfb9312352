// The slide writer's side of the run extraction: each run becomes a vector record in the vector buffer.
#pragma once

#include <cstdint>

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/slide_sink.h"
#include "slide/slide_writer.h"

namespace dwg2sld {

// Takes the runs of the extraction for the slide being written into sink (between BeginSlide and FinishSlide),
// each position placed in dots as Placement says.
template <DotPlacement Placement>
class PlacedVectorSink {
 public:
  PlacedVectorSink(ConversionContext& context, SlideSink& sink) : context_(context), sink_(sink) {}

  // One vector; inline, since the extraction calls it for almost every run.
  Error Run(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t colorNumber) {
    return AddVector<Placement>(context_, sink_, x1, y1, x2, y2, colorNumber);
  }

  // A vector of length zero at (x + k, y) for each of the n pixels at pixels that is not 0, in order.
  Error Singles(const std::uint8_t* pixels, std::int32_t n, std::int32_t x, std::uint16_t y);

 private:
  ConversionContext& context_;
  SlideSink& sink_;
};

// The classic slide's vectors, and those of --all-releases, through the middle of their pixels.
using SlideVectorSink = PlacedVectorSink<DotPlacement::Classic>;
using CentredVectorSink = PlacedVectorSink<DotPlacement::Centred>;

extern template class PlacedVectorSink<DotPlacement::Classic>;
extern template class PlacedVectorSink<DotPlacement::Centred>;

}  // namespace dwg2sld
