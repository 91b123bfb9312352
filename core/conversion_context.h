// The state of one run: everything the operations of a conversion read and write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/drawing_reader.h"
#include "core/error.h"
#include "core/releases.h"
#include "platform/platform.h"

namespace dwg2sld {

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
};

// The slide writer's buffer of vectors not yet written; their records are laid out by slide/.
inline constexpr std::size_t kVectorBufferBytes = 1000;

// The slide being written: its file from BeginSlide to FinishSlide, and the vectors not yet written. The slide
// writer's alone.
struct SlideOutput {
  FileHandle File = kNoFile;
  // What stood at the slide's name when the driver probed it: the slide writer replaces it or writes into it.
  SlideTarget Target = SlideTarget::New;
  // The slide is written straight into an existing special file (a device, say), not through a temporary file.
  bool InPlace = false;
  // The release stamp is already on the slide: set through its handle before the slide was put in place.
  bool Stamped = false;
  std::array<std::uint8_t, kVectorBufferBytes> VectorBuffer{};
  std::uint8_t BufferedCount = 0;  // records in VectorBuffer
};

// The state of one run, made of the parts that the run's stages own.
struct ConversionContext {
  explicit ConversionContext(Platform& platform) : System(platform) {}

  Platform& System;

  // The driver's: the options, the names, and the drawing it opens for the stages to read.
  bool AllReleases = false;  // the drawings of releases 2004 to 2018 and their pictures are converted too
  std::string DrawingName;
  std::string SlideName;
  DrawingReader Drawing;
  // The console text not yet written, and where its one write stands in the run.
  std::string ConsoleText;
  Location ConsoleWhere{};

  // The drawing's reading: the release, the image seeker and the preview directory.
  std::uint8_t ReleaseIndex = kReleaseUnknown;
  bool HasImageSeeker = false;  // the drawing is long enough to hold it, and it was read
  std::int32_t ImageSeeker = 0;
  PreviewDirectory Directory;

  // The slide writer's.
  SlideOutput Slide;
};

}  // namespace dwg2sld
