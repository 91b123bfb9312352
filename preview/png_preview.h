// A drawing's PNG picture (--all-releases): its bytes held in memory whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "core/preview_source.h"
#include "preview/pixel_data.h"

namespace dwg2sld {

// Whether the PNG's size is one that is read: not negative and within the largest picture's data.
bool PngEntryFits(std::int64_t size);

// The source's bytes in memory: where the source holds them already, those; otherwise read in one checked read
// into entry. *data is where they are.
Error LoadPngEntry(PreviewReader& reader, ConversionBuffer& entry, const std::uint8_t** data);

}  // namespace dwg2sld
