// Times the text layout: glyphs per second of a short TEXT, a TEXT at the glyph cap, wrapped MTEXT and MTEXT codes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "entities/text_layout.h"

namespace {

using dwg2sld::LayOutMText;
using dwg2sld::LayOutText;
using dwg2sld::MTextParams;
using dwg2sld::TextParams;
using dwg2sld::Vec2;

// Counts the points handed on, so that the layout's work is not optimised away.
struct Sink {
  std::size_t Points = 0;
  void operator()(const Vec2*, std::size_t count) { Points += count; }
};

void Text(benchmark::State& state, const std::string& value) {
  TextParams params;
  params.Value = value;
  params.Height = 2.5;
  params.Rotation = 30;
  params.HAlign = 1;
  params.HasSecond = true;
  Sink sink;
  for (auto _ : state) {
    LayOutText(params, [&](const Vec2* points, std::size_t count) { sink(points, count); });
    benchmark::DoNotOptimize(sink.Points);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::min(value.size(), dwg2sld::kMaxTextGlyphs)));
}

void MText(benchmark::State& state, const std::string& value, double referenceWidth, std::size_t glyphs) {
  MTextParams params;
  params.Value = value;
  params.Height = 2.5;
  params.Attachment = 5;
  params.ReferenceWidth = referenceWidth;
  Sink sink;
  for (auto _ : state) {
    LayOutMText(params, [&](const Vec2* points, std::size_t count) { sink(points, count); });
    benchmark::DoNotOptimize(sink.Points);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(glyphs));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(value.size()));
}

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string value;
  while (value.size() + piece.size() <= bytes) value += piece;
  return value;
}

const std::string kSentence = "ROOM 101  2.40 x 3.60 m %%c25 %%p0.5";
// Words of several lengths, so that the wrapping breaks lines all along.
const std::string kWords = Repeat("the quick brown fox jumps over a lazy dog ", 60000);
// 10 MiB of formatting codes that draw nothing, then one glyph: the decoding reads every byte.
const std::string kCodes = Repeat("{\\fArial|b1;\\H2.5;\\C1;}", 10 << 20) + "x";

BENCHMARK_CAPTURE(Text, sentence, kSentence);
BENCHMARK_CAPTURE(Text, at_glyph_cap, std::string(1 << 20, 'W'));
BENCHMARK_CAPTURE(MText, wrapped_words, kWords, 40.0, kWords.size());
BENCHMARK_CAPTURE(MText, codes_10MiB, kCodes, 0.0, 1);

}  // namespace

BENCHMARK_MAIN();
