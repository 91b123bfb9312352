// The slide records of the entity drawing's vectors: a colour record where the colour changes, and each vector as
// the shortest record that holds it.
#include "slide/dot_vectors.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/report_locations.h"
#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

bool FitsOffset(int delta) { return delta >= kMinRecordOffset && delta <= kMaxRecordOffset; }

std::uint8_t OffsetByte(int delta) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(delta)); }

}  // namespace

Error SlideDotVectors::WriteHeader(const DotFrame& frame, Location beginStep, Location headerStep) {
  DWG2SLD_TRY(sink_.Begin(beginStep));
  std::uint8_t header[kSlideHeaderSize];
  std::copy(std::begin(kSlideIdString), std::end(kSlideIdString), header + kSlideIdField);
  header[kSlideTypeField] = kSlideTypeIndicator;
  header[kSlideLevelField] = kSlideLevelIndicator;
  StoreLe16(header + kSlideHighXField, frame.HighX);
  StoreLe16(header + kSlideHighYField, frame.HighY);
  StoreLe32(header + kSlideAspectRatioField, static_cast<std::uint32_t>(frame.AspectRatio));
  StoreLe16(header + kSlideHardwareFillField, kSlideHardwareFill);
  StoreLe16(header + kSlideTestNumberField, kSlideTestNumber);
  return sink_.Write(header, sizeof header, headerStep);
}

Error SlideDotVectors::Begin(const DotFrame& frame) {
  filled_ = 0;
  hasLast_ = false;
  color_ = -1;
  records_ = 0;
  return WriteHeader(frame, kCreateSlide, kWriteSlideHeader);
}

Error SlideDotVectors::Put(const std::uint8_t* data, std::size_t size) {
  if (filled_ + size > block_.size()) {
    DWG2SLD_TRY(sink_.Write(block_.data(), filled_, kWriteVectorBlock));
    filled_ = 0;
  }
  std::memcpy(block_.data() + filled_, data, size);
  filled_ += size;
  return kOk;
}

Error SlideDotVectors::Vector(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                              std::uint8_t color) {
  if (color != color_) {
    const std::uint8_t record[kColorRecordSize] = {color, kColorRecordMark};
    DWG2SLD_TRY(Put(record, sizeof record));
    color_ = color;
  }
  ++records_;
  // The end that is not the last point is the new one; a vector that starts or ends at the last point needs only it.
  int fromX = x2, fromY = y2, toX = x1, toY = y1;
  if (hasLast_ && x2 == lastX_ && y2 == lastY_) std::swap(fromX, toX), std::swap(fromY, toY);
  if (hasLast_ && toX == lastX_ && toY == lastY_ && FitsOffset(fromX - lastX_) && FitsOffset(fromY - lastY_)) {
    const std::uint8_t record[kCommonEndpointRecordSize] = {OffsetByte(fromX - lastX_), kCommonEndpointMark,
                                                            OffsetByte(fromY - lastY_)};
    lastX_ = fromX;
    lastY_ = fromY;
    return Put(record, sizeof record);
  }
  if (hasLast_ && FitsOffset(fromX - lastX_) && FitsOffset(fromY - lastY_) && FitsOffset(toX - lastX_) &&
      FitsOffset(toY - lastY_)) {
    const std::uint8_t record[kOffsetVectorRecordSize] = {OffsetByte(fromX - lastX_), kOffsetVectorMark,
                                                          OffsetByte(fromY - lastY_), OffsetByte(toX - lastX_),
                                                          OffsetByte(toY - lastY_)};
    lastX_ = fromX;
    lastY_ = fromY;
    return Put(record, sizeof record);
  }
  std::uint8_t record[kFullVectorRecordSize];
  StoreLe16(record, static_cast<std::uint16_t>(fromX));
  StoreLe16(record + 2, static_cast<std::uint16_t>(fromY));
  StoreLe16(record + 4, static_cast<std::uint16_t>(toX));
  StoreLe16(record + 6, static_cast<std::uint16_t>(toY));
  hasLast_ = true;
  lastX_ = fromX;
  lastY_ = fromY;
  return Put(record, sizeof record);
}

Error SlideDotVectors::Finish() {
  if (filled_ > 0) {
    DWG2SLD_TRY(sink_.Write(block_.data(), filled_, kWriteLastVectors));
    filled_ = 0;
  }
  DWG2SLD_TRY(sink_.Write(kEndRecord, sizeof kEndRecord, kWriteEndRecord));
  return sink_.Commit(kCommitSlide);
}

Error SlideDotVectors::Blank() {
  const DotFrame blank{kBlankHighX, kBlankHighY, AspectRatio(kBlankHighX, kBlankHighY)};
  DWG2SLD_TRY(WriteHeader(blank, kCreateBlankSlide, kWriteBlankHeader));
  DWG2SLD_TRY(sink_.Write(kEndRecord, sizeof kEndRecord, kWriteBlankEndRecord));
  return sink_.Commit(kCommitBlankSlide);
}

}  // namespace dwg2sld
