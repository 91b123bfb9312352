// The run extraction's body, a template over the sink that takes the runs; instantiated where the sink is known.
//
// How it works. Nine passes, thresholds 128, 64, ..., 1 and 0, each a sweep of the rows and then of the columns;
// a run longer than the threshold goes to the sink and is cleared. The vectors and their order are exactly those
// of the plain sweep (vectorise/reference_sweep.h); the speed comes from not reading what cannot give a run.
// - Line bounds, every canvas: each line keeps the length of its longest run left, capped at 255; a sweep reads
//   only lines whose bound is above its threshold, and a sweep none of whose lines qualifies is left out. Rows are
//   searched sixteen pixels at a time for two equal pixels other than 0, where runs of two or more begin.
// - Bands: the columns of a canvas sixteen or more wide are read sixteen side by side, row by row, in storage
//   order; narrower canvases (and those over 65535 rows) are read column by column.
// - Singles: at threshold 0 every pixel left is a run of its own, and the sink takes a whole row at once.
// - Stretch lists, for mostly blank canvases (a quarter of the pixels drawn at most, sixteen wide or more): the
//   runs of two pixels or more of every row and column are listed once; the passes above 0 go over the lists,
//   and the last one over the drawn pixels, sixty-four blank ones passed at a time. On a large canvas the count
//   that finds it mostly blank also finds its last drawn row, and nothing below that row is read again.
// What each of these buys, in instructions, and how that is measured: bench/NOTES.md.
//
// Bounds. Canvases of up to 6,553,600 pixels (2560 x 2560). The lists and the bands keep positions, lengths and
// row numbers in 16 bits: they serve sides of 65535 pixels at most, the line bounds any canvas.
// Memory. Up to kMaxStackPixels pixels everything is on the stack and the platform is never called: tables of
// 1 KiB when rows and columns are 1024 or fewer in all, else 64 KiB of bounds and 16 KiB for the bands; lists
// in 16 KiB, or 192 KiB when they do not fit, for canvases of 1024 rows at most. Larger canvases take one block
// from the platform: for the lists at most one stretch of 9 bytes per two drawn pixels in each direction, so 2.25
// bytes a pixel and 20 a row at most; for the bounds a byte a line and 4 a row.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/byte_words.h"
#include "core/report_locations.h"
#include "vectorise/extract_runs.h"

namespace dwg2sld::extraction {
// Internal to the one file that instantiates the extraction for its sink, as the compiler then inlines the
// sweeps' parts that are called once into their callers.
namespace {

// Every line keeps a bound: no run of a colour other than 0 in it is longer than its bound. A sweep at threshold
// t reads only lines whose bound is above t, and a whole sweep is left out when no line's bound is. Bounds are
// capped at 255, which is above every threshold; a scanned line gets the exact length of its longest run left.
constexpr std::int32_t kBoundCap = 255;

// Sixteen columns side by side, one row of them a vector.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::int32_t kBandWidth = 16;

// Bit k set where lane k has its high bit set.
std::uint32_t HighBits(Lanes lanes) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
  std::uint32_t bits = 0;
  for (std::int32_t k = 0; k < 16; ++k) bits |= std::uint32_t{lanes[k] >> 7} << k;
  return bits;
#endif
}
// Pixels of a line whose positions, run lengths and row numbers are kept in 16 bits.
constexpr std::int32_t kMaxLinePixels = 65535;
// Rows of a canvas of at most kMaxStackPixels pixels that is a band wide.
constexpr std::int32_t kMaxBandRows = kMaxStackPixels / kBandWidth;

template <class Sink>
struct Extraction {
  Sink& Out;
  std::uint8_t* Canvas;
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t OffsetX;
  std::int32_t OffsetY;
  std::uint8_t* RowBound;
  std::uint8_t* ColumnBound;
  std::int32_t RowBoundMax;
  std::int32_t ColumnBoundMax;
  std::uint32_t* BandEnds;  // room for an entry a row, for the band scans; nullptr: each column on its own
};

// A run of row r (from 0) from column a to column b (from 0), as the slide writer takes it.
template <class Sink>
Error EmitRow(Extraction<Sink>& state, std::int32_t r, std::int32_t a, std::int32_t b, std::uint8_t color) {
  // Positions count from 1, and the frame offsets place the picture in its frame.
  const auto y = static_cast<std::uint16_t>(r + 1 + state.OffsetY);
  return state.Out.Run(static_cast<std::uint16_t>(a + 1 + state.OffsetX), y,
                       static_cast<std::uint16_t>(b + 1 + state.OffsetX), y, color);
}

template <class Sink>
Error EmitColumn(Extraction<Sink>& state, std::int32_t c, std::int32_t a, std::int32_t b, std::uint8_t color) {
  const auto column = static_cast<std::uint16_t>(c + 1 + state.OffsetX);
  return state.Out.Run(column, static_cast<std::uint16_t>(a + 1 + state.OffsetY), column,
                       static_cast<std::uint16_t>(b + 1 + state.OffsetY), color);
}

// The end of the run of color that goes on at position j of the n pixels at p, stride apart, read one by one.
std::int32_t RunEndApart(const std::uint8_t* p, std::int64_t stride, std::int32_t j, std::int32_t n,
                         std::uint8_t color) {
  std::int64_t at = j * stride;  // where pixel j stands
  std::int32_t left = n - j;
  for (; left > 0 && p[at] == color; --left) at += stride;
  return n - left;
}

// The end of the run of color that goes on at position j of the n pixels at p, a word at a time.
std::int32_t RunEnd(const std::uint8_t* p, std::int32_t j, std::int32_t n, std::uint8_t color) {
  const Word repeated = kOnes * color;
  while (j + kWordBytes <= n) {
    const Word differs = NonZeroBytes(LoadWord(p + j) ^ repeated);
    if (differs != 0) return j + FirstMarked(differs);
    j += kWordBytes;
  }
  return RunEndApart(p, 1, j, n, color);
}

// One more in each lane, 255 staying 255.
Lanes AddOneSaturated(Lanes lanes) {
#if defined(__SSE2__)
  return reinterpret_cast<Lanes>(_mm_adds_epu8(reinterpret_cast<__m128i>(lanes), _mm_set1_epi8(1)));
#else
  const Lanes full = Lanes{} + 255;
  return lanes - reinterpret_cast<Lanes>(lanes != full);
#endif
}

constexpr Lanes kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

Lanes LoadLanes(const std::uint8_t* p) {
  Lanes lanes;
  std::memcpy(&lanes, p, sizeof lanes);
  return lanes;
}

// Bit k set where pixel k of the sixteen in here is not 0 and equals the one after it, which is pixel k of
// next: where runs of two or more pixels go on.
std::uint32_t PairBits(Lanes here, Lanes next) {
  const Lanes zero{};
  return HighBits(reinterpret_cast<Lanes>(here == next) & reinterpret_cast<Lanes>(here != zero));
}

// The position of the next pair of equal pixels other than 0 from i on in the n at p, stride apart (always a
// run's start there, since i is), or n; pixels passed over are or'ed into passed. The pixels are read one by one.
std::int32_t NextPairApart(const std::uint8_t* p, std::int64_t stride, std::int32_t i, std::int32_t n,
                           std::uint8_t* passed) {
  std::int64_t at = i * stride;  // where pixel i stands
  while (i + 1 < n) {
    if (p[at] != p[at + stride]) {
      *passed |= p[at];
      at += stride;
      ++i;
    } else if (p[at] != 0) {
      return i;
    } else {
      // A run of 0 is passed over whole.
      const std::int32_t j = RunEndApart(p, stride, i + 2, n, 0);
      at += (j - i) * stride;
      i = j;
    }
  }
  if (i < n) *passed |= p[at];
  return n;
}

// NextPairApart for pixels side by side, read sixteen at a time. Kept out of line: inlined into the row scan, it
// takes more instructions than the call saves.
[[gnu::noinline]] std::int32_t NextPair(const std::uint8_t* p, std::int32_t i, std::int32_t n, std::uint8_t* passed) {
  const Lanes zero{};
  Lanes seen{};
  std::int32_t found = n;
  if (n >= kBandWidth) {
    for (; i + kBandWidth < n; i += kBandWidth) {
      const Lanes here = LoadLanes(p + i);
      const std::uint32_t pairs = PairBits(here, LoadLanes(p + i + 1));
      if (pairs != 0) {
        const std::int32_t ahead = std::countr_zero(pairs);
        found = i + ahead;
        seen |= here & reinterpret_cast<Lanes>(kLaneIndex < static_cast<std::uint8_t>(ahead));
        i = n;
        break;
      }
      seen |= here;
    }
    if (i < n) {
      // The last sixteen pixels of the line, those before i left out; the last one has no pixel after it.
      const std::int32_t last = n - kBandWidth;
      const Lanes here = LoadLanes(p + last);
      const Lanes next = __builtin_shufflevector(here, zero, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
      const std::int32_t start = i - last;
      const std::uint32_t pairs = PairBits(here, next) >> start << start;
      const std::int32_t end = pairs != 0 ? std::countr_zero(pairs) : kBandWidth;
      if (pairs != 0) found = last + end;
      seen |= here & reinterpret_cast<Lanes>(kLaneIndex >= static_cast<std::uint8_t>(start)) &
              reinterpret_cast<Lanes>(kLaneIndex < static_cast<std::uint8_t>(end));
    }
    std::uint8_t any = 0;
    for (std::int32_t k = 0; k < kBandWidth; ++k) any |= seen[k];
    *passed |= any;
    return found;
  }
  return NextPairApart(p, 1, i, n, passed);
}

// Emits the run of line (a row if kRows, else a column) from position i to j - 1 and clears it: its pixels are
// those from p on, stride apart.
template <bool kRows, class Sink>
Error TakeRun(Extraction<Sink>& state, std::int32_t line, std::uint8_t* p, std::int64_t stride, std::int32_t i,
              std::int32_t j, std::uint8_t color) {
  if constexpr (kRows) {
    DWG2SLD_TRY(EmitRow(state, line, i, j - 1, color));
    std::memset(p + i, 0, static_cast<std::size_t>(j - i));
  } else {
    DWG2SLD_TRY(EmitColumn(state, line, i, j - 1, color));
    for (std::int32_t k = i; k < j; ++k) p[k * stride] = 0;
  }
  return kOk;
}

// One line, a row if kRows, else a column, at a threshold of 1 or more: emits and clears each run longer than
// threshold; returns the new bound. A row's pixels are searched sixteen at a time; a column's, a row apart, one by
// one.
template <bool kRows, class Sink>
Error ScanLine(Extraction<Sink>& state, std::int32_t line, std::int32_t threshold, std::uint8_t* bound) {
  std::uint8_t* const p = kRows ? state.Canvas + std::int64_t{line} * state.Width : state.Canvas + line;
  const std::int64_t stride = kRows ? 1 : state.Width;
  const std::int32_t n = kRows ? state.Width : state.Height;
  std::int32_t longest = 0;
  std::uint8_t single = 0;  // pixels that make runs of their own, or'ed: any colour there makes the bound at least 1
  std::int32_t i = kRows ? NextPair(p, 0, n, &single) : NextPairApart(p, stride, 0, n, &single);
  while (i < n) {
    const std::uint8_t color = p[i * stride];
    const std::int32_t j = kRows ? RunEnd(p, i + 2, n, color) : RunEndApart(p, stride, i + 2, n, color);
    if (j - i > threshold) {
      DWG2SLD_TRY(TakeRun<kRows>(state, line, p, stride, i, j, color));
    } else {
      longest = std::max(longest, j - i);
    }
    i = kRows ? NextPair(p, j, n, &single) : NextPairApart(p, stride, j, n, &single);
  }
  *bound = static_cast<std::uint8_t>(longest > 0 ? std::min(longest, kBoundCap) : (single != 0 ? 1 : 0));
  return kOk;
}

template <class Sink>
Error SweepRows(Extraction<Sink>& state, std::int32_t threshold) {
  if (state.RowBoundMax <= threshold) return kOk;
  std::int32_t boundMax = 0;
  for (std::int32_t r = 0; r < state.Height; ++r) {
    std::uint8_t& bound = state.RowBound[r];
    if (bound > threshold) {
      if (threshold == 0) {
        // The sweeps at threshold 1 have taken every run of two pixels or more, so each pixel left that is not
        // 0 is a run of its own, a vector of length zero: the whole row goes to the sink at once.
        std::uint8_t* const row = state.Canvas + std::int64_t{r} * state.Width;
        DWG2SLD_TRY(
            state.Out.Singles(row, state.Width, 1 + state.OffsetX, static_cast<std::uint16_t>(r + 1 + state.OffsetY)));
        std::memset(row, 0, static_cast<std::size_t>(state.Width));
        bound = 0;
      } else {
        DWG2SLD_TRY(ScanLine<true>(state, r, threshold, &bound));
      }
    }
    boundMax = std::max<std::int32_t>(boundMax, bound);
  }
  state.RowBoundMax = boundMax;
  return kOk;
}

// Reads the sixteen columns from top on, side by side, row by row, n rows stride apart, and calls
// close(ended, lastRow, pairs, blank) wherever runs end: ended marks the columns whose runs end in lastRow, pairs
// holds the pixels of each column's run beyond its first, up to 255, and 0 in a run of colour 0, and blank marks
// the columns whose run is of colour 0.
template <typename Close>
void ScanBandRows(const std::uint8_t* const top, const std::int64_t stride, const std::int32_t n, Close&& close) {
  const Lanes zero{};
  Lanes previous = LoadLanes(top);
  Lanes pairs{};
  auto previousBlank = reinterpret_cast<Lanes>(previous == zero);
  const std::uint8_t* p = top + stride;
  for (std::int32_t r = 1; r < n; ++r, p += stride) {
    const Lanes row = LoadLanes(p);
    const auto same = reinterpret_cast<Lanes>(row == previous);
    if (HighBits(same) == 0xFFFF) {
      // A row like the one before, a blank one after a blank one above all: no run closes, each grows.
      pairs = AddOneSaturated(pairs) & ~previousBlank;
      continue;
    }
    close(~same, r - 1, pairs, previousBlank);
    pairs = AddOneSaturated(pairs) & same & ~previousBlank;
    previous = row;
    previousBlank = reinterpret_cast<Lanes>(row == zero);
  }
  close(~zero, n - 1, pairs, previousBlank);
}

// Sixteen columns from c on, side by side, at a threshold of 1 or more: emits and clears each run longer than
// threshold, column by column, and gives each column the exact length of its longest run left as its bound.
// The band is read row by row; the rows where some column's run closes long enough are noted, and the runs
// are taken afterwards in column order, each found from its last row upwards.
template <class Sink>
Error ScanBand(Extraction<Sink>& state, std::int32_t c, std::int32_t threshold) {
  std::uint8_t* const top = state.Canvas + c;
  const std::int64_t stride = state.Width;
  const std::int32_t n = state.Height;
  // At most one entry a row: the row (high 16 bits) and the columns whose runs end in it (low 16 bits).
  std::uint32_t* const ends = state.BandEnds;
  std::int32_t endCount = 0;
  std::uint32_t endColumns = 0;
  const Lanes least = Lanes{} + static_cast<std::uint8_t>(threshold);  // pixels beyond the first a run must have
  Lanes left{};  // length of the longest run of a colour other than 0 that stays
  ScanBandRows(top, stride, n, [&](const Lanes ended, std::int32_t lastRow, const Lanes pairs, const Lanes blank) {
    // Runs of colour 0 have no pairs, and threshold is 1 or more: they are never taken.
    const auto taken = reinterpret_cast<Lanes>(pairs >= least) & ended;
    const Lanes stays = ended & ~(taken | blank);
    const Lanes length = (pairs + 1) & stays;  // below threshold where a run stays, so no wrap
    left = left > length ? left : length;
    const std::uint32_t mask = HighBits(taken);
    if (mask != 0) {
      ends[endCount++] = static_cast<std::uint32_t>(lastRow) << 16 | mask;
      endColumns |= mask;
    }
  });
  for (std::int32_t k = 0; k < kBandWidth; ++k) state.ColumnBound[c + k] = left[k];

  // The runs, column by column and in each column from the top down.
  while (endColumns != 0) {
    const std::int32_t k = std::countr_zero(endColumns);
    endColumns &= endColumns - 1;
    const std::uint32_t bit = std::uint32_t{1} << k;
    for (std::int32_t e = 0; e < endCount; ++e) {
      if ((ends[e] & bit) == 0) continue;
      const auto last = static_cast<std::int32_t>(ends[e] >> 16);
      std::uint8_t* pixel = top + k + last * stride;
      const std::uint8_t color = *pixel;
      std::int32_t first = last;
      *pixel = 0;
      while (first > 0 && pixel[-stride] == color) {
        pixel -= stride;
        *pixel = 0;
        --first;
      }
      DWG2SLD_TRY(EmitColumn(state, c + k, first, last, color));
    }
  }
  return kOk;
}

// The vertical sweep at a threshold of 1 or more. (At threshold 0 the horizontal sweep has left nothing.)
template <class Sink>
Error SweepColumns(Extraction<Sink>& state, std::int32_t threshold) {
  if (state.ColumnBoundMax <= threshold) return kOk;
  std::int32_t boundMax = 0;
  if (state.Width >= kBandWidth && state.BandEnds != nullptr) {
    // Bands of sixteen columns; the last one is moved left to end at the canvas's edge. The columns it shares
    // with the band before have no run longer than threshold left, so it emits nothing in them again.
    for (std::int32_t c = 0; c < state.Width; c += kBandWidth) {
      c = std::min(c, state.Width - kBandWidth);
      std::uint8_t* bounds = state.ColumnBound + c;
      if (*std::max_element(bounds, bounds + kBandWidth) > threshold) DWG2SLD_TRY(ScanBand(state, c, threshold));
      boundMax = std::max<std::int32_t>(boundMax, *std::max_element(bounds, bounds + kBandWidth));
    }
  } else {
    for (std::int32_t c = 0; c < state.Width; ++c) {
      if (state.ColumnBound[c] > threshold) DWG2SLD_TRY(ScanLine<false>(state, c, threshold, &state.ColumnBound[c]));
      boundMax = std::max<std::int32_t>(boundMax, state.ColumnBound[c]);
    }
  }
  state.ColumnBoundMax = boundMax;
  return kOk;
}

constexpr int NextThreshold(int threshold) { return threshold > 0 ? threshold / 2 : -1; }

// A run of two pixels or more of one line of the canvas as decoded. Emitting only ever clears pixels, so every run
// of two or more that a later sweep finds lies inside one of these, as a stretch of the pixels there other than
// 0, which all hold the stretch's colour; and the pixels outside them make runs of one pixel only.
struct Stretch {
  std::uint16_t Line;    // row or column, from 0
  std::uint16_t Start;   // its first pixel's position in the line, from 0
  std::uint16_t Length;  // in pixels
  std::uint8_t Color;
};

// Rows of a small canvas that is swept by its stretches, at most: a band's scan notes its runs row by row, and
// its scratch shares the stack room with the lists.
constexpr std::int32_t kMaxListedRows = 1024;

// Stack room for the stretch lists. The lists are laid out from its top end down, next to the stack already in
// use, and the scratch of the band scans from its bottom end up, so that a small canvas's tables take few pages.
class Room {
 public:
  Room(std::uint8_t* bottom, std::uint8_t* top) : bottom_(bottom), top_(top) {}

  // count objects of type T, taken from the top; nullptr when there is no room.
  template <class T>
  T* TakeTop(std::size_t count) {
    const std::size_t bytes = count * sizeof(T) + alignof(T);
    if (bytes > Left()) return nullptr;
    top_ = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(top_) - count * sizeof(T)) &
                                           ~std::uintptr_t{alignof(T) - 1});
    return reinterpret_cast<T*>(top_);
  }
  // count objects of type T, taken from the bottom; nullptr when there is no room.
  template <class T>
  T* TakeBottom(std::size_t count) {
    const std::size_t bytes = count * sizeof(T) + alignof(T);
    if (bytes > Left()) return nullptr;
    const auto at = (reinterpret_cast<std::uintptr_t>(bottom_) + alignof(T) - 1) & ~std::uintptr_t{alignof(T) - 1};
    bottom_ = reinterpret_cast<std::uint8_t*>(at + count * sizeof(T));
    return reinterpret_cast<T*>(at);
  }
  std::uint8_t* Top() const { return top_; }
  std::size_t Left() const { return static_cast<std::size_t>(top_ - bottom_); }

 private:
  std::uint8_t* bottom_;
  std::uint8_t* top_;
};

// The stretches of one direction in sweep order, growing down through the room, and apart from them their
// bounds: no run left in a stretch is longer than its bound, which is capped like the line bounds. The bounds are
// read sixteen at a time; the sixteen after the last one hold 0.
struct StretchList {
  Stretch* Top = nullptr;     // stretch s is Top[-1 - s]
  std::int32_t Capacity = 0;  // stretches that fit, with their bounds
  std::int32_t Count = 0;
  std::uint8_t* Bounds = nullptr;

  Stretch& operator[](std::int32_t s) { return Top[-1 - s]; }
};

// An empty list at the room's top, with space for as many stretches as fit with their bounds.
StretchList StartList(Room& room) {
  StretchList list;
  list.Top = room.TakeTop<Stretch>(0);
  if (list.Top != nullptr) {
    const std::size_t left = room.Left();
    const std::size_t reserve = kBandWidth + 2 * alignof(Stretch);
    list.Capacity =
        left > reserve
            ? static_cast<std::int32_t>(std::min<std::size_t>((left - reserve) / (sizeof(Stretch) + 1), INT32_MAX))
            : 0;
  }
  return list;
}

std::uint8_t CappedBound(std::int32_t length) { return static_cast<std::uint8_t>(std::min(length, kBoundCap)); }

// Takes the listed stretches and their bounds from the room, each bound its stretch's length; false when the room
// has too little left for the bounds (a list of no stretches gets no capacity to check).
bool FinishList(Room& room, StretchList& list) {
  room.TakeTop<Stretch>(static_cast<std::size_t>(list.Count));
  list.Bounds = room.TakeTop<std::uint8_t>(static_cast<std::size_t>(list.Count) + kBandWidth);
  if (list.Bounds == nullptr) return false;
  for (std::int32_t s = 0; s < list.Count; ++s) list.Bounds[s] = CappedBound(list[s].Length);
  std::memset(list.Bounds + list.Count, 0, kBandWidth);
  return true;
}

// Sixty-four pixels from p on, or'ed lane by lane: all 0 where they are all 0.
Lanes OrOfFour(const std::uint8_t* p) {
  return (LoadLanes(p) | LoadLanes(p + kBandWidth)) | (LoadLanes(p + 2 * kBandWidth) | LoadLanes(p + 3 * kBandWidth));
}

constexpr std::int32_t kBlankStep = 4 * kBandWidth;  // pixels a mostly blank canvas is passed over by, at once

bool AllZero(Lanes lanes) { return HighBits(reinterpret_cast<Lanes>(lanes == Lanes{})) == 0xFFFF; }

// The position of the next pair of equal pixels other than 0 from i on in the n at p, or n; like NextPair
// without the pixels passed, thirty-two pixels a step.
std::int32_t NextPairFlat(const std::uint8_t* p, std::int32_t i, std::int32_t n) {
  for (; i + 2 * kBandWidth < n; i += 2 * kBandWidth) {
    const std::uint32_t bits = PairBits(LoadLanes(p + i), LoadLanes(p + i + 1)) |
                               PairBits(LoadLanes(p + i + kBandWidth), LoadLanes(p + i + kBandWidth + 1)) << kBandWidth;
    if (bits != 0) return i + std::countr_zero(bits);
  }
  for (; i + 1 < n; ++i) {
    if (p[i] != 0 && p[i] == p[i + 1]) return i;
  }
  return n;
}

// Lists the runs of two pixels or more of every row; false when the list has no room for them. The canvas is
// searched for pairs as one line, and a pair across a row's end is passed over.
template <class Sink>
bool ListRowStretches(const Extraction<Sink>& state, StretchList& list) {
  const std::uint8_t* const p = state.Canvas;
  const std::int32_t total = state.Width * state.Height;
  std::int32_t row = 0;
  std::int32_t rowEnd = state.Width;
  for (std::int32_t i = NextPairFlat(p, 0, total); i < total;) {
    while (i >= rowEnd) {
      ++row;
      rowEnd += state.Width;
    }
    if (i + 1 == rowEnd) {
      // The pair spans two rows: the next row starts a run.
      i = NextPairFlat(p, i + 1, total);
      continue;
    }
    const std::uint8_t color = p[i];
    const std::int32_t j = RunEnd(p, i + 2, rowEnd, color);
    if (list.Count == list.Capacity) return false;
    list[list.Count++] = {static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(i - (rowEnd - state.Width)),
                          static_cast<std::uint16_t>(j - i), color};
    i = NextPairFlat(p, j, total);
  }
  return true;
}

// The sweep at threshold 0 once the stretches are done: every pixel left is a run of its own, taken in storage
// order, which is row by row from the left.
template <class Sink>
Error ClearSingles(Extraction<Sink>& state) {
  std::uint8_t* const p = state.Canvas;
  const std::int32_t total = state.Width * state.Height;
  std::int32_t row = 0;
  std::int32_t rowStart = 0;
  const auto emit = [&](std::int32_t i) -> Error {
    while (i >= rowStart + state.Width) {
      ++row;
      rowStart += state.Width;
    }
    const std::int32_t column = i - rowStart;
    DWG2SLD_TRY(EmitRow(state, row, column, column, p[i]));
    p[i] = 0;
    return kOk;
  };
  const Lanes zero{};
  std::int32_t i = 0;
  for (; i + kBandWidth <= total; i += kBandWidth) {
    if (i + kBlankStep <= total && AllZero(OrOfFour(p + i))) {
      i += kBlankStep - kBandWidth;
      continue;
    }
    for (std::uint32_t set = ~HighBits(reinterpret_cast<Lanes>(LoadLanes(p + i) == zero)) & 0xFFFF; set != 0;
         set &= set - 1) {
      DWG2SLD_TRY(emit(i + std::countr_zero(set)));
    }
  }
  for (; i < total; ++i) {
    if (p[i] != 0) DWG2SLD_TRY(emit(i));
  }
  return kOk;
}

// Scratch of the band scans: an entry for each row where runs end, and the lengths of those runs.
struct BandScratch {
  std::uint32_t* Ends;    // the row (high 16 bits) and the columns whose runs end in it (low 16 bits)
  std::uint8_t* Lengths;  // each run's pixels beyond its first, up to 255, entry by entry in column order
};

// Lists the runs of two pixels or more of the sixteen columns from c on, but for the first skip of them, column
// by column and in each from the top down; false when the list has no room for them.
template <class Sink>
bool ListBandStretches(const Extraction<Sink>& state, std::int32_t c, std::int32_t skip, StretchList& list,
                       const BandScratch& scratch) {
  const std::uint8_t* const top = state.Canvas + c;
  const std::int64_t stride = state.Width;
  const std::int32_t n = state.Height;
  const std::uint32_t kept = 0xFFFFu >> skip << skip;
  std::int32_t endCount = 0;
  std::int32_t lengthCount = 0;
  std::int32_t inColumn[kBandWidth] = {};
  ScanBandRows(top, stride, n, [&](const Lanes ended, std::int32_t lastRow, const Lanes pairs, const Lanes) {
    const std::uint32_t mask = HighBits(reinterpret_cast<Lanes>(pairs != Lanes{}) & ended) & kept;
    if (mask == 0) return;
    scratch.Ends[endCount++] = static_cast<std::uint32_t>(lastRow) << 16 | mask;
    for (std::uint32_t m = mask; m != 0; m &= m - 1) {
      const std::int32_t k = std::countr_zero(m);
      scratch.Lengths[lengthCount++] = pairs[k];
      ++inColumn[k];
    }
  });

  // The runs were noted row by row; they go into the list column by column.
  if (lengthCount > list.Capacity - list.Count) return false;
  std::int32_t place[kBandWidth];
  for (std::int32_t k = 0, at = list.Count; k < kBandWidth; ++k) {
    place[k] = at;
    at += inColumn[k];
  }
  const std::uint8_t* length = scratch.Lengths;
  for (std::int32_t e = 0; e < endCount; ++e) {
    const auto last = static_cast<std::int32_t>(scratch.Ends[e] >> 16);
    for (std::uint32_t mask = scratch.Ends[e] & 0xFFFF; mask != 0; mask &= mask - 1) {
      const std::int32_t k = std::countr_zero(mask);
      const std::uint8_t* const column = top + k;
      const std::uint8_t color = column[last * stride];
      std::int32_t first = last - *length;
      if (*length++ == 255) {
        // Counted up to its cap: the run may begin further up.
        while (first > 0 && column[(first - 1) * stride] == color) --first;
      }
      list[place[k]++] = {static_cast<std::uint16_t>(c + k), static_cast<std::uint16_t>(first),
                          static_cast<std::uint16_t>(last - first + 1), color};
    }
  }
  list.Count += lengthCount;
  return true;
}

// One sweep over the stretches of one direction at a threshold of 1 or more: each run left in a stretch whose
// bound is above threshold is emitted and cleared if it is longer than threshold, and the stretch gets the exact
// length of its longest run left as its bound.
template <bool kRows, class Sink>
Error SweepStretches(Extraction<Sink>& state, StretchList& list, std::int32_t threshold) {
  const std::int64_t step = kRows ? 1 : state.Width;
  const Lanes least = Lanes{} + static_cast<std::uint8_t>(threshold);
  for (std::int32_t group = 0; group < list.Count; group += kBandWidth) {
    for (std::uint32_t due = HighBits(reinterpret_cast<Lanes>(LoadLanes(list.Bounds + group) > least)); due != 0;
         due &= due - 1) {
      const std::int32_t s = group + std::countr_zero(due);
      const Stretch stretch = list[s];
      std::uint8_t* const line =
          kRows ? state.Canvas + std::int64_t{stretch.Line} * state.Width : state.Canvas + stretch.Line;
      const std::int32_t end = stretch.Start + stretch.Length;
      std::int32_t longest = 0;
      for (std::int32_t i = stretch.Start; i < end;) {
        if (line[i * step] == 0) {
          ++i;
          continue;
        }
        std::int32_t j = i + 1;
        if constexpr (kRows) {
          j = RunEnd(line, j, end, stretch.Color);
        } else {
          while (j < end && line[j * step] != 0) ++j;
        }
        if (j - i > threshold) {
          DWG2SLD_TRY(TakeRun<kRows>(state, stretch.Line, line, step, i, j, stretch.Color));
        } else {
          longest = std::max(longest, j - i);
        }
        i = j;
      }
      list.Bounds[s] = CappedBound(longest);
    }
  }
  return kOk;
}

// The sum of the sixteen lanes.
std::int32_t LaneSum(Lanes lanes) {
#if defined(__SSE2__)
  const __m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(lanes), _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
#else
  std::int32_t sum = 0;
  for (std::int32_t k = 0; k < kBandWidth; ++k) sum += lanes[k];
  return sum;
#endif
}

// How many of the n pixels at p are other than 0 when at most a quarter of them are, else -1; then, when drawnEnd
// is given, every pixel from *drawnEnd on is 0. The blank ones are counted a block at a time, and the count stops
// once too few of them are left to come.
std::int32_t NonZeroIfMostlyBlank(const std::uint8_t* p, std::int32_t n, std::int32_t* drawnEnd = nullptr) {
  const std::int32_t needed = n - n / 4;
  // Sixteen counts of blank pixels, one a lane, each counted up to 255 at most before they are added up.
  constexpr std::int32_t kBlockSteps = 255;
  std::int32_t blank = 0;
  std::int32_t drawn = 0;  // the end of the last block counted that holds a pixel other than 0
  std::int32_t i = 0;
  while (n - i >= kBandWidth) {
    const std::int32_t steps = std::min(kBlockSteps, (n - i) / kBandWidth);
    Lanes counts{};
    for (const std::uint8_t* const end = p + i + steps * kBandWidth; p + i != end; i += kBandWidth)
      counts -= reinterpret_cast<Lanes>(LoadLanes(p + i) == Lanes{});
    const std::int32_t blockBlank = LaneSum(counts);
    blank += blockBlank;
    if (blockBlank != steps * kBandWidth) drawn = i;
    if (blank + (n - i) < needed) return -1;
  }
  for (; i < n; ++i) {
    if (p[i] == 0) {
      ++blank;
    } else {
      drawn = i + 1;
    }
  }
  if (drawnEnd != nullptr) *drawnEnd = drawn;
  return blank >= needed ? n - blank : -1;
}

enum class Listing { kSwept, kNoRoom };

constexpr std::size_t kSmallListRoom = 16 * 1024;   // bytes of stack for the lists of a small preview
constexpr std::size_t kLargeListRoom = 192 * 1024;  // and for those of any other that is swept by its stretches

// The nine passes over the stretches of a canvas at least a band wide, its sides at most 65535, with the room
// for the lists; kNoRoom, with the canvas untouched, when its stretches do not fit. The rows after the first
// drawnRows are all 0: they hold no stretch, and they are not read.
template <class Sink>
Listing ExtractListed(const CanvasView& canvas, Sink& sink, Room room, std::int32_t drawnRows, Error* error) {
  const auto height = static_cast<std::size_t>(canvas.Height);
  const BandScratch scratch{room.TakeBottom<std::uint32_t>(height), room.TakeBottom<std::uint8_t>(height * kBandWidth)};
  if (scratch.Ends == nullptr || scratch.Lengths == nullptr) return Listing::kNoRoom;
  Extraction<Sink> state{
      sink, canvas.Pixels, canvas.Width, drawnRows, canvas.OffsetX, canvas.OffsetY, nullptr, nullptr, 0, 0, nullptr};
  StretchList rows = StartList(room);
  if (!ListRowStretches(state, rows) || !FinishList(room, rows)) return Listing::kNoRoom;
  StretchList columns = StartList(room);
  for (std::int32_t c = 0; c < state.Width; c += kBandWidth) {
    const std::int32_t band = std::min(c, state.Width - kBandWidth);
    if (!ListBandStretches(state, band, c - band, columns, scratch)) return Listing::kNoRoom;
  }
  if (!FinishList(room, columns)) return Listing::kNoRoom;
  *error = [&]() -> Error {
    for (int threshold = kFirstRunThreshold; threshold > 0; threshold = NextThreshold(threshold)) {
      DWG2SLD_TRY(SweepStretches<true>(state, rows, threshold));
      DWG2SLD_TRY(SweepStretches<false>(state, columns, threshold));
    }
    return ClearSingles(state);
  }();
  return Listing::kSwept;
}

// ExtractListed with kRoomBytes of stack for the lists.
template <std::size_t kRoomBytes, class Sink>
[[gnu::noinline]] Listing ExtractListedOnStack(const CanvasView& canvas, Sink& sink, Error* error) {
  alignas(16) std::uint8_t bytes[kRoomBytes];
  return ExtractListed(canvas, sink, Room(bytes, bytes + kRoomBytes), canvas.Height, error);
}

// Bytes of room that the lists of a canvas with nonZero pixels other than 0 need at most, with the scratch of
// its band scans: each stretch holds two of those pixels or more, in its row and in its column.
std::size_t ListRoomFor(const CanvasView& canvas, std::int32_t nonZero) {
  constexpr std::size_t kSlack = 64;  // the alignment of each part and the bounds' last sixteen
  const std::size_t perList = static_cast<std::size_t>(nonZero / 2) * (sizeof(Stretch) + 1) + kSlack;
  const std::size_t scratch = static_cast<std::size_t>(canvas.Height) * (sizeof(std::uint32_t) + kBandWidth) + kSlack;
  return scratch + 2 * perList;
}

// The nine passes with per-line bounds: bounds has room for a byte a row and a column, bandEnds for an entry a
// row (nullptr: the columns are scanned one by one).
template <class Sink>
Error ExtractBounded(const CanvasView& canvas, Sink& sink, std::uint8_t* bounds, std::uint32_t* bandEnds) {
  // Before any sweep a line's longest run is at most the line.
  const auto rowBound = static_cast<std::uint8_t>(std::min(canvas.Width, kBoundCap));
  const auto columnBound = static_cast<std::uint8_t>(std::min(canvas.Height, kBoundCap));
  std::memset(bounds, rowBound, static_cast<std::size_t>(canvas.Height));
  std::memset(bounds + canvas.Height, columnBound, static_cast<std::size_t>(canvas.Width));
  Extraction<Sink> state{sink,   canvas.Pixels,          canvas.Width, canvas.Height, canvas.OffsetX, canvas.OffsetY,
                         bounds, bounds + canvas.Height, rowBound,     columnBound,   bandEnds};
  for (int threshold = kFirstRunThreshold; threshold >= 0; threshold = NextThreshold(threshold)) {
    DWG2SLD_TRY(SweepRows(state, threshold));
    if (threshold > 0) DWG2SLD_TRY(SweepColumns(state, threshold));
  }
  return kOk;
}

// ExtractBounded with tables on the stack, for canvases of at most kLines rows and columns in all, and, when
// they are a band wide or more, at most kBandRows rows.
template <std::int64_t kLines, std::int32_t kBandRows, class Sink>
[[gnu::noinline]] Error ExtractBoundedOnStack(const CanvasView& canvas, Sink& sink) {
  std::uint8_t bounds[kLines];
  std::uint32_t bandEnds[kBandRows];
  return ExtractBounded(canvas, sink, bounds,
                        canvas.Width >= kBandWidth && canvas.Height <= kBandRows ? bandEnds : nullptr);
}

// Working memory of a large canvas, taken from the platform and given back when the extraction ends.
class WorkingMemory {
 public:
  WorkingMemory(Platform& platform, std::size_t size)
      : platform_(platform), block_(static_cast<std::uint8_t*>(platform.Allocate(size))) {}
  WorkingMemory(const WorkingMemory&) = delete;
  WorkingMemory& operator=(const WorkingMemory&) = delete;
  ~WorkingMemory() {
    if (block_ != nullptr) platform_.Release(block_);
  }
  std::uint8_t* Bytes() const { return block_; }

 private:
  Platform& platform_;
  std::uint8_t* block_;
};

// A canvas of more than kMaxStackPixels pixels: the same two ways, with their tables in working memory.
template <class Sink>
[[gnu::noinline]] Error ExtractLarge(const CanvasView& canvas, Platform& platform, Sink& sink) {
  const Error outOfMemory = CheckedOperation(kErrorOutOfMemory, kExtractRunsMemory);
  const bool sixteenBit = canvas.Width <= kMaxLinePixels && canvas.Height <= kMaxLinePixels;
  if (canvas.Width >= kBandWidth && sixteenBit) {
    std::int32_t drawnEnd = 0;
    const std::int32_t nonZero = NonZeroIfMostlyBlank(canvas.Pixels, canvas.Width * canvas.Height, &drawnEnd);
    if (nonZero >= 0) {
      const std::size_t size = ListRoomFor(canvas, nonZero);
      const WorkingMemory memory(platform, size);
      if (memory.Bytes() == nullptr) return outOfMemory;
      // A picture whose data ends early is blank below it: the listing stops at the last row drawn.
      const std::int32_t drawnRows = std::max(1, (drawnEnd + canvas.Width - 1) / canvas.Width);
      Error error;
      // The room holds the most stretches the canvas can have: the listing always fits.
      if (ExtractListed(canvas, sink, Room(memory.Bytes(), memory.Bytes() + size), drawnRows, &error) ==
          Listing::kSwept)
        return error;
    }
  }
  // The band scans note a run's last row in 16 bits.
  const bool bands = canvas.Width >= kBandWidth && canvas.Height <= kMaxLinePixels;
  const std::size_t endsSize = bands ? sizeof(std::uint32_t) * static_cast<std::size_t>(canvas.Height) : 0;
  const WorkingMemory memory(platform, endsSize + static_cast<std::size_t>(canvas.Width) + canvas.Height);
  if (memory.Bytes() == nullptr) return outOfMemory;
  return ExtractBounded(canvas, sink, memory.Bytes() + endsSize,
                        bands ? reinterpret_cast<std::uint32_t*>(memory.Bytes()) : nullptr);
}

}  // namespace
}  // namespace dwg2sld::extraction

namespace dwg2sld {

template <RunSink Sink>
Error ExtractRuns(const CanvasView& canvas, Platform& platform, Sink& sink) {
  using namespace extraction;
  if (canvas.Width <= 0 || canvas.Height <= 0) return kOk;
  if (std::int64_t{canvas.Width} * canvas.Height > kMaxStackPixels) return ExtractLarge(canvas, platform, sink);
  if (canvas.Width >= kBandWidth && canvas.Height <= kMaxListedRows &&
      NonZeroIfMostlyBlank(canvas.Pixels, canvas.Width * canvas.Height) >= 0) {
    // A line drawing on a blank ground has few runs, and those short: its sweeps go over the runs, not the
    // lines. The lists of most previews fit in a few pages; others get more room.
    Error error;
    if (ExtractListedOnStack<kSmallListRoom>(canvas, sink, &error) == Listing::kSwept) return error;
    if (ExtractListedOnStack<kLargeListRoom>(canvas, sink, &error) == Listing::kSwept) return error;
  }
  // Most previews are small enough for small tables, which keep the run's stack to pages it has touched anyway.
  // Rows and columns of a canvas of at most kMaxStackPixels pixels are at most kMaxStackPixels + 1 in all.
  constexpr std::int32_t kSmallLines = 1024;
  if (canvas.Width + canvas.Height <= kSmallLines) return ExtractBoundedOnStack<kSmallLines, kSmallLines>(canvas, sink);
  return ExtractBoundedOnStack<kMaxStackPixels + 1, kMaxBandRows>(canvas, sink);
}

}  // namespace dwg2sld
