// The slide file: header, coloured vectors in blocks of a hundred, end record.
#pragma once

#include <cstdint>

#include "core/byte_order.h"
#include "core/conversion_context.h"
#include "core/error.h"
#include "core/slide_sink.h"
#include "core/slide_start.h"

namespace dwg2sld {

// The slide header, 31 bytes: its fields as offsets from the file's start, and their fixed values.
inline constexpr std::size_t kSlideIdField = 0;             // the id string, 17 bytes
inline constexpr std::size_t kSlideTypeField = 17;          // type indicator
inline constexpr std::size_t kSlideLevelField = 18;         // level indicator
inline constexpr std::size_t kSlideHighXField = 19;         // high X dot, 2 bytes
inline constexpr std::size_t kSlideHighYField = 21;         // high Y dot, 2 bytes
inline constexpr std::size_t kSlideAspectRatioField = 23;   // aspect ratio x 10,000,000, 4 bytes
inline constexpr std::size_t kSlideHardwareFillField = 27;  // hardware fill, 2 bytes
inline constexpr std::size_t kSlideTestNumberField = 29;    // test number, 2 bytes
inline constexpr std::size_t kSlideHeaderSize = 31;
inline constexpr std::uint8_t kSlideIdString[17] = {'A', 'u', 't', 'o', 'C',  'A',  'D',  ' ', 'S',
                                                    'l', 'i', 'd', 'e', 0x0D, 0x0A, 0x1A, 0x00};
inline constexpr std::uint8_t kSlideTypeIndicator = 0x56;
inline constexpr std::uint8_t kSlideLevelIndicator = 0x02;
inline constexpr std::uint16_t kSlideHardwareFill = 2;
inline constexpr std::uint16_t kSlideTestNumber = 0x1234;  // shows a reader that 2-byte values are low byte first
inline constexpr std::uint8_t kColorRecordMark = 0xFF;     // high byte of a colour record
inline constexpr int kVectorRecordSize = 10;               // colour record (2 bytes) and vector record (8 bytes)
inline constexpr int kVectorBufferRecords = 100;           // records per write to the slide
inline constexpr std::uint16_t kDotsPerPixel = 5;          // slide dots along each side of a canvas pixel
inline constexpr std::int64_t kMaxFromXDots = 0x7FFF;      // a vector's from-X: its high byte below 0x80 marks it
inline constexpr std::int64_t kMaxDots = 0xFFFF;           // every other position: 16 bits
static_assert(kVectorRecordSize * kVectorBufferRecords == kVectorBufferBytes, "the vector buffer holds 100 records");
inline constexpr std::uint8_t kEndRecord[2] = {0x00, 0xFC};
inline constexpr std::uint16_t kBlankHighX = 255;
inline constexpr std::uint16_t kBlankHighY = 188;

// (highX + 1) / (highY + 1) x 10,000,000, truncated.
std::int32_t AspectRatio(std::uint16_t highX, std::uint16_t highY);

// Whether a frame of width x height pixels fits the slide: every position of it in 16 bits of dots, and every
// vector's from-X below 0x8000.
bool SlideFrameFits(std::int64_t width, std::int64_t height);

// Starts the slide of a frame of width x height pixels (which SlideFrameFits) in sink: its header with the
// frame's extents in dots. The slide's later writes go to the same sink.
Error BeginSlide(SlideSink& sink, std::int64_t frameWidth, std::int64_t frameHeight);
// The start of a slide in sink, for a stage that begins it (BeginSlide).
class SlideBeginning final : public SlideStart {
 public:
  explicit SlideBeginning(SlideSink& sink) : sink_(sink) {}
  Error Begin(std::int64_t frameWidth, std::int64_t frameHeight) override {
    return BeginSlide(sink_, frameWidth, frameHeight);
  }

 private:
  SlideSink& sink_;
};

// Writes the full vector buffer to the slide and empties it.
Error FlushVectorBuffer(ConversionContext& context, SlideSink& sink);

// Stores one vector record: its colour record, then from-X, from-Y, to-X and to-Y in dots, all little-endian;
// the first eight bytes go in one store.
inline void StoreVectorRecord(std::uint8_t* record, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                              std::uint16_t y2, std::uint8_t colorNumber) {
  const auto dots = [](std::uint16_t position) {
    return std::uint64_t{static_cast<std::uint16_t>(position * kDotsPerPixel)};
  };
  StoreLe64(record,
            colorNumber | std::uint64_t{kColorRecordMark} << 8 | dots(x1) << 16 | dots(y1) << 32 | dots(x2) << 48);
  StoreLe16(record + 8, static_cast<std::uint16_t>(y2 * kDotsPerPixel));
}

// Appends one coloured vector; positions are pixels, scaled here to dots. Inline, since run extraction calls it
// once for every vector.
inline Error AddVector(ConversionContext& context, SlideSink& sink, std::uint16_t x1, std::uint16_t y1,
                       std::uint16_t x2, std::uint16_t y2, std::uint8_t colorNumber) {
  StoreVectorRecord(context.Slide.VectorBuffer.data() + kVectorRecordSize * context.Slide.BufferedCount, x1, y1, x2, y2,
                    colorNumber);
  if (++context.Slide.BufferedCount < kVectorBufferRecords) return kOk;
  return FlushVectorBuffer(context, sink);
}
// Writes the vectors still buffered and the end record, and commits the slide.
Error FinishSlide(ConversionContext& context, SlideSink& sink);
// Writes the blank slide, header and end record, into sink and commits it.
Error WriteBlankSlide(SlideSink& sink);

}  // namespace dwg2sld
