// Colours to drawing colour numbers: the nearest colour number, a palette entry's, and the background rule.
#include "preview/color_numbers.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "preview/bitmap_header.h"
#include "preview/color_table.h"
#include "preview/palette_cells.h"

namespace dwg2sld {
namespace {

constexpr std::uint8_t kBlackColorNumber = 7;
constexpr std::int32_t kFarDistance = 10000000;      // beyond any distance of two colours
constexpr std::uint32_t kLargestColor = 0x00FFFFFF;  // white; every pixel value above it is not drawn

// The background is looked for among buckets of colours that share their upper 10 bits (red and the upper two
// bits of green), each bucket's colours told apart by their lower 14 bits.
constexpr int kBucketShift = 14;
constexpr std::size_t kBuckets = std::size_t{1} << (24 - kBucketShift);
constexpr std::uint32_t kLowMask = (std::uint32_t{1} << kBucketShift) - 1;
constexpr std::size_t kLowValues = std::size_t{1} << kBucketShift;
constexpr std::uint32_t kNotGathered = std::numeric_limits<std::uint32_t>::max();

// A bucket is counted out in a pass of its own while it holds at least this share of the pixels (a line
// drawing's ground); the rest are gathered in one pass, their lower bits side by side.
constexpr std::size_t kOwnPassShare = 16;
constexpr int kMostOwnPasses = 2;

// The working memory of one mapping, in one block from the platform.
struct Tables {
  std::uint32_t BucketCount[kBuckets];  // drawn pixels per bucket
  std::uint32_t LowCount[kLowValues];   // pixels per lower 14 bits, in the bucket being counted; kept all 0
  std::uint32_t GatherAt[kBuckets];     // where a gathered bucket's next pixel goes, kNotGathered if it is not
  std::uint16_t Order[kBuckets];        // buckets, the fullest first, the lower first of equally full
};

// The most frequent colour so far and how many pixels hold it; count 0 while none is found.
struct Mode {
  std::uint32_t Color = kNotDrawn;
  std::uint32_t Count = 0;
};

// Calls each(value, i) for the count pixels in order, but run(value, i) instead for each block of eight from i on
// that holds one value throughout: pictures of drawings hold long runs, so a pass over them takes a step for
// eight of their pixels, and one over noise a comparison of eight pixels more.
template <class Each, class Run>
inline void ForEachPixel(const std::uint32_t* pixels, std::size_t count, Each each, Run run) {
  std::size_t i = 0;
  for (; count - i >= 8; i += 8) {
    const std::uint32_t value = pixels[i];
    const std::uint64_t pair = std::uint64_t{value} << 32 | value;
    std::uint64_t block[4];
    std::memcpy(block, pixels + i, sizeof block);
    if (((block[0] ^ pair) | (block[1] ^ pair) | (block[2] ^ pair) | (block[3] ^ pair)) == 0) {
      run(value, i);
    } else {
      for (std::size_t k = i; k < i + 8; ++k) each(pixels[k], k);
    }
  }
  for (; i < count; ++i) each(pixels[i], i);
}

// Takes the most frequent of a bucket's colours from its LowCount (the lowest of equally frequent ones), when it
// beats the mode so far or ties with it at a lower colour; LowCount is left all 0 again.
void TakeBucketMode(Tables& tables, std::uint32_t bucket, const std::uint16_t* lows, std::size_t size, Mode& mode) {
  std::uint32_t bestLow = 0;
  std::uint32_t bestCount = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t low = lows[i];
    const std::uint32_t count = tables.LowCount[low];
    if (count > bestCount || (count == bestCount && low < bestLow)) {
      bestCount = count;
      bestLow = low;
    }
  }
  for (std::size_t i = 0; i < size; ++i) tables.LowCount[lows[i]] = 0;
  const std::uint32_t color = bucket << kBucketShift | bestLow;
  if (bestCount > mode.Count || (bestCount == mode.Count && color < mode.Color)) mode = Mode{color, bestCount};
}

// Counts one bucket's colours in a pass over all pixels and takes their mode.
void CountOwnBucket(Tables& tables, const std::uint32_t* pixels, std::size_t count, std::uint32_t bucket, Mode& mode) {
  // kNotDrawn's bucket is beyond all.
  ForEachPixel(
      pixels, count,
      [&tables, bucket](std::uint32_t value, std::size_t) {
        if ((value >> kBucketShift) == bucket) ++tables.LowCount[value & kLowMask];
      },
      [&tables, bucket](std::uint32_t value, std::size_t) {
        if ((value >> kBucketShift) == bucket) tables.LowCount[value & kLowMask] += 8;
      });
  std::uint32_t bestLow = 0;
  std::uint32_t bestCount = 0;
  for (std::uint32_t low = 0; low < kLowValues; ++low) {
    if (tables.LowCount[low] > bestCount) {
      bestCount = tables.LowCount[low];
      bestLow = low;
    }
  }
  std::memset(tables.LowCount, 0, sizeof tables.LowCount);
  const std::uint32_t color = bucket << kBucketShift | bestLow;
  if (bestCount > mode.Count || (bestCount == mode.Count && color < mode.Color)) mode = Mode{color, bestCount};
}

// Gathers the lower bits of the pixels of the buckets Order[first..last) side by side and takes each one's mode;
// false when their memory cannot be had.
bool CountGatheredBuckets(Platform& platform, Tables& tables, const std::uint32_t* pixels, std::size_t count,
                          std::size_t first, std::size_t last, Mode& mode) {
  std::fill(std::begin(tables.GatherAt), std::end(tables.GatherAt), kNotGathered);
  std::size_t gathered = 0;
  for (std::size_t k = first; k < last; ++k) {
    tables.GatherAt[tables.Order[k]] = static_cast<std::uint32_t>(gathered);
    gathered += tables.BucketCount[tables.Order[k]];
  }
  auto* lows = static_cast<std::uint16_t*>(platform.Allocate(gathered * sizeof(std::uint16_t)));
  if (lows == nullptr) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t value = pixels[i];
    if (value > kLargestColor) continue;
    std::uint32_t& at = tables.GatherAt[value >> kBucketShift];
    if (at != kNotGathered) lows[at++] = static_cast<std::uint16_t>(value & kLowMask);
  }
  // Each GatherAt now points at the end of its bucket's lower bits.
  for (std::size_t k = first; k < last; ++k) {
    const std::uint32_t bucket = tables.Order[k];
    const std::uint32_t size = tables.BucketCount[bucket];
    const std::uint16_t* bucketLows = lows + (tables.GatherAt[bucket] - size);
    for (std::uint32_t i = 0; i < size; ++i) ++tables.LowCount[bucketLows[i]];
    TakeBucketMode(tables, bucket, bucketLows, size, mode);
  }
  platform.Release(lows);
  return true;
}

// The colour that most drawn pixels hold, the lowest of equally frequent ones; kNotDrawn when none is drawn.
// A colour's count is at most its bucket's, so the buckets are counted out, the fullest first, only until the
// next one holds fewer pixels than the mode found. The share that earns a bucket a pass of its own is of the
// whole picture, total pixels, of which the count given come first. False when the working memory cannot be had.
bool FindBackground(Platform& platform, Tables& tables, const std::uint32_t* pixels, std::size_t count,
                    std::size_t total, std::uint32_t* background) {
  std::memset(tables.BucketCount, 0, sizeof tables.BucketCount);
  std::memset(tables.LowCount, 0, sizeof tables.LowCount);
  ForEachPixel(
      pixels, count,
      [&tables](std::uint32_t value, std::size_t) {
        if (value <= kLargestColor) ++tables.BucketCount[value >> kBucketShift];
      },
      [&tables](std::uint32_t value, std::size_t) {
        if (value <= kLargestColor) tables.BucketCount[value >> kBucketShift] += 8;
      });
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) tables.Order[bucket] = static_cast<std::uint16_t>(bucket);
  std::sort(std::begin(tables.Order), std::end(tables.Order), [&tables](std::uint16_t a, std::uint16_t b) {
    return tables.BucketCount[a] > tables.BucketCount[b] || (tables.BucketCount[a] == tables.BucketCount[b] && a < b);
  });
  // Buckets that may still hold the mode: a bucket as full as the mode's count might hold one colour only, a
  // lower one than the mode's.
  Mode mode;
  auto mayHoldMode = [&](std::size_t k) {
    const std::uint32_t size = tables.BucketCount[tables.Order[k]];
    return size > 0 && size >= mode.Count;
  };
  std::size_t k = 0;
  for (int pass = 0; pass < kMostOwnPasses && k < kBuckets && mayHoldMode(k); ++pass, ++k) {
    if (tables.BucketCount[tables.Order[k]] < total / kOwnPassShare) break;
    CountOwnBucket(tables, pixels, count, tables.Order[k], mode);
  }
  std::size_t last = k;
  while (last < kBuckets && mayHoldMode(last)) ++last;
  if (last > k) {
    if (!CountGatheredBuckets(platform, tables, pixels, count, k, last, mode)) return false;
  }
  *background = mode.Count == 0 ? kNotDrawn : mode.Color;
  return true;
}

}  // namespace

std::uint8_t NearestColorNumber(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (red == 0 && green == 0 && blue == 0) return kBlackColorNumber;
  // Only the colour numbers that can be nearest to some colour of the cell are tried, in rising order, so that
  // the first of equally near ones still wins.
  const int cell =
      ((red >> kPaletteCellShift) * kPaletteCellsPerSide + (green >> kPaletteCellShift)) * kPaletteCellsPerSide +
      (blue >> kPaletteCellShift);
  std::int32_t bestDistance = kFarDistance;
  std::uint8_t best = 0;
  for (int k = kPaletteCellStart[cell]; k < kPaletteCellStart[cell + 1]; ++k) {
    const std::uint8_t number = kPaletteCellNumbers[k];
    const ColorNumberRgb& rgb = kColorNumberTable[number];
    const std::int32_t dr = red - rgb.Red;
    const std::int32_t dg = green - rgb.Green;
    const std::int32_t db = blue - rgb.Blue;
    const std::int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = number;
    }
  }
  return best;
}

void PaletteNumbersByBackground(const std::uint32_t* rgb, const std::uint32_t* counts, std::size_t entries,
                                std::uint8_t* numbers) {
  // The pixels of each colour: the indices that share a colour add up (a palette may repeat one). Only the
  // indices that some pixel holds take part, in the order of their colours, so the first colour of the most
  // pixels is the lowest of them.
  struct Held {
    std::uint32_t Rgb;
    std::uint64_t Count;
  };
  Held held[kPaletteEntries];
  std::size_t colors = 0;
  for (std::size_t i = 0; i < entries && i < std::size(held); ++i)
    if (rgb[i] != kNotDrawn && counts[i] > 0) held[colors++] = Held{rgb[i], counts[i]};
  std::sort(held, held + colors, [](const Held& a, const Held& b) { return a.Rgb < b.Rgb; });
  std::uint32_t background = kNotDrawn;
  std::uint64_t most = 0;
  for (std::size_t k = 0; k < colors;) {
    std::uint64_t sum = 0;
    std::size_t end = k;
    for (; end < colors && held[end].Rgb == held[k].Rgb; ++end) sum += held[end].Count;
    if (sum > most) {
      most = sum;
      background = held[k].Rgb;
    }
    k = end;
  }
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t value = rgb[i];
    numbers[i] = value == kNotDrawn || value == background
                     ? 0
                     : NearestColorNumber(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value));
  }
}

Error MapTrueColors(Platform& platform, const std::uint32_t* pixels, std::size_t count, std::size_t total,
                    std::uint8_t* colorNumbers, Location where) {
  const Error exhausted = CheckedOperation(kErrorOutOfMemory, where);
  // Counts are 32-bit: a picture of more pixels could not be held in memory beside its canvas anyway.
  if (total > std::numeric_limits<std::uint32_t>::max()) return exhausted;
  auto* tables = static_cast<Tables*>(platform.Allocate(sizeof(Tables)));
  if (tables == nullptr) return exhausted;
  std::uint32_t background = kNotDrawn;
  if (!FindBackground(platform, *tables, pixels, count, total, &background)) {
    platform.Release(tables);
    return exhausted;
  }
  // Pixel i is read before colour number i is stored, and that store reaches no pixel after i (colour number i
  // lies in pixel i / 4), so the colour numbers may overwrite the pixels. Runs of one colour, as drawings have, are
  // looked up once.
  std::uint32_t lastValue = kNotDrawn;
  std::uint8_t lastNumber = 0;
  auto numberOf = [&lastValue, &lastNumber, background](std::uint32_t value) {
    if (value != lastValue) {
      lastValue = value;
      lastNumber = value > kLargestColor || value == background
                       ? 0
                       : NearestColorNumber(static_cast<std::uint8_t>(value >> 16),
                                            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
    }
    return lastNumber;
  };
  ForEachPixel(
      pixels, count, [&](std::uint32_t value, std::size_t i) { colorNumbers[i] = numberOf(value); },
      [&](std::uint32_t value, std::size_t i) { std::memset(colorNumbers + i, numberOf(value), 8); });
  platform.Release(tables);
  return kOk;
}

}  // namespace dwg2sld
