// The preview's palette: read from the bitmap and mapped to drawing colour numbers.
#pragma once

#include "core/error.h"
#include "core/preview_source.h"
#include "preview/bitmap_header.h"

namespace dwg2sld {

// Reads ColorCount entries from right after the bitmap header.
Error ReadPalette(PreviewReader& reader, BitmapPreview& bitmap);

// Gives each of the ColorCount entries the nearest colour number; entry 0 is never drawn.
void MapPalette(BitmapPreview& bitmap);

}  // namespace dwg2sld
