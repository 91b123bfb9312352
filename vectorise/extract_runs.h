// The canvas cut into coloured horizontal and vertical runs, longest first.
#pragma once

#include "driver/conversion_context.h"
#include "driver/error.h"

namespace dwg2sld {

inline constexpr int kFirstRunThreshold = 128;

// Emits every run through AddVector in the order of the nine passes and leaves the canvas all 0.
Error ExtractRuns(ConversionContext& context);

}  // namespace dwg2sld
