// Which release of the drawing format a drawing belongs to, from its version string.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/drawing_reader.h"
#include "core/error.h"
#include "core/releases.h"
#include "core/transcript.h"
#include "platform/platform.h"

namespace dwg2sld {

// Whether the drawing's release keeps a preview directory that is read (kReleases): R13 to 2000, and with
// --all-releases the releases after them.
bool HasPreviewDirectory(std::uint8_t releaseIndex, bool allReleases);

// Reads the version string of the opened drawing, prints the release label and sets *release (kReleases); leaves
// it alone when the string names no release, or one that needs --all-releases without it.
Error DetectRelease(Platform& platform, DrawingReader& drawing, bool allReleases, Transcript& transcript,
                    std::uint8_t* release);

// Names the release of a DXF file from the value of its header's $ACADVER: every release of the table counts (DXF
// files are read with --all-releases only). Prints the label and sets ReleaseIndex, or leaves both alone when the
// value names no release.
void NameDxfRelease(std::string_view version, Transcript& transcript, std::uint8_t* release);

}  // namespace dwg2sld
