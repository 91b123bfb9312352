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

// What a run of several arguments does before each of its console writes (the driver's): the text of the write
// is handed over and may be changed.
class ConsoleTurns {
 public:
  virtual ~ConsoleTurns() = default;
  virtual void BeforeWrite(std::string& text) = 0;

 protected:
  ConsoleTurns() = default;
  ConsoleTurns(const ConsoleTurns&) = default;
  ConsoleTurns& operator=(const ConsoleTurns&) = default;
};

// The state of one run, made of the parts that the run's stages own.
struct ConversionContext {
  explicit ConversionContext(Platform& platform) : System(platform) {}

  Platform& System;

  // The driver's: the options, the names, and the drawing it opens for the stages to read.
  bool AllReleases = false;  // the drawings of releases 2004 to 2018 and their pictures are converted too
  bool Entities = false;     // an ASCII DXF drawing's slide is drawn from its entities, not from its preview
  std::string DrawingName;
  std::string SlideName;
  DrawingReader Drawing;
  // The console text not yet written, and where its one write stands in the run.
  std::string ConsoleText;
  Location ConsoleWhere{};
  // What a run of several arguments does before each console write; null where the text goes out as it is.
  ConsoleTurns* Turns = nullptr;

  // The drawing's release, as its reading found it: the slide's stamp tells it.
  std::uint8_t ReleaseIndex = kReleaseUnknown;

  // The slide writer's.
  SlideOutput Slide;
};

}  // namespace dwg2sld
