// Slides collected for a slide library: each one written into one scratch file, back to back, and known by where
// it starts and its size, so that a library of many slides is never held in memory.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/slide_sink.h"
#include "platform/platform.h"

namespace dwg2sld {

class SlideCollector final : public SlideSink {
 public:
  // The scratch file is made beside nearName (the library's name) when the first slide begins.
  SlideCollector(Platform& platform, std::string nearName) : platform_(platform), nearName_(std::move(nearName)) {}
  SlideCollector(const SlideCollector&) = delete;
  SlideCollector& operator=(const SlideCollector&) = delete;
  ~SlideCollector() override;

  Error Begin(Location where) override;
  Error Write(const std::uint8_t* data, std::size_t size, Location where) override;
  Error Commit(Location where) override;

  // Whether a slide was committed since the last call, and where it is in the scratch file. The bytes of a slide
  // begun and never committed are simply never taken.
  bool TakeCommitted(std::int64_t* start, std::int64_t* size);

  // The scratch file, to read the slides back from; kNoFile before the first slide.
  FileHandle Scratch() const { return scratch_; }

 private:
  Platform& platform_;
  std::string nearName_;
  FileHandle scratch_ = kNoFile;
  std::int64_t end_ = 0;    // the scratch file's size
  std::int64_t start_ = 0;  // where the slide in progress begins
  bool committed_ = false;
  bool endUnknown_ = false;  // a write failed: the file's end is to be asked
};

}  // namespace dwg2sld
