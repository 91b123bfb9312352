// The conversion of a drawing's preview into a slide: source, picture, runs, slide.
#pragma once

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/preview_source.h"
#include "preview/picture.h"

namespace dwg2sld {

// Opens the picture at the source, decodes it, cuts its canvas into runs and writes them as the slide's vectors.
// *outcome tells whether a slide was written, the blank slide is still due, or no slide is.
Error ConvertPreview(ConversionContext& context, const PreviewSource& source, PictureFormat format,
                     PreviewOutcome* outcome);

}  // namespace dwg2sld
