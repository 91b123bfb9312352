// A drawing's PNG picture (--all-releases): its bytes held in memory whole.
#include "preview/png_preview.h"

#include "core/report_locations.h"
#include "preview/picture_limits.h"

namespace dwg2sld {

bool PngEntryFits(std::int64_t size) { return size >= 0 && size <= kMaxPictureDataSize; }

Error LoadPngEntry(PreviewReader& reader, ConversionBuffer& entry, const std::uint8_t** data) {
  const auto size = static_cast<std::size_t>(reader.Source().Size);
  if ((*data = reader.View(0, size)) != nullptr) return kOk;
  std::uint8_t* bytes = entry.Allocate(size);
  if (bytes == nullptr) return CheckedOperation(kErrorOutOfMemory, kReadPng);
  DWG2SLD_TRY(reader.Seek(0, kReadPng));
  DWG2SLD_TRY(reader.Read(bytes, size, kReadPng));
  *data = bytes;
  return kOk;
}

}  // namespace dwg2sld
