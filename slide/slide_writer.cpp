// The slide file: header, coloured vectors in blocks of a hundred, end record.
#include "slide/slide_writer.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/report_locations.h"

namespace dwg2sld {
namespace {

Error BeginAndWriteHeader(SlideSink& sink, std::uint16_t highX, std::uint16_t highY, Location beginStep,
                          Location headerStep) {
  DWG2SLD_TRY(sink.Begin(beginStep));
  std::uint8_t header[kSlideHeaderSize];
  std::copy(std::begin(kSlideIdString), std::end(kSlideIdString), header + kSlideIdField);
  header[kSlideTypeField] = kSlideTypeIndicator;
  header[kSlideLevelField] = kSlideLevelIndicator;
  StoreLe16(header + kSlideHighXField, highX);
  StoreLe16(header + kSlideHighYField, highY);
  StoreLe32(header + kSlideAspectRatioField, static_cast<std::uint32_t>(AspectRatio(highX, highY)));
  StoreLe16(header + kSlideHardwareFillField, kSlideHardwareFill);
  StoreLe16(header + kSlideTestNumberField, kSlideTestNumber);
  return sink.Write(header, sizeof header, headerStep);
}

Error WriteEndAndCommit(SlideSink& sink, Location endStep, Location commitStep) {
  DWG2SLD_TRY(sink.Write(kEndRecord, sizeof kEndRecord, endStep));
  return sink.Commit(commitStep);
}

}  // namespace

std::int32_t AspectRatio(std::uint16_t highX, std::uint16_t highY) {
  const double width = static_cast<double>(highX) + 1.0;
  const double height = static_cast<double>(highY) + 1.0;
  // Callers keep their frames near 4:3; the clamp only keeps the conversion defined for any pair of extents.
  const double ratio = width / height * 10000000.0;
  return ratio >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(ratio);
}

bool SlideFrameFits(std::int64_t width, std::int64_t height) {
  return width <= kMaxFromXDots / kDotsPerPixel && height <= kMaxDots / kDotsPerPixel;
}

Error BeginSlide(SlideSink& sink, std::int64_t frameWidth, std::int64_t frameHeight) {
  return BeginAndWriteHeader(sink, static_cast<std::uint16_t>(kDotsPerPixel * frameWidth - 1),
                             static_cast<std::uint16_t>(kDotsPerPixel * frameHeight - 1), kCreateSlide,
                             kWriteSlideHeader);
}

Error FlushVectorBuffer(ConversionContext& context, SlideSink& sink) {
  context.Slide.BufferedCount = 0;
  return sink.Write(context.Slide.VectorBuffer.data(), context.Slide.VectorBuffer.size(), kWriteVectorBlock);
}

Error FinishSlide(ConversionContext& context, SlideSink& sink) {
  if (context.Slide.BufferedCount > 0) {
    const std::size_t size = kVectorRecordSize * static_cast<std::size_t>(context.Slide.BufferedCount);
    context.Slide.BufferedCount = 0;
    DWG2SLD_TRY(sink.Write(context.Slide.VectorBuffer.data(), size, kWriteLastVectors));
  }
  return WriteEndAndCommit(sink, kWriteEndRecord, kCommitSlide);
}

Error WriteBlankSlide(SlideSink& sink) {
  DWG2SLD_TRY(BeginAndWriteHeader(sink, kBlankHighX, kBlankHighY, kCreateBlankSlide, kWriteBlankHeader));
  return WriteEndAndCommit(sink, kWriteBlankEndRecord, kCommitBlankSlide);
}

}  // namespace dwg2sld
