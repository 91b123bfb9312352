// The slide writer's side of the run extraction: rows of single pixels, a word of them at a time.
#include "slide/vector_sink.h"

#include <bit>
#include <cstddef>

#include "core/byte_order.h"
#include "core/byte_words.h"

namespace dwg2sld {
namespace {

// The first eight bytes of the record of a single pixel in the row at y, less its colour and column: the colour
// record's mark and the from-Y; the to-Y follows in the last two bytes.
template <DotPlacement Placement>
std::uint64_t SingleRecordRow(std::uint16_t y) {
  return std::uint64_t{kColorRecordMark} << 8 | std::uint64_t{PositionDot<Placement>(y)} << 32;
}

// The from-X and to-X of a single pixel's record for column position x.
template <DotPlacement Placement>
std::uint64_t ColumnPart(std::uint16_t x) {
  const std::uint64_t dots = PositionDot<Placement>(x);
  return dots << 16 | dots << 48;
}

// What the column part of a single pixel's record grows by from one column to the next.
constexpr std::uint64_t kNextColumn = std::uint64_t{kDotsPerPixel} << 16 | std::uint64_t{kDotsPerPixel} << 48;

// The records of the eight pixels at p, none of colour 0: the first record's first eight bytes are head with the
// colour added, each further pixel is a column on; every to-Y is toY dots.
void StoreEightSingles(std::uint8_t* record, const std::uint8_t* p, std::uint64_t head, std::uint16_t toY) {
  for (std::int32_t k = 0; k < kWordBytes; ++k) {
    StoreLe64(record + k * kVectorRecordSize, (head + k * kNextColumn) | p[k]);
    StoreLe16(record + k * kVectorRecordSize + 8, toY);
  }
}

}  // namespace

// Kept out of line, and its rare paths too, so that its loop keeps what it needs in registers across the
// records it stores.
template <DotPlacement Placement>
Error PlacedVectorSink<Placement>::Singles(const std::uint8_t* const p, const std::int32_t n, const std::int32_t first,
                                           const std::uint16_t y) {
  ConversionContext& context = context_;
  // The records go straight into the vector buffer, its fill kept in locals: the records' byte stores would
  // otherwise make the compiler read the fill back from the context after every one.
  std::uint8_t* const buffer = context.Slide.VectorBuffer.data();
  std::uint8_t* record = buffer + kVectorRecordSize * context.Slide.BufferedCount;
  std::uint8_t* const full = buffer + kVectorRecordSize * kVectorBufferRecords;
  const auto next = [&]() -> Error {
    record += kVectorRecordSize;
    if (record != full) return kOk;
    context.Slide.BufferedCount = kVectorBufferRecords;
    record = buffer;
    return FlushVectorBuffer(context, sink_);
  };
  const std::uint16_t toY = PositionDot<Placement>(y);
  std::int32_t i = 0;
  // The record of pixel i + k, which is not 0: head is the first eight bytes of pixel i's record less its colour,
  // and each pixel after it is a column on, which holds while the row's positions stay below 65536 dots.
  const auto storeSingle = [&](std::uint64_t head, std::int32_t k) {
    StoreLe64(record, (head + static_cast<std::uint64_t>(k) * kNextColumn) | p[i + k]);
    StoreLe16(record + 8, toY);
  };
  // When every position of the row stays below 65536 dots, the records of a word of pixels are made from one
  // another by counting the columns up in place.
  if (std::endian::native == std::endian::little && (std::int64_t{n} + first) * kDotsPerPixel < 65536) {
    const std::uint64_t rowPart = SingleRecordRow<Placement>(y);
    for (; i + kWordBytes <= n; i += kWordBytes) {
      const Word pixels = LoadWord(p + i);
      if (pixels == 0) continue;
      Word set = NonZeroBytes(pixels);
      const std::uint64_t head = rowPart | ColumnPart<Placement>(static_cast<std::uint16_t>(i + first));
      if (full - record > std::ptrdiff_t{kWordBytes * kVectorRecordSize}) {
        // Room for all eight: the buffer cannot fill up here.
        if (set == kHigh) {
          StoreEightSingles(record, p + i, head, toY);
          record += kWordBytes * kVectorRecordSize;
          continue;
        }
        do {
          storeSingle(head, FirstMarked(set));
          set &= set - 1;
          record += kVectorRecordSize;
        } while (set != 0);
        continue;
      }
      do {
        storeSingle(head, FirstMarked(set));
        set &= set - 1;
        DWG2SLD_TRY(next());
      } while (set != 0);
    }
  }
  for (; i < n; ++i) {
    if (p[i] == 0) continue;
    storeSingle(SingleRecordRow<Placement>(y) | ColumnPart<Placement>(static_cast<std::uint16_t>(i + first)), 0);
    DWG2SLD_TRY(next());
  }
  context.Slide.BufferedCount = static_cast<std::uint8_t>((record - buffer) / kVectorRecordSize);
  return kOk;
}

template class PlacedVectorSink<DotPlacement::Classic>;
template class PlacedVectorSink<DotPlacement::Centred>;

}  // namespace dwg2sld
