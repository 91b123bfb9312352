// The release number, written as the minute of the slide file's modification time.
#pragma once

#include <cstdint>

#include "core/conversion_context.h"
#include "core/error.h"

namespace dwg2sld {

// The minute that stands for a release index (kReleases): 10, 12, 13, 14, 15, 16, 17, 18, 19, 22, or 0 when none
// was recognised.
int ReleaseMinute(std::uint8_t releaseIndex);

// Sets the release minute on the slide being written, through its open handle, after its last write and before
// it is put in place under its name. Reading and setting the time are not checked.
void StampSlideFile(ConversionContext& context);

// The stamp by name, for a slide that was not written through a temporary file: an older slide kept when the
// preview was not converted, or a special file written in place.
Error StampRelease(ConversionContext& context);

}  // namespace dwg2sld
