// The drawing's image seeker and the preview directory it points to.
#pragma once

#include <cstdint>

#include "core/drawing_reader.h"
#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

inline constexpr std::int64_t kImageSeekerOffset = 13;  // drawing header: offset of the preview directory
inline constexpr std::uint8_t kPreviewSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                      0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
inline constexpr std::int64_t kDirectoryCountOffset = 20;  // sentinel (16 bytes) and OverallSize (4 bytes)
inline constexpr std::uint8_t kMaxEntryCount = 3;
inline constexpr std::size_t kDirectoryEntrySize = 9;  // code byte, start and size

// Preview entry kinds.
inline constexpr std::uint8_t kEntryHeaderData = 1;
inline constexpr std::uint8_t kEntryBitmap = 2;
inline constexpr std::uint8_t kEntryMetafile = 3;
inline constexpr std::uint8_t kEntryPng = 6;  // a PNG picture, in drawings of 2013 and later

// What the preview directory lists: of each kind the last entry's start and size, and every bitmap entry.
struct PreviewDirectory {
  bool DirectoryValid = false;
  bool HasBitmap = false;
  bool HasMetafile = false;
  std::int32_t HeaderDataStart = 0;
  std::int32_t HeaderDataSize = 0;
  std::int32_t BitmapStart = 0;
  std::int32_t BitmapSize = 0;
  std::int32_t MetafileStart = 0;
  std::int32_t MetafileSize = 0;
  bool HasPng = false;  // recorded with --all-releases only
  std::int32_t PngStart = 0;
  std::int32_t PngSize = 0;
  // The bitmap entries in order, for a choice among several (--all-releases).
  int Bitmaps = 0;
  std::int32_t BitmapStarts[kMaxEntryCount] = {};
  std::int32_t BitmapSizes[kMaxEntryCount] = {};
};

// Reads the image seeker, the drawing header's offset of the preview directory: false in *found, with nothing
// read, when the drawing is too short to hold it.
Error ReadImageSeeker(Platform& platform, DrawingReader& drawing, bool* found, std::int32_t* seeker);

// Reads the preview directory at seeker and records its entries; DirectoryValid is false when its room, sentinel,
// size or entry count tells that there is none. PNG entries count with allReleases only.
Error ReadPreviewDirectory(Platform& platform, DrawingReader& drawing, std::int32_t seeker, bool allReleases,
                           PreviewDirectory* directory);

}  // namespace dwg2sld
