// Slides collected for a slide library, in one scratch file.
#include "slide/slide_collector.h"

namespace dwg2sld {

SlideCollector::~SlideCollector() {
  if (scratch_ != kNoFile) static_cast<void>(platform_.Close(scratch_));  // nothing of it is kept
}

Error SlideCollector::Begin(Location where) {
  if (scratch_ == kNoFile) DWG2SLD_TRY(CheckedOperation(platform_.CreateScratch(nearName_, &scratch_), where));
  // After a failed write the file holds what the system stored of it: the next slide starts at its real end.
  if (endUnknown_) DWG2SLD_TRY(CheckedOperation(platform_.Size(scratch_, &end_), where));
  endUnknown_ = false;
  start_ = end_;
  committed_ = false;
  return kOk;
}

Error SlideCollector::Write(const std::uint8_t* data, std::size_t size, Location where) {
  if (const int number = platform_.Write(scratch_, data, size)) {
    endUnknown_ = true;  // a short write may have stored part of the block
    return CheckedOperation(number, where);
  }
  end_ += static_cast<std::int64_t>(size);
  return kOk;
}

Error SlideCollector::Commit(Location) {
  committed_ = true;
  return kOk;
}

bool SlideCollector::TakeCommitted(std::int64_t* start, std::int64_t* size) {
  if (!committed_) return false;
  committed_ = false;
  *start = start_;
  *size = end_ - start_;
  return true;
}

}  // namespace dwg2sld
