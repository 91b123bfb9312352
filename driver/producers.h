// The ways a drawing becomes a slide, one for each kind of drawing, behind one signature.
#pragma once

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/slide_sink.h"

namespace dwg2sld {

// What a drawing is, as its first bytes and its release tell.
enum class DrawingKind {
  DwgPreview,   // a DWG drawing: its preview directory's bitmap or PNG picture, or the blank slide
  DxfPreview,   // an ASCII DXF file (--all-releases): its thumbnail's preview, or the blank slide
  DxfEntities,  // an ASCII DXF file (--entities): drawn from its model space's entities, or the blank slide
};

// Makes the slide of the open drawing, its release detected, into slide: its preview's vectors, the blank slide,
// or no slide at all (the classic run's preview that is not 8 bits per pixel).
using Producer = Error (*)(ConversionContext& context, SlideSink& slide);

// The producer of a drawing's kind.
Producer ProducerOf(DrawingKind kind);

// The kind of the open drawing whose release was detected: a DXF file only with --all-releases or --entities, where
// no DWG release was recognised and its first bytes start as an ASCII DXF file's.
Error KindOfDrawing(ConversionContext& context, DrawingKind* kind);

}  // namespace dwg2sld
