// The drawing's image seeker and the preview directory it points to.
#include "drawing/preview_directory.h"

#include <algorithm>
#include <iterator>

#include "core/byte_order.h"
#include "core/drawing_reader.h"
#include "core/report_locations.h"

namespace dwg2sld {

Error ReadImageSeeker(Platform& platform, DrawingReader& drawing, bool* found, std::int32_t* seeker) {
  *found = false;
  if (drawing.Size < kImageSeekerOffset + 4) return kOk;
  DWG2SLD_TRY(SeekDrawing(platform, drawing, kImageSeekerOffset, kReadImageSeeker));
  std::uint8_t field[4];
  DWG2SLD_TRY(ReadDrawing(platform, drawing, field, sizeof field, kReadImageSeeker));
  *seeker = LoadLe32(field);
  *found = true;
  return kOk;
}

Error ReadPreviewDirectory(Platform& platform, DrawingReader& drawing, std::int32_t imageSeeker, bool allReleases,
                           PreviewDirectory* found) {
  PreviewDirectory& directory = *found;
  // Sums of values from the file are exact (64-bit), so a huge seeker or size simply fails its test.
  const std::int64_t seeker = imageSeeker;
  directory.DirectoryValid = seeker + kDirectoryCountOffset < drawing.Size;
  if (!directory.DirectoryValid) return kOk;

  DWG2SLD_TRY(SeekDrawing(platform, drawing, seeker, kReadSentinel));
  std::uint8_t head[sizeof kPreviewSentinel + 4];
  DWG2SLD_TRY(ReadDrawing(platform, drawing, head, sizeof kPreviewSentinel, kReadSentinel));
  directory.DirectoryValid = std::equal(std::begin(kPreviewSentinel), std::end(kPreviewSentinel), head);
  if (!directory.DirectoryValid) return kOk;

  DWG2SLD_TRY(ReadDrawing(platform, drawing, head + sizeof kPreviewSentinel, 4, kReadOverallSize));
  const std::int64_t overallSize = LoadLe32(head + sizeof kPreviewSentinel);
  directory.DirectoryValid = seeker + kDirectoryCountOffset + overallSize < drawing.Size;
  if (!directory.DirectoryValid) return kOk;

  std::uint8_t entryCount = 0;
  DWG2SLD_TRY(ReadDrawing(platform, drawing, &entryCount, 1, kReadEntryCount));
  directory.DirectoryValid = entryCount <= kMaxEntryCount;
  if (!directory.DirectoryValid || entryCount == 0) return kOk;

  std::uint8_t entries[kDirectoryEntrySize * kMaxEntryCount];
  DWG2SLD_TRY(ReadDrawing(platform, drawing, entries, kDirectoryEntrySize * entryCount, kReadEntries));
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
        directory.BitmapStart = directory.BitmapStarts[directory.Bitmaps] = start;
        directory.BitmapSize = directory.BitmapSizes[directory.Bitmaps] = size;
        ++directory.Bitmaps;
        break;
      case kEntryMetafile:
        directory.HasMetafile = true;
        directory.MetafileStart = start;
        directory.MetafileSize = size;
        break;
      case kEntryPng:
        if (!allReleases) break;  // otherwise an unknown kind
        directory.HasPng = true;
        directory.PngStart = start;
        directory.PngSize = size;
        break;
      default:  // unknown kinds are skipped
        break;
    }
  }
  return kOk;
}

}  // namespace dwg2sld
