// The preview's palette: read from the bitmap and mapped to drawing colour numbers.
#include "preview/palette.h"

#include <cstddef>
#include <cstdint>

#include "core/report_locations.h"
#include "preview/color_numbers.h"

namespace dwg2sld {

Error ReadPalette(PreviewReader& reader, BitmapPreview& bitmap) {
  std::uint8_t palette[kPaletteEntryBytes * kPaletteEntries];
  DWG2SLD_TRY(reader.Seek(bitmap.PaletteStart(), kReadPalette));
  const auto size = static_cast<std::size_t>(kPaletteEntryBytes * bitmap.PaletteCount);
  DWG2SLD_TRY(reader.Read(palette, size, kReadPalette));
  for (std::int32_t i = 0; i < bitmap.PaletteCount; ++i) {
    const std::uint8_t* stored = palette + kPaletteEntryBytes * i;
    bitmap.Palette[static_cast<std::size_t>(i)] = PaletteEntry{stored[0], stored[1], stored[2], stored[3]};
  }
  return kOk;
}

void MapPalette(BitmapPreview& bitmap) {
  for (std::int32_t i = 0; i < bitmap.PaletteCount; ++i) {
    PaletteEntry& entry = bitmap.Palette[static_cast<std::size_t>(i)];
    entry.ColorNumber = PaletteColorNumber(static_cast<std::uint32_t>(i), entry.Red, entry.Green, entry.Blue);
  }
}

}  // namespace dwg2sld
