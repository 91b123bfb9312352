// The drawing's image seeker and the preview directory it points to.
#include "drawing/preview_directory.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/drawing_reader.h"
#include "core/report_locations.h"

namespace dwg2sld {

Error ReadImageSeeker(ConversionContext& context) {
  if (context.Drawing.Size < kImageSeekerOffset + 4) return kOk;
  DWG2SLD_TRY(SeekDrawing(context.System, context.Drawing, kImageSeekerOffset, kReadImageSeeker));
  std::uint8_t field[4];
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, field, sizeof field, kReadImageSeeker));
  context.ImageSeeker = LoadLe32(field);
  context.HasImageSeeker = true;
  return kOk;
}

Error ReadPreviewDirectory(ConversionContext& context) {
  PreviewDirectory& directory = context.Directory;
  // Sums of values from the file are exact (64-bit), so a huge seeker or size simply fails its test.
  const std::int64_t seeker = context.ImageSeeker;
  directory.DirectoryValid = seeker + kDirectoryCountOffset < context.Drawing.Size;
  if (!directory.DirectoryValid) return kOk;

  DWG2SLD_TRY(SeekDrawing(context.System, context.Drawing, seeker, kReadSentinel));
  std::uint8_t head[sizeof kPreviewSentinel + 4];
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, head, sizeof kPreviewSentinel, kReadSentinel));
  directory.DirectoryValid = std::equal(std::begin(kPreviewSentinel), std::end(kPreviewSentinel), head);
  if (!directory.DirectoryValid) return kOk;

  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, head + sizeof kPreviewSentinel, 4, kReadOverallSize));
  const std::int64_t overallSize = LoadLe32(head + sizeof kPreviewSentinel);
  directory.DirectoryValid = seeker + kDirectoryCountOffset + overallSize < context.Drawing.Size;
  if (!directory.DirectoryValid) return kOk;

  std::uint8_t entryCount = 0;
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, &entryCount, 1, kReadEntryCount));
  directory.DirectoryValid = entryCount <= kMaxEntryCount;
  if (!directory.DirectoryValid || entryCount == 0) return kOk;

  std::uint8_t entries[kDirectoryEntrySize * kMaxEntryCount];
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, entries, kDirectoryEntrySize * entryCount, kReadEntries));
  std::int32_t bitmapStarts[kMaxEntryCount];
  std::int32_t bitmapSizes[kMaxEntryCount];
  int bitmaps = 0;
  for (std::uint8_t i = 0; i < entryCount; ++i) {
    const std::uint8_t* entry = entries + kDirectoryEntrySize * i;
    const std::int32_t start = LoadLe32(entry + 1);
    const std::int32_t size = LoadLe32(entry + 5);
    switch (entry[0]) {
      case kEntryHeaderData:
        directory.HeaderDataStart = start;
        directory.HeaderDataSize = size;
        break;
      case kEntryBitmap:
        directory.HasBitmap = true;
        directory.BitmapStart = bitmapStarts[bitmaps] = start;
        directory.BitmapSize = bitmapSizes[bitmaps] = size;
        ++bitmaps;
        break;
      case kEntryMetafile:
        directory.HasMetafile = true;
        directory.MetafileStart = start;
        directory.MetafileSize = size;
        break;
      case kEntryPng:
        if (!context.AllReleases) break;  // otherwise an unknown kind
        directory.HasPng = true;
        directory.PngStart = start;
        directory.PngSize = size;
        break;
      default:  // unknown kinds are skipped
        break;
    }
  }
  // Of several bitmaps the largest picture, the later of equally large ones: a drawing may hold its real picture
  // first and a small placeholder last.
  if (context.AllReleases && bitmaps > 1) {
    std::int64_t most = -1;
    for (int i = 0; i < bitmaps; ++i) {
      std::int64_t pixels = 0;
      if (DrawingHolds(context.Drawing, bitmapStarts[i], kBitmapSidesSize)) {
        std::uint8_t sides[kBitmapSidesSize];
        DWG2SLD_TRY(SeekDrawing(context.System, context.Drawing, bitmapStarts[i], kReadBitmapSides));
        DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, sides, sizeof sides, kReadBitmapSides));
        const std::int32_t width = LoadLe32(sides + kBitmapWidthAt);
        const std::int32_t height = LoadLe32(sides + kBitmapHeightAt);
        if (width >= 1 && height >= 1) pixels = std::int64_t{width} * height;
      }
      if (pixels >= most) {
        most = pixels;
        directory.BitmapStart = bitmapStarts[i];
        directory.BitmapSize = bitmapSizes[i];
      }
    }
  }
  return kOk;
}

}  // namespace dwg2sld
