// Which release of the drawing format a drawing belongs to, from its version string.
#pragma once

#include <cstdint>

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/releases.h"

namespace dwg2sld {

// Whether the drawing's release keeps a preview directory that is read (kReleases): R13 to 2000, and with
// --all-releases the releases after them.
bool HasPreviewDirectory(std::uint8_t releaseIndex, bool allReleases);

// Reads the version string, prints the release label and sets ReleaseIndex (kReleases); leaves it alone when the
// string names no release, or one that needs --all-releases without it.
Error DetectRelease(ConversionContext& context);

}  // namespace dwg2sld
