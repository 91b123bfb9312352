// PNG previews: the header, every rule a picture must keep to be converted, the colours of each colour type and
// depth, interlacing, orientation, silence on standard error, and running out of memory.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "preview/png_picture.h"
#include "tests/support/png_builder.h"
#include "tests/support/png_reference.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::PngChunk;
using fixtures::PngSpec;
using fixtures::Rgb;
using Rows = std::vector<std::vector<std::uint16_t>>;

// What became of a picture, as the decoding tells it: a converted picture, the blank slide, or exhausted memory.
enum class PictureOutcome { Converted, Blank, OutOfMemory };

PictureOutcome OutcomeOf(const Error& failure, PreviewOutcome outcome) {
  if (failure) return PictureOutcome::OutOfMemory;
  return outcome == PreviewOutcome::Converted ? PictureOutcome::Converted : PictureOutcome::Blank;
}

// Decodes the PNG onto the canvas, as the conversion does.
PictureOutcome DecodeOnto(Platform& platform, const Bytes& png, const PngHeader& header, std::uint8_t* canvas,
                          PngFault* fault = nullptr) {
  PreviewOutcome outcome = PreviewOutcome::Blank;
  const Error failure = DecodePngPicture(platform, png.data(), png.size(), header, canvas, {}, &outcome, fault);
  return OutcomeOf(failure, outcome);
}

struct Decoded {
  bool HeaderRead = false;
  PictureOutcome Outcome = PictureOutcome::Blank;
  PngFault Fault = PngFault::None;  // the first rule the picture breaks
  Bytes Canvas;                     // row 1 (the PNG's last row) first
};

// Reads the header as the caller does, then decodes onto a canvas that starts all 0xEE (so that a pixel left
// unwritten shows).
Decoded Decode(const Bytes& png, MemoryPlatform& platform) {
  Decoded out;
  PngHeader header;
  out.HeaderRead = ReadPngHeader(png.data(), png.size(), &header);
  if (!out.HeaderRead) return out;
  out.Canvas.assign(static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height), 0xEE);
  out.Outcome = DecodeOnto(platform, png, header, out.Canvas.data(), &out.Fault);
  return out;
}

Decoded Decode(const Bytes& png) {
  MemoryPlatform platform;
  return Decode(png, platform);
}

// The colour number of a colour by the plain nearest-colour search of the slide checker.
std::uint8_t N(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return fixtures::NearestColorNumber(Rgb{red, green, blue});
}

// A 4 x 3 palette picture of three entries, every index used, that converts.
PngSpec SmallPalette() {
  PngSpec recipe;
  recipe.Width = 4;
  recipe.Height = 3;
  recipe.Palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  recipe.Rows = fixtures::SampleRows({{0, 1, 2, 0}, {1, 1, 0, 0}, {0, 0, 2, 2}});
  return recipe;
}

PngSpec Recipe(std::uint8_t colorType, std::uint8_t depth, std::uint32_t width, Rows rows) {
  PngSpec recipe;
  recipe.ColorType = colorType;
  recipe.BitDepth = depth;
  recipe.Width = width;
  recipe.Height = static_cast<std::uint32_t>(rows.size());
  recipe.Rows = std::move(rows);
  return recipe;
}

Bytes Big16(std::uint16_t value) { return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}; }

void Insert(std::vector<PngChunk>& chunks, std::size_t before, PngChunk chunk) {
  chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(before), std::move(chunk));
}

std::size_t Find(const std::vector<PngChunk>& chunks, const std::string& type) {
  return fixtures::FindChunk(chunks, type);
}

// ---- The header ----

TEST(PngHeader, ReadsTheFields) {
  PngSpec recipe = Recipe(fixtures::kPngRgba, 16, 3, Rows(2, std::vector<std::uint16_t>(12, 7)));
  recipe.Interlace = 1;
  const Bytes png = fixtures::BuildPng(recipe);
  PngHeader header;
  ASSERT_TRUE(ReadPngHeader(png.data(), 33, &header));
  EXPECT_EQ(header.Width, 3);
  EXPECT_EQ(header.Height, 2);
  EXPECT_EQ(header.BitDepth, 16);
  EXPECT_EQ(header.ColorType, 6);
  EXPECT_EQ(header.Interlace, 1);
  EXPECT_FALSE(ReadPngHeader(png.data(), 32, &header));
}

struct HeaderCase {
  std::string Name;
  std::function<void(Bytes&)> Edit;  // on the signature and IHDR; the CRC is made right again unless BadCrc
  PngFault Fault;                    // the first rule the header breaks, or None
};
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.Name; }
class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, AcceptsOnlyAValidHeader) {
  std::vector<PngChunk> chunks = fixtures::PngChunks(SmallPalette());
  Bytes png = fixtures::EncodePng(chunks);
  GetParam().Edit(png);
  PngHeader header;
  EXPECT_EQ(CheckPngHeader(png.data(), png.size(), &header), GetParam().Fault);
  EXPECT_EQ(ReadPngHeader(png.data(), png.size(), &header), GetParam().Fault == PngFault::None);
}

// The IHDR fields (offset 16 on) set, with the CRC made right again.
std::function<void(Bytes&)> Field(std::size_t at, std::vector<std::uint8_t> bytes) {
  return [at, bytes](Bytes& png) {
    std::vector<PngChunk> chunks = {{"IHDR", Bytes(png.begin() + 16, png.begin() + 29)}};
    for (std::size_t i = 0; i < bytes.size(); ++i) chunks[0].Data[at - 16 + i] = bytes[i];
    const Bytes again = fixtures::EncodePng(chunks);
    std::copy(again.begin() + 8, again.end(), png.begin() + 8);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Png, HeaderTest,
    ::testing::Values(HeaderCase{"Valid", [](Bytes&) {}, PngFault::None},
                      HeaderCase{"Signature", [](Bytes& p) { p[1] = 'p'; }, PngFault::NoSignature},
                      HeaderCase{"SignatureLineEnd", [](Bytes& p) { p[4] = '\n'; }, PngFault::NoSignature},
                      HeaderCase{"LengthNot13", [](Bytes& p) { p[11] = 14; }, PngFault::NotIhdr},
                      HeaderCase{"TypeNotIhdr", [](Bytes& p) { p[12] = 'i'; }, PngFault::NotIhdr},
                      HeaderCase{"Crc", [](Bytes& p) { p[30] ^= 1; }, PngFault::HeaderCrc},
                      HeaderCase{"WidthZero", Field(16, {0, 0, 0, 0}), PngFault::Sides},
                      HeaderCase{"HeightZero", Field(20, {0, 0, 0, 0}), PngFault::Sides},
                      HeaderCase{"Width2To31", Field(16, {0x80, 0, 0, 0}), PngFault::Sides},
                      HeaderCase{"Width2To31Less1", Field(16, {0x7F, 0xFF, 0xFF, 0xFF}), PngFault::None},
                      HeaderCase{"Height2To31", Field(20, {0x80, 0, 0, 0}), PngFault::Sides},
                      HeaderCase{"ColorType1", Field(25, {1}), PngFault::Depth},
                      HeaderCase{"ColorType7", Field(25, {7}), PngFault::Depth},
                      HeaderCase{"Palette16Bits", Field(24, {16}), PngFault::Depth},
                      HeaderCase{"Palette1Bit", Field(24, {1}), PngFault::None},
                      HeaderCase{"Gray3Bits", Field(24, {3}), PngFault::Depth},
                      HeaderCase{"Gray16Bits", Field(24, {16, 0}), PngFault::None},
                      HeaderCase{"Rgb4Bits", Field(24, {4, 2}), PngFault::Depth},
                      HeaderCase{"GrayAlpha2Bits", Field(24, {2, 4}), PngFault::Depth},
                      HeaderCase{"Rgba16Bits", Field(24, {16, 6}), PngFault::None},
                      HeaderCase{"Compression1", Field(26, {1}), PngFault::Compression},
                      HeaderCase{"Filter1", Field(27, {1}), PngFault::FilterMethod},
                      HeaderCase{"Interlace1", Field(28, {1}), PngFault::None},
                      HeaderCase{"Interlace2", Field(28, {2}), PngFault::Interlace}),
    [](const auto& info) { return info.param.Name; });

// ---- The rules a picture keeps to be converted ----

struct RuleCase {
  std::string Name;
  std::function<void(PngSpec&)> EditSpec;
  std::function<void(std::vector<PngChunk>&)> EditChunks;
  Bytes Trailing;  // after the last chunk
  PngFault Fault;  // the first rule the picture breaks: None for a picture that converts
};
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.Name; }

Bytes Build(const RuleCase& c) {
  PngSpec recipe = SmallPalette();
  if (c.EditSpec) c.EditSpec(recipe);
  std::vector<PngChunk> chunks = fixtures::PngChunks(recipe);
  if (c.EditChunks) c.EditChunks(chunks);
  return fixtures::EncodePng(chunks, c.Trailing);
}

class RuleTest : public ::testing::TestWithParam<RuleCase> {};

// The decoding says nothing: standard error stays empty whatever the outcome.
TEST_P(RuleTest, ConvertsOnlyWhenEveryRuleHolds) {
  const Bytes png = Build(GetParam());
  ::testing::internal::CaptureStderr();
  const Decoded decoded = Decode(png);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(decoded.HeaderRead);
  EXPECT_EQ(decoded.Outcome, GetParam().Fault == PngFault::None ? PictureOutcome::Converted : PictureOutcome::Blank);
  EXPECT_EQ(decoded.Fault, GetParam().Fault);
  EXPECT_EQ(errors, "");
}

PngChunk Ancillary(const std::string& type, Bytes data = {1, 2, 3}) { return PngChunk{type, std::move(data)}; }

const RuleCase kRuleCases[] = {
    {"Valid", nullptr, nullptr, {}, PngFault::None},
    // The chunks: each with a right CRC and inside the entry.
    {"PlteCrc", nullptr, [](auto& c) { c[Find(c, "PLTE")].CrcXor = 1; }, {}, PngFault::ChunkCrc},
    {"IdatCrc", nullptr, [](auto& c) { c[Find(c, "IDAT")].CrcXor = 0x80000000; }, {}, PngFault::ChunkCrc},
    {"IendCrc", nullptr, [](auto& c) { c.back().CrcXor = 1; }, {}, PngFault::ChunkCrc},
    {"AncillaryCrc",
     nullptr,
     [](auto& c) {
       Insert(c, 1, Ancillary("tEXt", {'a', 0, 'b'}));
       c[1].CrcXor = 4;
     },
     {},
     PngFault::ChunkCrc},
    {"UnknownAncillaryCrc",
     nullptr,
     [](auto& c) {
       Insert(c, 3, Ancillary("zzZz"));
       c[3].CrcXor = 4;
     },
     {},
     PngFault::ChunkCrc},
    {"NoIend", nullptr, [](auto& c) { c.pop_back(); }, {}, PngFault::ChunkPastEntry},
    {"IendCut",
     nullptr,
     [](auto& c) { c.pop_back(); },
     {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42},
     PngFault::ChunkPastEntry},
    {"LengthPastTheEntry", nullptr, [](auto& c) { c.back().Length = 1; }, {}, PngFault::ChunkPastEntry},
    {"LengthOver31Bits",
     nullptr,
     [](auto& c) { c[Find(c, "PLTE")].Length = 0x80000009; },
     {},
     PngFault::ChunkPastEntry},
    {"NameNotLetters", nullptr, [](auto& c) { Insert(c, 2, Ancillary("ab1d")); }, {}, PngFault::ChunkName},
    {"BytesAfterIend", nullptr, nullptr, {1, 2, 3, 4, 5}, PngFault::None},
    {"BrokenChunkAfterIend", nullptr, nullptr, {0, 0, 0, 1, 'Q', 'Q', 'Q', 'Q', 9, 9}, PngFault::None},
    // Only the critical chunks we know; ancillary ones skipped whatever they hold.
    {"UnknownCritical", nullptr, [](auto& c) { Insert(c, 2, Ancillary("ZZZZ")); }, {}, PngFault::UnknownCritical},
    {"UnknownAncillary", nullptr, [](auto& c) { Insert(c, 2, Ancillary("zzZz")); }, {}, PngFault::None},
    {"BadGamma", nullptr, [](auto& c) { Insert(c, 2, Ancillary("gAMA", {1})); }, {}, PngFault::None},
    {"BadText",
     nullptr,
     [](auto& c) {
       Insert(c, 2, Ancillary("tEXt", {0, 0, 0}));
     },
     {},
     PngFault::None},
    {"BadIcc",
     nullptr,
     [](auto& c) {
       Insert(c, 1, Ancillary("iCCP", {'x', 0, 0, 1, 2, 3}));
     },
     {},
     PngFault::None},
    {"BackgroundBeyondPalette", nullptr, [](auto& c) { Insert(c, 2, Ancillary("bKGD", {200})); }, {}, PngFault::None},
    {"GammaAfterPlteAndIdat",
     nullptr,
     [](auto& c) {
       Insert(c, c.size() - 1, Ancillary("gAMA", {0, 0, 0xB1, 0x8F}));
       Insert(c, 2, Ancillary("gAMA", {0, 0, 0xB1, 0x8F}));
     },
     {},
     PngFault::None},
    {"TextAfterIdat",
     nullptr,
     [](auto& c) {
       Insert(c, c.size() - 1, Ancillary("tEXt", {'a', 0, 'b'}));
     },
     {},
     PngFault::None},
    // The order.
    {"PlteTwice", nullptr, [](auto& c) { Insert(c, 2, c[1]); }, {}, PngFault::PltePlace},
    {"PlteAfterIdat",
     nullptr,
     [](auto& c) {
       const PngChunk plte = c[1];
       c.erase(c.begin() + 1);
       Insert(c, c.size() - 1, plte);
     },
     {},
     PngFault::PltePlace},
    {"TrnsTwice",
     [](PngSpec& s) {
       s.Transparency = {255, 0};
     },
     [](auto& c) { Insert(c, 3, c[2]); },
     {},
     PngFault::TrnsPlace},
    {"TrnsBeforePlte",
     [](PngSpec& s) {
       s.Transparency = {255, 0};
     },
     [](auto& c) { std::swap(c[1], c[2]); },
     {},
     PngFault::TrnsPlace},
    {"TrnsAfterIdat",
     [](PngSpec& s) {
       s.Transparency = {255, 0};
     },
     [](auto& c) {
       const PngChunk trns = c[2];
       c.erase(c.begin() + 2);
       Insert(c, c.size() - 1, trns);
     },
     {},
     PngFault::TrnsPlace},
    {"IdatInPieces", [](PngSpec& s) { s.IdatSize = 3; }, nullptr, {}, PngFault::None},
    {"EmptyIdatAmongThem",
     [](PngSpec& s) { s.IdatSize = 5; },
     [](auto& c) {
       Insert(c, 3, PngChunk{"IDAT", {}});
     },
     {},
     PngFault::None},
    {"IdatApart",
     [](PngSpec& s) { s.IdatSize = 5; },
     [](auto& c) {
       Insert(c, 3, Ancillary("tEXt", {'a', 0}));
     },
     {},
     PngFault::IdatApart},
    {"NoIdat",
     nullptr,
     [](auto& c) { c.erase(c.begin() + static_cast<std::ptrdiff_t>(Find(c, "IDAT"))); },
     {},
     PngFault::IendEarly},
    {"IendWithData",
     nullptr,
     [](auto& c) {
       c.back().Data = {0, 0, 0, 0};
     },
     {},
     PngFault::IendLength},
    {"IendBeforeIdat", nullptr, [](auto& c) { Insert(c, 2, c.back()); }, {}, PngFault::IendEarly},
    {"SecondIhdr", nullptr, [](auto& c) { Insert(c, 2, c[0]); }, {}, PngFault::IhdrPlace},
    {"SecondIhdrAfterIdat", nullptr, [](auto& c) { Insert(c, c.size() - 1, c[0]); }, {}, PngFault::IhdrPlace},
    // PLTE.
    {"PaletteWithoutPlte", nullptr, [](auto& c) { c.erase(c.begin() + 1); }, {}, PngFault::IendEarly},
    {"PlteNotWholeEntries", nullptr, [](auto& c) { c[1].Data.push_back(0); }, {}, PngFault::PlteSize},
    {"PlteEmpty", nullptr, [](auto& c) { c[1].Data.clear(); }, {}, PngFault::PlteSize},
    {"Plte256",
     [](PngSpec& s) {
       s.Palette.resize(256, Rgb{9, 9, 9});
     },
     nullptr,
     {},
     PngFault::None},
    {"Plte257",
     [](PngSpec& s) {
       s.Palette.resize(257, Rgb{9, 9, 9});
     },
     nullptr,
     {},
     PngFault::PlteSize},
    {"PlteBeyondTheDepth",
     [](PngSpec& s) {
       s.BitDepth = 1;
       s.Rows = fixtures::SampleRows({{0, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}});
     },
     nullptr,
     {},
     PngFault::PlteSize},
    {"PlteOfTheDepth",
     [](PngSpec& s) {
       s.BitDepth = 1;
       s.Palette.resize(2);
       s.Rows = fixtures::SampleRows({{0, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}});
     },
     nullptr,
     {},
     PngFault::None},
    {"PlteForGray",
     [](PngSpec& s) {
       s.ColorType = fixtures::kPngGray;
       s.Palette = {{1, 2, 3}};
     },
     nullptr,
     {},
     PngFault::PltePlace},
    {"PlteForGrayAlpha",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngGrayAlpha, 8, 2, {{1, 255, 2, 255}});
       s.Palette = {{1, 2, 3}};
     },
     nullptr,
     {},
     PngFault::PltePlace},
    {"PlteForRgb",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgb, 8, 1, {{1, 2, 3}});
       s.Palette = {{1, 2, 3}, {4, 5, 6}};
     },
     nullptr,
     {},
     PngFault::None},
    {"PlteForRgbaNotWholeEntries",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgba, 8, 1, {{1, 2, 3, 4}});
       s.Palette = {{1, 2, 3}};
     },
     [](auto& c) { c[1].Data.push_back(0); },
     {},
     PngFault::PlteSize},
    {"PlteForRgb257",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgb, 8, 1, {{1, 2, 3}});
       s.Palette.resize(257, Rgb{9, 9, 9});
     },
     nullptr,
     {},
     PngFault::PlteSize},
    // tRNS.
    {"TrnsAsLongAsPlte",
     [](PngSpec& s) {
       s.Transparency = {0, 255, 10};
     },
     nullptr,
     {},
     PngFault::None},
    {"TrnsLongerThanPlte",
     [](PngSpec& s) {
       s.Transparency = {0, 255, 10, 3};
     },
     nullptr,
     {},
     PngFault::TrnsSize},
    {"TrnsEmpty",
     nullptr,
     [](auto& c) {
       Insert(c, 2, PngChunk{"tRNS", {}});
     },
     {},
     PngFault::TrnsSize},
    {"GrayTrns",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngGray, 4, 2, {{1, 15}});
       s.Transparency = Big16(15);
     },
     nullptr,
     {},
     PngFault::None},
    {"GrayTrnsBeyondTheDepth",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngGray, 4, 2, {{1, 15}});
       s.Transparency = Big16(16);
     },
     nullptr,
     {},
     PngFault::TrnsSize},
    {"GrayTrnsFourBytes",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngGray, 8, 2, {{1, 15}});
       s.Transparency = {0, 1, 0, 1};
     },
     nullptr,
     {},
     PngFault::TrnsSize},
    {"RgbTrnsBeyondTheDepth",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgb, 8, 1, {{1, 2, 3}});
       s.Transparency = {0, 1, 1, 0, 0, 3};
     },
     nullptr,
     {},
     PngFault::TrnsSize},
    {"RgbTrnsTwoBytes",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgb, 8, 1, {{1, 2, 3}});
       s.Transparency = {0, 1};
     },
     nullptr,
     {},
     PngFault::TrnsSize},
    {"RgbTrnsAfterPlte",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgb, 16, 1, {{1, 2, 3}});
       s.Palette = {{1, 2, 3}};
       s.Transparency = {0xFF, 0xFF, 0, 0, 0, 0};
     },
     nullptr,
     {},
     PngFault::None},
    {"RgbTrnsBeforePlte",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgb, 8, 1, {{1, 2, 3}});
       s.Palette = {{1, 2, 3}};
       s.Transparency = {0, 1, 0, 2, 0, 3};
     },
     [](auto& c) { std::swap(c[1], c[2]); },
     {},
     PngFault::PltePlace},
    {"TrnsWithAlpha",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngRgba, 8, 1, {{1, 2, 3, 4}});
       s.Transparency = {0, 1, 0, 2, 0, 3};
     },
     nullptr,
     {},
     PngFault::TrnsPlace},
    {"TrnsWithGrayAlpha",
     [](PngSpec& s) {
       s = Recipe(fixtures::kPngGrayAlpha, 8, 1, {{1, 2}});
       s.Transparency = {0, 1};
     },
     nullptr,
     {},
     PngFault::TrnsPlace},
    // The image data.
    {"StreamCut", [](PngSpec& s) { s.CutStream = 2; }, nullptr, {}, PngFault::Stream},
    {"StreamWithoutItsEnd", [](PngSpec& s) { s.CutStream = 4; }, nullptr, {}, PngFault::Stream},
    {"BytesAfterTheStream", [](PngSpec& s) { s.BytesAfterStream = {0}; }, nullptr, {}, PngFault::Stream},
    {"IdatAfterTheStream",
     nullptr,
     [](auto& c) {
       Insert(c, c.size() - 1, PngChunk{"IDAT", {1, 2, 3}});
     },
     {},
     PngFault::Stream},
    {"EmptyIdatAfterTheStream",
     nullptr,
     [](auto& c) {
       Insert(c, c.size() - 1, PngChunk{"IDAT", {}});
     },
     {},
     PngFault::None},
    {"ChecksumWrong", nullptr, [](auto& c) { c[Find(c, "IDAT")].Data.back() ^= 1; }, {}, PngFault::Stream},
    {"ImageTooLong",
     [](PngSpec& s) {
       s.ExtraImageBytes = {0, 1, 1, 1, 1};
     },
     nullptr,
     {},
     PngFault::Stream},
    {"ImageOneByteTooLong", [](PngSpec& s) { s.ExtraImageBytes = {0}; }, nullptr, {}, PngFault::Stream},
    {"ImageTooShort", nullptr, [](auto& c) { c[0].Data[7] = 4; }, {}, PngFault::Stream},
    {"EveryFilter",
     [](PngSpec& s) {
       s.Filters = {1, 2, 3, 4};
     },
     nullptr,
     {},
     PngFault::None},
    {"FilterFive",
     [](PngSpec& s) {
       s.Filters = {0, 5};
     },
     nullptr,
     {},
     PngFault::FilterType},
    // The palette indices.
    {"IndexBeyondPlte", [](PngSpec& s) { s.Rows[1][3] = 3; }, nullptr, {}, PngFault::IndexBeyondPalette},
    {"IndexBeyondPlteAtTheDepth",
     [](PngSpec& s) {
       s.BitDepth = 2;
       s.Rows[2][0] = 3;
     },
     nullptr,
     {},
     PngFault::IndexBeyondPalette},
    {"LastIndex", [](PngSpec& s) { s.Rows[2][0] = 2; }, nullptr, {}, PngFault::None},
};

INSTANTIATE_TEST_SUITE_P(Png, RuleTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return info.param.Name; });

// However the stream is cut into IDAT chunks, a whole one converts and one that misses any of its last bytes, or
// has one more in an IDAT chunk of its own, does not: a plain inflate of the chunks passes over some of these.
TEST(PngPicture, ImageDataInAnyPieces) {
  PngSpec wide = Recipe(fixtures::kPngGray, 8, 300, Rows(40, std::vector<std::uint16_t>(300, 0)));
  for (std::size_t y = 0; y < 40; ++y) wide.Rows[y][y * 7] = 200;
  for (const PngSpec& picture : {SmallPalette(), wide})
    for (std::size_t piece : {0, 1, 2, 3, 5, 7, 100}) {
      PngSpec recipe = picture;
      recipe.IdatSize = piece;
      for (std::size_t cut = 0; cut <= 5; ++cut) {
        recipe.CutStream = cut;
        EXPECT_EQ(Decode(fixtures::BuildPng(recipe)).Outcome,
                  cut == 0 ? PictureOutcome::Converted : PictureOutcome::Blank)
            << "width " << recipe.Width << ", pieces of " << piece << ", cut by " << cut;
      }
      recipe.CutStream = 0;
      std::vector<PngChunk> chunks = fixtures::PngChunks(recipe);
      Insert(chunks, chunks.size() - 1, PngChunk{"IDAT", {0}});
      EXPECT_EQ(Decode(fixtures::EncodePng(chunks)).Outcome, PictureOutcome::Blank) << "pieces of " << piece;
    }
}

// A stream whose stored Adler-32 is not that of the inflated bytes does not convert, wherever the chunks cut its
// last four bytes.
TEST(PngPicture, RefusesAWrongAdler32) {
  for (std::size_t piece : {0, 1, 2, 3, 5}) {
    PngSpec recipe = SmallPalette();
    recipe.IdatSize = piece;
    for (int fromEnd = 1; fromEnd <= 4; ++fromEnd) {
      std::vector<PngChunk> chunks = fixtures::PngChunks(recipe);
      // The byte fromEnd before the end of the stream, counted back over the IDAT chunks.
      int left = fromEnd;
      for (std::size_t i = chunks.size(); i-- > 0 && left > 0;) {
        if (chunks[i].Type != "IDAT") continue;
        const auto size = static_cast<int>(chunks[i].Data.size());
        if (left <= size) chunks[i].Data[static_cast<std::size_t>(size - left)] ^= 0x10;
        left -= size;
      }
      ASSERT_LE(left, 0);
      EXPECT_EQ(Decode(fixtures::EncodePng(chunks)).Outcome, PictureOutcome::Blank)
          << "pieces of " << piece << ", byte " << fromEnd << " from the end";
    }
  }
}

// The header the caller passes must be the one the bytes hold.
TEST(PngPicture, RefusesAHeaderOfOtherBytes) {
  const Bytes png = fixtures::BuildPng(SmallPalette());
  PngHeader header;
  ASSERT_TRUE(ReadPngHeader(png.data(), png.size(), &header));
  header.Height = 2;
  MemoryPlatform platform;
  Bytes canvas(8);
  EXPECT_EQ(DecodeOnto(platform, png, header, canvas.data()), PictureOutcome::Blank);
}

// ---- Colours ----

struct ColorCase {
  std::string Name;
  PngSpec Picture;
  std::vector<Bytes> Canvas;  // canvas rows, the PNG's last row first
};
void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.Name; }

std::vector<Bytes> CanvasRows(const Bytes& canvas, std::size_t width) {
  std::vector<Bytes> rows;
  for (std::size_t at = 0; at < canvas.size(); at += width)
    rows.emplace_back(canvas.begin() + static_cast<std::ptrdiff_t>(at),
                      canvas.begin() + static_cast<std::ptrdiff_t>(at + width));
  return rows;
}

class ColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTest, DrawsTheColourNumbers) {
  const ColorCase& c = GetParam();
  const Bytes png = fixtures::BuildPng(c.Picture);
  const Decoded decoded = Decode(png);
  ASSERT_EQ(decoded.Outcome, PictureOutcome::Converted);
  EXPECT_EQ(CanvasRows(decoded.Canvas, c.Picture.Width), c.Canvas);
}

// netpbm's reading of the same picture, by the same rules, gives the same canvas.
TEST_P(ColorTest, AgreesWithNetpbm) {
  if (!fixtures::HavePngtopnm()) GTEST_SKIP() << fixtures::kNoPngtopnm;
  const Bytes png = fixtures::BuildPng(GetParam().Picture);
  std::string why;
  const std::optional<fixtures::Picture> expected = fixtures::PngPictureByNetpbm(png, &why);
  ASSERT_TRUE(expected) << why;
  EXPECT_EQ(Decode(png).Canvas, expected->Canvas);
}

PngSpec WithPalette(PngSpec recipe, std::vector<Rgb> palette, Bytes transparency = {}) {
  recipe.Palette = std::move(palette);
  recipe.Transparency = std::move(transparency);
  return recipe;
}

PngSpec WithTransparency(PngSpec recipe, Bytes transparency) {
  recipe.Transparency = std::move(transparency);
  return recipe;
}

const std::uint8_t kRed = 1, kBlue = 5, kWhite = 7, kGrey128 = 251;

const ColorCase kColorCases[] = {
    // Palette: the colour most pixels hold is the background, summed over the entries of that colour (red: entries 0
    // and 1) and whatever index it has; tRNS below 128 neither drawn nor counted; past tRNS opaque.
    {"Palette8",
     WithPalette(Recipe(fixtures::kPngPalette, 8, 4, {{0, 1, 2, 3}, {3, 3, 1, 0}}),
                 {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {255, 255, 127}),
     {{kBlue, kBlue, 0, 0}, {0, 0, 0, kBlue}}},
    // An entry of tRNS 128 is drawn; the blue of the most pixels is the background.
    {"PaletteTrns128Drawn",
     WithPalette(Recipe(fixtures::kPngPalette, 8, 3, {{1, 2, 2}}), {{0, 0, 0}, {0, 0, 0}, {0, 0, 255}}, {0, 128, 255}),
     {{kWhite, 0, 0}}},
    {"Palette1Bit",
     WithPalette(Recipe(fixtures::kPngPalette, 1, 9, {{0, 1, 1, 0, 0, 0, 0, 0, 1}}), {{0, 0, 0}, {0, 0, 255}}),
     {{0, kBlue, kBlue, 0, 0, 0, 0, 0, kBlue}}},
    {"Palette2Bits",
     WithPalette(Recipe(fixtures::kPngPalette, 2, 5, {{3, 2, 1, 0, 3}}),
                 {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}, {0, 0, 255}}),
     {{kBlue, 0, kRed, 0, kBlue}}},  // black (entries 0 and 2) ties with blue and is the lower value
    {"Palette4Bits",
     WithPalette(Recipe(fixtures::kPngPalette, 4, 3, {{15, 0, 1}}),
                 [] {
                   std::vector<Rgb> palette(16, Rgb{255, 0, 0});
                   palette[15] = Rgb{0, 255, 0};
                   return palette;
                 }()),
     {{3, 0, 0}}},  // green (colour number 3) on the red of entries 0 and 1
    // Gray: bit replication to 8 bits; the most common colour is the background.
    {"Gray1Bit", Recipe(fixtures::kPngGray, 1, 5, {{0, 0, 0, 1, 0}}), {{0, 0, 0, kWhite, 0}}},
    {"Gray2Bits", Recipe(fixtures::kPngGray, 2, 5, {{1, 1, 2, 3, 0}}), {{0, 0, N(170, 170, 170), kWhite, kWhite}}},
    {"Gray4Bits", Recipe(fixtures::kPngGray, 4, 4, {{8, 8, 4, 15}}), {{0, 0, N(68, 68, 68), kWhite}}},
    {"Gray8Bits", Recipe(fixtures::kPngGray, 8, 4, {{128, 9, 9, 192}}), {{kGrey128, 0, 0, 253}}},
    {"Gray16BitsByHighByte",
     Recipe(fixtures::kPngGray, 16, 4, {{0x80FF, 0x0101, 0x01FE, 0xC000}}),
     {{kGrey128, 0, 0, 253}}},
    {"Gray4BitsTrns",
     WithTransparency(Recipe(fixtures::kPngGray, 4, 4, {{3, 3, 7, 15}}), Big16(3)),
     {{0, 0, 0, kWhite}}},
    // A 16-bit tRNS matches the whole sample: 0x8001 is transparent, 0x8000 of the same high byte is drawn.
    {"Gray16BitsTrns",
     WithTransparency(Recipe(fixtures::kPngGray, 16, 4, {{0x8001, 0x8000, 0x0000, 0x0000}}), Big16(0x8001)),
     {{0, kGrey128, 0, 0}}},
    {"GrayAlpha8", Recipe(fixtures::kPngGrayAlpha, 8, 4, {{255, 127, 255, 128, 0, 255, 0, 255}}), {{0, kWhite, 0, 0}}},
    {"GrayAlpha16",
     Recipe(fixtures::kPngGrayAlpha, 16, 3, {{0xFFFF, 0x7FFF, 0xFFFF, 0x8000, 0, 0xFFFF}}),
     {{0, kWhite, 0}}},
    {"Rgb8", Recipe(fixtures::kPngRgb, 8, 4, {{255, 0, 0, 9, 9, 9, 9, 9, 9, 0, 0, 0}}), {{kRed, 0, 0, kWhite}}},
    {"Rgb16ByHighByte",
     Recipe(fixtures::kPngRgb, 16, 3, {{0xFF00, 0x00FF, 0x00FF, 0x0100, 0x0100, 0x0100, 0x01FF, 0x01FF, 0x01FF}}),
     {{kRed, 0, 0}}},
    {"Rgb16Trns",
     WithTransparency(Recipe(fixtures::kPngRgb, 16, 4,
                             {{0x0000, 0x0000, 0xFF01, 0x0000, 0x0000, 0xFF00, 0x1234, 0, 0, 0x1234, 0, 0}}),
                      {0, 0, 0, 0, 0xFF, 0x01}),
     {{0, kBlue, 0, 0}}},
    {"Rgb8Trns",
     WithTransparency(Recipe(fixtures::kPngRgb, 8, 3, {{255, 0, 0, 0, 0, 255, 0, 0, 255}}), {0, 255, 0, 0, 0, 0}),
     {{0, 0, 0}}},
    {"Rgba8",
     Recipe(fixtures::kPngRgba, 8, 4, {{255, 0, 0, 127, 0, 0, 255, 128, 9, 9, 9, 255, 9, 9, 9, 200}}),
     {{0, kBlue, 0, 0}}},
    {"Rgba16",
     Recipe(fixtures::kPngRgba, 16, 3, {{0xFFFF, 0, 0, 0x7FFF, 0, 0, 0xFFFF, 0x8000, 0x0900, 0x0900, 0x0900, 0xFFFF}}),
     {{0, 0, N(9, 9, 9)}}},
    // Only drawn pixels count towards the background: the transparent majority does not.
    {"BackgroundAmongTheDrawnOnly",
     Recipe(fixtures::kPngRgba, 8, 5, {{1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 255, 255, 255, 0, 0, 255}}),
     {{0, 0, 0, 0, kRed}}},
    // On a tie the lowest value is the background.
    {"BackgroundTie", Recipe(fixtures::kPngRgb, 8, 2, {{0, 0, 255, 255, 0, 0}}), {{0, kRed}}},
    {"AllBackground", Recipe(fixtures::kPngRgb, 8, 2, {{7, 7, 7, 7, 7, 7}}), {{0, 0}}},
    // Upright: the PNG's first row is the canvas's last.
    {"Upright",
     WithPalette(Recipe(fixtures::kPngPalette, 8, 2, {{1, 1}, {0, 0}, {2, 0}}), {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}),
     {{kBlue, 0}, {0, 0}, {kRed, kRed}}},
};

INSTANTIATE_TEST_SUITE_P(Png, ColorTest, ::testing::ValuesIn(kColorCases),
                         [](const auto& info) { return info.param.Name; });

// ---- Interlacing ----

// Pictures of every colour type, some smaller than an Adam7 block so that passes are empty.
std::vector<PngSpec> InterlaceSpecs() {
  std::vector<PngSpec> specs;
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {2, 1}, {1, 5}, {3, 3}, {9, 9}, {17, 11}};
  const std::pair<std::uint8_t, std::uint8_t> kinds[] = {{fixtures::kPngPalette, 8}, {fixtures::kPngPalette, 2},
                                                         {fixtures::kPngGray, 1},    {fixtures::kPngGray, 16},
                                                         {fixtures::kPngRgb, 8},     {fixtures::kPngRgba, 16}};
  std::uint32_t seed = 12345;
  for (const auto& [width, height] : sizes)
    for (const auto& [type, depth] : kinds) {
      PngSpec recipe;
      recipe.Width = width;
      recipe.Height = height;
      recipe.ColorType = type;
      recipe.BitDepth = depth;
      const std::uint32_t limit = type == fixtures::kPngPalette ? 4 : (1u << depth);
      if (type == fixtures::kPngPalette) recipe.Palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
      recipe.Rows.assign(height, {});
      for (auto& row : recipe.Rows)
        for (std::uint32_t k = 0; k < width * static_cast<std::uint32_t>(fixtures::PngChannels(type)); ++k) {
          seed = seed * 1103515245u + 12345u;
          // Few values, so that runs of one colour form.
          row.push_back(static_cast<std::uint16_t>(((seed >> 16) % 3) * (limit - 1) / 2));
        }
      recipe.Filters = {0, 1, 2, 3, 4};
      specs.push_back(recipe);
    }
  return specs;
}

TEST(PngPicture, InterlacedGivesTheSameCanvas) {
  for (PngSpec recipe : InterlaceSpecs()) {
    SCOPED_TRACE(std::to_string(recipe.Width) + "x" + std::to_string(recipe.Height) + " type " +
                 std::to_string(recipe.ColorType) + " depth " + std::to_string(recipe.BitDepth));
    const Decoded plain = Decode(fixtures::BuildPng(recipe));
    recipe.Interlace = 1;
    const Decoded interlaced = Decode(fixtures::BuildPng(recipe));
    ASSERT_EQ(plain.Outcome, PictureOutcome::Converted);
    ASSERT_EQ(interlaced.Outcome, PictureOutcome::Converted);
    EXPECT_EQ(interlaced.Canvas, plain.Canvas);
  }
}

// The interlaced image data must still fill the image exactly.
TEST(PngPicture, InterlacedKeepsTheImageDataRules) {
  PngSpec recipe = InterlaceSpecs()[4 * 6];  // 9 x 9 palette
  recipe.Interlace = 1;
  recipe.ExtraImageBytes = {0};
  EXPECT_EQ(Decode(fixtures::BuildPng(recipe)).Outcome, PictureOutcome::Blank);
  recipe.ExtraImageBytes.clear();
  std::vector<PngChunk> chunks = fixtures::PngChunks(recipe);
  chunks[0].Data[7] = 10;  // a tenth row that the data does not hold
  EXPECT_EQ(Decode(fixtures::EncodePng(chunks)).Outcome, PictureOutcome::Blank);
}

// ---- Memory ----

// Every allocation, ours and zlib's, failed in turn: out of memory each time, until none is left to fail.
TEST(PngPicture, EachFailedAllocationIsOutOfMemory) {
  const PngSpec palette = SmallPalette();
  PngSpec rgb = Recipe(fixtures::kPngRgb, 8, 2, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 1, 2, 3}});
  rgb.Interlace = 1;
  for (const PngSpec& recipe : {palette, rgb}) {
    const Bytes png = fixtures::BuildPng(recipe);
    long failed = 0;
    for (long call = 1;; ++call) {
      MemoryPlatform platform;
      platform.FailCall = call;
      platform.FailError = kErrorOutOfMemory;
      ::testing::internal::CaptureStderr();
      const Decoded decoded = Decode(png, platform);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      if (decoded.Outcome == PictureOutcome::Converted) {
        EXPECT_EQ(decoded.Canvas, Decode(png).Canvas);
        break;
      }
      EXPECT_EQ(decoded.Outcome, PictureOutcome::OutOfMemory) << "allocation " << call;
      ++failed;
      ASSERT_LT(call, 100);
    }
    EXPECT_GE(failed, 2);  // at least the inflate's state and the window the rows are taken from
  }
}

// The largest picture: a mostly blank 2560 x 2560 line drawing decodes, its border drawn, its inside blank.
TEST(PngPicture, DecodesTheLargestPicture) {
  const Bytes png = fixtures::PngLineDrawing(2560, 2560);
  const Decoded decoded = Decode(png);
  ASSERT_EQ(decoded.Outcome, PictureOutcome::Converted);
  EXPECT_EQ(decoded.Canvas[0], kWhite);
  EXPECT_EQ(decoded.Canvas[2560 * 2560 - 1], kWhite);
  EXPECT_EQ(decoded.Canvas[2560 * 1000 + 1010], 0);
  EXPECT_EQ(std::count(decoded.Canvas.begin(), decoded.Canvas.end(), 0xEE), 0);
}

// The line drawing agrees with netpbm's reading of it.
TEST(PngPicture, LineDrawingAgreesWithNetpbm) {
  if (!fixtures::HavePngtopnm()) GTEST_SKIP() << fixtures::kNoPngtopnm;
  const Bytes png = fixtures::PngLineDrawing(852, 448);
  std::string why;
  const std::optional<fixtures::Picture> expected = fixtures::PngPictureByNetpbm(png, &why);
  ASSERT_TRUE(expected) << why;
  EXPECT_EQ(Decode(png).Canvas, expected->Canvas);
}

}  // namespace
}  // namespace dwg2sld
