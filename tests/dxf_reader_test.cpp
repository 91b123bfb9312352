// Reading an ASCII DXF file: the version and the preview its groups give, in every form of line, with every fault
// of the thumbnail, across the pieces of the reading, in real files, and when a platform call fails.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/report_locations.h"
#include "drawing/drawing_mark.h"
#include "drawing/dxf_reader.h"
#include "platform/memory_platform.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/png_builder.h"

// The heap's live bytes, counted by the replaced global allocation functions, so that a test sees the most a
// reading holds at once (the preview's bytes come from the platform, not from here).
namespace {
std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;
}  // namespace

// Kept out of line, so that the compiler does not pair a free() here with an operator new it has inlined.
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  gLiveBytes += malloc_usable_size(block);
  gPeakBytes = std::max(gPeakBytes, gLiveBytes);
  return block;
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  gLiveBytes -= malloc_usable_size(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::Dxf;
using fixtures::DxfGroups;

const std::string kName = "drawing.dxf";
const std::string kVersion = "AC1021";

// What a reading gave, the preview's bytes copied out of its buffer.
struct Reading {
  Error Failure;
  std::optional<std::string> Version;
  std::optional<Bytes> Preview;
};

Reading ReadOpened(MemoryPlatform& platform, DrawingReader& drawing) {
  ConversionBuffer preview(platform);
  DxfContents contents;
  Reading reading;
  reading.Failure = ReadDxf(platform, drawing, preview, &contents);
  if (contents.HasVersion) reading.Version = contents.Version;
  if (contents.HasPreview) {
    EXPECT_NE(contents.Preview, nullptr);
    if (contents.Preview != nullptr) reading.Preview = Bytes(contents.Preview, contents.Preview + contents.PreviewSize);
  }
  return reading;
}

Reading ReadFile(MemoryPlatform& platform) {
  DrawingReader drawing;
  EXPECT_FALSE(OpenDrawing(platform, drawing, kName, {}, {}));
  return ReadOpened(platform, drawing);
}

Reading ReadText(const std::string& text) {
  MemoryPlatform platform;
  platform.AddFile(kName, fixtures::TextBytes(text));
  return ReadFile(platform);
}

// 300 bytes of no particular pattern: three lines of bytes, 127, 127 and 46 of them.
Bytes SmallPreview() {
  Bytes bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
  return bytes;
}

DxfGroups Joined(std::initializer_list<DxfGroups> runs) {
  DxfGroups groups;
  for (const DxfGroups& run : runs) groups.insert(groups.end(), run.begin(), run.end());
  return groups;
}

const DxfGroups kComment = {Dxf(999, "made by hand")};
const DxfGroups kFileEnd = {Dxf(0, "EOF")};

// A file of a comment, the header naming kVersion, the given thumbnail section and the end of the file.
std::string WithThumbnail(const DxfGroups& thumbnail) {
  return fixtures::DxfText(Joined({kComment, fixtures::DxfHeader(kVersion), thumbnail, kFileEnd}));
}

// The small preview's thumbnail section changed: its groups are 0 SECTION, 2 THUMBNAILIMAGE, 90 300, three of 310
// and 0 ENDSEC, at 0 to 6.
DxfGroups ThumbnailChanged(const std::function<void(DxfGroups&)>& change) {
  DxfGroups groups = fixtures::DxfThumbnail(SmallPreview());
  change(groups);
  return groups;
}
constexpr std::size_t kCountGroup = 2;
constexpr std::size_t kFirstBytes = 3;
constexpr std::size_t kLastBytes = 5;
constexpr std::size_t kThumbnailEnd = 6;

// A header section of the given groups between its start and its end.
DxfGroups HeaderOf(const DxfGroups& variables) {
  return Joined({{Dxf(0, "SECTION"), Dxf(2, "HEADER")}, variables, {Dxf(0, "ENDSEC")}});
}

// Lines longer than a piece: several pieces and a few bytes.
const std::size_t kLongLine = 3 * kDxfPieceSize + 7;

struct DxfCase {
  std::string Name;
  std::string Text;
  std::optional<std::string> Version;
  std::optional<Bytes> Preview;
};

void PrintTo(const DxfCase& c, std::ostream* out) { *out << c.Name; }

std::vector<DxfCase> Cases() {
  const Bytes small = SmallPreview();
  const Bytes png = fixtures::PngLineDrawing(24, 18);
  const std::string plain = WithThumbnail(fixtures::DxfThumbnail(small));
  const auto none = std::nullopt;
  const std::string spaces(kLongLine, ' ');
  std::string mixedEnds;  // LF and CR LF in turn
  for (std::size_t i = 0, lines = 0; i < plain.size(); ++i)
    mixedEnds += plain[i] == '\n' && lines++ % 2 == 0 ? std::string("\r\n") : std::string(1, plain[i]);
  const std::string unended = fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), fixtures::DxfThumbnail(small)}));
  std::string withoutLastLineEnd = WithThumbnail(fixtures::DxfThumbnail(small));
  withoutLastLineEnd.resize(withoutLastLineEnd.size() - std::string("  0\nEOF\n").size() - 1);  // ends "ENDSEC"

  return {
      // Line ends, spaces, comments and the order of sections.
      {"LineFeeds", fixtures::BuildDxf({.Version = kVersion, .Preview = small}), kVersion, small},
      {"CarriageReturnLineFeeds", fixtures::BuildDxf({.Version = kVersion, .Preview = small, .LineEnd = "\r\n"}),
       kVersion, small},
      {"LineEndsMixed", mixedEnds, kVersion, small},
      {"SpacesAroundCodesAndAfterValues",
       fixtures::DxfText({{"0", "SECTION   "},
                          {"   2   ", "HEADER "},
                          {"9 ", "$ACADVER  "},
                          {"      1", "AC1015   "},
                          {" 0 ", "ENDSEC"},
                          {"0", "SECTION"},
                          {"2", "THUMBNAILIMAGE  "},
                          {"90  ", "3"},
                          {"  310  ", "A1B2C3    "},
                          {"0", "ENDSEC "}}),
       "AC1015", Bytes{0xA1, 0xB2, 0xC3}},
      {"CodesWithLeadingZeros",
       fixtures::DxfText({{"0000", "SECTION"},
                          {"02", "HEADER"},
                          {"009", "$ACADVER"},
                          {"0001", "AC1018"},
                          {"00", "ENDSEC"},
                          {"0", "SECTION"},
                          {"2", "THUMBNAILIMAGE"},
                          {"0090", "2"},
                          {"000000310", "FFFE"},
                          {"0", "ENDSEC"}}),
       "AC1018", Bytes{0xFF, 0xFE}},
      {"CommentsFirst",
       fixtures::DxfText(Joined({{Dxf(999, "first"), Dxf(999, "0"), Dxf(999, "SECTION"), Dxf(999, "")},
                                 fixtures::DxfHeader(kVersion),
                                 fixtures::DxfThumbnail(small)})),
       kVersion, small},
      {"ThumbnailBeforeHeader",
       fixtures::DxfText(Joined({fixtures::DxfThumbnail(small), fixtures::DxfHeader("AC1027"), kFileEnd})), "AC1027",
       small},
      {"ThumbnailAfterManyEntities", fixtures::BuildDxf({.Version = kVersion, .Entities = 40000, .Preview = small}),
       kVersion, small},
      {"UnnamedSectionEndedByItsFirstGroup",
       fixtures::DxfText(Joined({{Dxf(0, "SECTION"), Dxf(0, "ENDSEC")}, fixtures::DxfThumbnail(small)})), none, small},
      {"NothingButTheEnd", fixtures::BuildDxf({.Version = none}), none, none},
      {"EmptyFile", "", none, none},
      {"LastLineWithoutLineEnd", withoutLastLineEnd, kVersion, small},
      {"LastCodeWithoutValue", plain.substr(0, plain.size() - std::string("EOF\n").size()), kVersion, small},
      // A carriage return is a line end only before a line feed.
      {"LoneCarriageReturnAtTheEndIsPartOfTheLine", withoutLastLineEnd + "\r", kVersion, none},
      {"LoneCarriageReturnInACodeLineEndsTheReading",
       fixtures::DxfText(fixtures::DxfHeader(kVersion)) + "0\r\r\nSECTION\n" +
           fixtures::DxfText(fixtures::DxfThumbnail(small)),
       kVersion, none},

      // The release.
      {"ReleaseR12", fixtures::BuildDxf({.Version = "AC1009"}), "AC1009", none},
      {"Release2000", fixtures::BuildDxf({.Version = "AC1015", .LineEnd = "\r\n"}), "AC1015", none},
      {"Release2018", fixtures::BuildDxf({.Version = "AC1032"}), "AC1032", none},
      {"VersionKeptAsWritten", fixtures::BuildDxf({.Version = " ac 1015"}), " ac 1015", none},
      {"VersionEmpty", fixtures::BuildDxf({.Version = ""}), "", none},
      {"VersionLongerThanKept", fixtures::BuildDxf({.Version = std::string(kMaxDxfVersionSize, 'V') + "W"}),
       std::string(kMaxDxfVersionSize, 'V'), none},
      {"VersionAfterOtherVariables",
       fixtures::DxfText(HeaderOf({Dxf(9, "$ACADMAINTVER"), Dxf(70, "6"), Dxf(9, "$ACADVER"), Dxf(1, "AC1024")})),
       "AC1024", none},
      {"VersionNotCode1AndALaterOneIgnored",
       fixtures::DxfText(HeaderOf({Dxf(9, "$ACADVER"), Dxf(3, "AC1015"), Dxf(9, "$ACADVER"), Dxf(1, "AC1018")})), none,
       none},
      {"SecondVersionIgnored",
       fixtures::DxfText(HeaderOf({Dxf(9, "$ACADVER"), Dxf(1, "AC1015"), Dxf(9, "$ACADVER"), Dxf(1, "AC1018")})),
       "AC1015", none},
      {"VersionLastInHeader",
       fixtures::DxfText(Joined({HeaderOf({Dxf(9, "$ACADVER")}), {Dxf(9, "$ACADVER"), Dxf(1, "AC1015")}})), none, none},
      {"VersionOutsideHeader",
       fixtures::DxfText({Dxf(0, "SECTION"), Dxf(2, "CLASSES"), Dxf(9, "$ACADVER"), Dxf(1, "AC1015"), Dxf(0, "ENDSEC"),
                          Dxf(9, "$ACADVER"), Dxf(1, "AC1018")}),
       none, none},
      {"SecondHeaderIgnored",
       fixtures::DxfText(Joined({HeaderOf({Dxf(9, "$INSBASE"), Dxf(10, "0.0")}), fixtures::DxfHeader("AC1015")})), none,
       none},
      {"HeaderNameNotRightAfterSectionStart",
       fixtures::DxfText({Dxf(0, "SECTION"), Dxf(999, "x"), Dxf(2, "HEADER"), Dxf(9, "$ACADVER"), Dxf(1, "AC1015")}),
       none, none},
      {"VersionValueSplitOverPieces", fixtures::BuildDxf({.Version = "AC1015" + spaces}), "AC1015", none},

      // The preview's bytes, as they may be written.
      {"PngPreview", WithThumbnail(fixtures::DxfThumbnail(png)), kVersion, png},
      {"LowerCaseDigits", WithThumbnail(fixtures::DxfThumbnail(small, 127, false)), kVersion, small},
      {"MixedCaseDigits",
       WithThumbnail({Dxf(0, "SECTION"), Dxf(2, "THUMBNAILIMAGE"), Dxf(90, "4"), Dxf(310, "aBcD"), Dxf(310, "Ef09"),
                      Dxf(0, "ENDSEC")}),
       kVersion, Bytes{0xAB, 0xCD, 0xEF, 0x09}},
      {"OneByteALine", WithThumbnail(fixtures::DxfThumbnail(small, 1)), kVersion, small},
      {"AllBytesInOneLine", WithThumbnail(fixtures::DxfThumbnail(small, small.size())), kVersion, small},
      {"OneByte", WithThumbnail(fixtures::DxfThumbnail({0x42})), kVersion, Bytes{0x42}},
      {"EmptyLineOfBytes",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g.insert(g.begin() + kLastBytes, Dxf(310, "")); })), kVersion,
       small},
      {"SpacesAfterBytes", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kFirstBytes].Value += "   "; })),
       kVersion, small},
      {"CountWithSpacesAround",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "     300  "; })), kVersion, small},
      {"CountWithLeadingZeros", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "000300"; })),
       kVersion, small},
      {"CountAfterSpacesOverPieces",
       WithThumbnail(ThumbnailChanged([&](DxfGroups& g) { g[kCountGroup].Value = spaces + "300" + spaces; })), kVersion,
       small},
      {"CodeAfterSpacesOverPieces",
       WithThumbnail(ThumbnailChanged([&](DxfGroups& g) { g[kThumbnailEnd].Code = spaces + "0" + spaces; })), kVersion,
       small},
      {"SectionEndAfterSpacesOverPieces",
       WithThumbnail(ThumbnailChanged([&](DxfGroups& g) { g[kThumbnailEnd].Value += spaces; })), kVersion, small},
      {"BytesFollowedBySpacesOverPieces",
       WithThumbnail(ThumbnailChanged([&](DxfGroups& g) { g[kLastBytes].Value += spaces; })), kVersion, small},
      {"LongCommentBeforeThumbnail",
       WithThumbnail(Joined({{Dxf(999, std::string(kLongLine, 'c'))}, fixtures::DxfThumbnail(small)})), kVersion,
       small},
      {"SecondThumbnailIgnored",
       WithThumbnail(Joined({fixtures::DxfThumbnail(small), fixtures::DxfThumbnail({1, 2, 3})})), kVersion, small},
      {"SecondThumbnailIgnoredAfterAFaultyFirst",
       WithThumbnail(Joined(
           {ThumbnailChanged([](DxfGroups& g) { g[kFirstBytes].Value[0] = 'G'; }), fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"ThumbnailNameNotRightAfterSectionStart",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g.insert(g.begin() + 1, Dxf(999, "x")); })), kVersion, none},

      // Faults of the count.
      {"CountZero", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "0"; })), kVersion, none},
      {"CountAboveLargest",
       WithThumbnail({Dxf(0, "SECTION"), Dxf(2, "THUMBNAILIMAGE"), Dxf(90, std::to_string(kMaxDxfPreviewSize + 1)),
                      Dxf(310, "00"), Dxf(0, "ENDSEC")}),
       kVersion, none},
      {"CountThatWraps32Bits",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "4294967596"; })), kVersion, none},
      {"CountThatWraps64Bits",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "18446744073709551916"; })), kVersion,
       none},
      {"CountNegative", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "-300"; })), kVersion,
       none},
      {"CountWithSign", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "+300"; })), kVersion,
       none},
      {"CountInHexadecimal", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "0x12C"; })),
       kVersion, none},
      {"CountWithSpaceInside", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "3 00"; })),
       kVersion, none},
      {"CountEmpty", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = ""; })), kVersion, none},
      {"CountAboveTheBytes", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "301"; })),
       kVersion, none},
      {"CountBelowTheBytes", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Value = "299"; })),
       kVersion, none},
      {"FirstGroupNotTheCount",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g.insert(g.begin() + kCountGroup, Dxf(999, "x")); })),
       kVersion, none},
      {"CountOfAnotherCode", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kCountGroup].Code = " 91"; })),
       kVersion, none},
      {"BytesBeforeTheCount",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { std::swap(g[kCountGroup], g[kFirstBytes]); })), kVersion,
       none},
      {"CountWithoutBytes",
       WithThumbnail({Dxf(0, "SECTION"), Dxf(2, "THUMBNAILIMAGE"), Dxf(90, "300"), Dxf(0, "ENDSEC")}), kVersion, none},
      {"SectionWithoutGroups", WithThumbnail({Dxf(0, "SECTION"), Dxf(2, "THUMBNAILIMAGE"), Dxf(0, "ENDSEC")}), kVersion,
       none},
      {"CommentBetweenCountAndBytes",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g.insert(g.begin() + kFirstBytes, Dxf(999, "x")); })),
       kVersion, none},

      // Faults of the bytes.
      {"DigitNotHexadecimal", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kLastBytes].Value[5] = 'g'; })),
       kVersion, none},
      {"SpaceBeforeDigits", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kFirstBytes].Value.insert(0, " "); })),
       kVersion, none},
      {"SpaceBetweenDigits",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kFirstBytes].Value.insert(10, " "); })), kVersion, none},
      {"CarriageReturnBetweenDigits",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kFirstBytes].Value.insert(10, "\r"); })), kVersion, none},
      {"OddLine", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kLastBytes].Value.pop_back(); })), kVersion,
       none},
      {"TwoOddLinesOfAnEvenTotal", WithThumbnail(ThumbnailChanged([](DxfGroups& g) {
         g[kFirstBytes + 1].Value.insert(0, 1, g[kFirstBytes].Value.back());
         g[kFirstBytes].Value.pop_back();
       })),
       kVersion, none},
      {"CommentAmongBytes",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g.insert(g.begin() + kLastBytes, Dxf(999, "x")); })), kVersion,
       none},
      {"OtherGroupAfterBytes",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g.insert(g.begin() + kThumbnailEnd, Dxf(5, "1A")); })),
       kVersion, none},
      {"SectionStartAfterBytes",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kThumbnailEnd].Value = "SECTION"; })), kVersion, none},
      {"SectionEndWithLeadingSpace",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kThumbnailEnd].Value = " ENDSEC"; })), kVersion, none},
      // Codes by their value: 310 plus 2 to the 32 or to the 64 is no line of bytes.
      {"CodeThatWraps32Bits", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kLastBytes].Code = "4294967606"; })),
       kVersion, none},
      {"CodeThatWraps64Bits",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kLastBytes].Code = "18446744073709551926"; })), kVersion,
       none},
      {"CodeOfManyLeadingZeros",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kLastBytes].Code = std::string(40, '0') + "310"; })),
       kVersion, small},

      // A missing end of the section.
      {"FileEndsAfterBytes", unended.substr(0, unended.size() - std::string("  0\nENDSEC\n").size()), kVersion, none},
      {"FileEndGroupAfterBytes", WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kThumbnailEnd].Value = "EOF"; })),
       kVersion, none},
      {"NotACodeLineAfterBytes",
       WithThumbnail(ThumbnailChanged([](DxfGroups& g) { g[kThumbnailEnd].Code = "ENDSEC"; })), kVersion, none},

      // The end of the reading: what was found before it stands, nothing after it counts.
      {"FileEndGroupBeforeThumbnail",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), kFileEnd, fixtures::DxfThumbnail(small)})), kVersion,
       none},
      {"FileEndGroupWithTrailingSpaces",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {Dxf(0, "EOF   ")}, fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"FileEndGroupBeforeHeader", fixtures::DxfText(Joined({kFileEnd, fixtures::DxfHeader(kVersion)})), none, none},
      {"WordWhereCodeIsDue",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {{"LINE", "0"}}, fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"EmptyLineWhereCodeIsDue",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {{"", "0"}}, fixtures::DxfThumbnail(small)})), kVersion,
       none},
      {"SpacesWhereCodeIsDue",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {{"   ", "0"}}, fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"NegativeCode",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {{"-1", "0"}}, fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"CodeWithSpaceInside",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {{"9 9", "0"}}, fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"CodeAfterTab",
       fixtures::DxfText(Joined({fixtures::DxfHeader(kVersion), {{"\t0", "x"}}, fixtures::DxfThumbnail(small)})),
       kVersion, none},
      {"NotACodeLineBeforeVersion",
       fixtures::DxfText({Dxf(0, "SECTION"), Dxf(2, "HEADER"), {"$ACADVER", "1"}, Dxf(1, "AC1015")}), none, none},
  };
}

class DxfReadTest : public ::testing::TestWithParam<DxfCase> {};

TEST_P(DxfReadTest, GivesVersionAndPreview) {
  const DxfCase& c = GetParam();
  const Reading reading = ReadText(c.Text);
  EXPECT_FALSE(reading.Failure);
  EXPECT_EQ(reading.Version, c.Version);
  EXPECT_EQ(reading.Preview, c.Preview);
}

INSTANTIATE_TEST_SUITE_P(Dxf, DxfReadTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

// The files the builder makes start as the drawing mark judges an ASCII DXF file to start.
TEST(DxfBuilder, MakesFilesThatStartAsDxf) {
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    const Bytes file = fixtures::TextBytes(fixtures::BuildDxf({.Preview = SmallPreview(), .LineEnd = lineEnd}));
    EXPECT_TRUE(StartsAsAsciiDxf(file.data(), file.size())) << (lineEnd == "\n" ? "LF" : "CR LF");
  }
}

// Every place of every line falls on the border between two pieces in turn: a comment in front moves the file's
// groups so that the second piece starts at each of their bytes. The groups hold codes and values with spaces
// around them, and each kind of line the walk reads.
TEST(DxfPieces, EveryLineSplitAtEveryPlace) {
  const Bytes preview = {0x00, 0x11, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7, 0x08};
  const DxfGroups groups = {
      {"  0", "SECTION"}, {"2 ", "HEADER  "},        {"  9", "$ACADVER"}, {"1", "AC1015  "},   {"0", "ENDSEC"},
      {" 0", "SECTION"},  {"  2", "THUMBNAILIMAGE"}, {" 90", "    9 "},   {"310", "0011a2B3"}, {" 310 ", "C4D5E6F7  "},
      {"310", "08"},      {"  0", "ENDSEC  "},       {"0", "EOF"}};
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    const std::string text = fixtures::DxfText(groups, lineEnd);
    // The comment's code line and its two line ends come before its value.
    const std::size_t around = 3 + 2 * lineEnd.size();
    for (std::size_t split = 0; split <= text.size(); ++split) {
      const std::string file =
          fixtures::DxfText({{"999", std::string(kDxfPieceSize - split - around, 'c')}}, lineEnd) + text;
      ASSERT_EQ(file.substr(kDxfPieceSize - split, text.size()), text);
      const Reading reading = ReadText(file);
      EXPECT_FALSE(reading.Failure);
      EXPECT_EQ(reading.Version, "AC1015") << "split at " << split << (lineEnd == "\n" ? " LF" : " CR LF");
      EXPECT_EQ(reading.Preview, preview) << "split at " << split << (lineEnd == "\n" ? " LF" : " CR LF");
    }
  }
}

// Faults stay faults wherever the border falls: an odd line, a bad digit and a lone carriage return in a line of
// bytes, each moved over the border byte by byte.
TEST(DxfPieces, FaultsSplitAtEveryPlace) {
  for (const std::string bytes : {"0011A", "00G1", "00\r11"}) {
    const std::string text = fixtures::DxfText(
        {Dxf(0, "SECTION"), Dxf(2, "THUMBNAILIMAGE"), Dxf(90, "2"), Dxf(310, bytes), Dxf(0, "ENDSEC")}, "\r\n");
    for (std::size_t split = 0; split <= text.size(); ++split) {
      const std::string file = fixtures::DxfText({{"999", std::string(kDxfPieceSize - split - 7, 'c')}}, "\r\n") + text;
      const Reading reading = ReadText(file);
      EXPECT_FALSE(reading.Failure);
      EXPECT_FALSE(reading.Preview) << "split at " << split;
    }
  }
}

// The largest count is allowed and allocated at once; one more is refused before anything is allocated.
TEST(DxfPreview, LargestCountIsAllocated) {
  for (const std::int64_t count : {kMaxDxfPreviewSize, kMaxDxfPreviewSize + 1}) {
    MemoryPlatform platform;
    platform.AddFile(
        kName, fixtures::TextBytes(WithThumbnail({Dxf(0, "SECTION"), Dxf(2, "THUMBNAILIMAGE"),
                                                  Dxf(90, std::to_string(count)), Dxf(310, "00"), Dxf(0, "ENDSEC")})));
    const Reading reading = ReadFile(platform);
    EXPECT_FALSE(reading.Failure);
    EXPECT_FALSE(reading.Preview);
    EXPECT_EQ(std::count(platform.CallLog.begin(), platform.CallLog.end(), MemoryPlatform::Call::Allocate),
              count == kMaxDxfPreviewSize ? 1 : 0)
        << count;
  }
}

// Lines far longer than a piece are never held: a comment, spaces before a code, spaces after a compared value and
// a version longer than what is kept of it, each of 4 MiB, leave the heap's peak where it was, give or take.
TEST(DxfPieces, LongLinesAreNotHeld) {
  constexpr std::size_t kLine = std::size_t{4} << 20;
  const std::string text = fixtures::DxfText({Dxf(999, std::string(kLine, 'c')),
                                              {std::string(kLine, ' ') + "0", "SECTION"},
                                              Dxf(2, "HEADER"),
                                              Dxf(9, "$ACADVER"),
                                              Dxf(1, "AC1015" + std::string(kLine, '5')),
                                              Dxf(0, "ENDSEC" + std::string(kLine, ' '))}) +
                           fixtures::DxfText(fixtures::DxfThumbnail(SmallPreview()));
  MemoryPlatform platform;
  platform.AddFile(kName, fixtures::TextBytes(text));
  DrawingReader drawing;
  ASSERT_FALSE(OpenDrawing(platform, drawing, kName, {}, {}));
  platform.CallLog.reserve(text.size() / kDxfPieceSize + 16);
  const std::size_t before = gLiveBytes;
  gPeakBytes = gLiveBytes;
  const Reading reading = ReadOpened(platform, drawing);
  const std::size_t held = gPeakBytes - before;
  EXPECT_FALSE(reading.Failure);
  EXPECT_EQ(reading.Version, "AC1015" + std::string(kMaxDxfVersionSize - 6, '5'));
  EXPECT_EQ(reading.Preview, SmallPreview());
  EXPECT_LT(held, std::size_t{1} << 20) << "the reading held " << held << " bytes of the heap at once";
}

// The reading starts at the file's start wherever the drawing's position stands, and stops at the end group: the
// rest of the file is not read.
TEST(DxfPieces, ReadsFromTheStartToTheEndGroup) {
  MemoryPlatform platform;
  const std::string text = fixtures::BuildDxf({.Preview = SmallPreview()}) + std::string(4 * kDxfPieceSize, 'x');
  platform.AddFile(kName, fixtures::TextBytes(text));
  DrawingReader drawing;
  ASSERT_FALSE(OpenDrawing(platform, drawing, kName, {}, {}));
  std::uint8_t start[6];
  ASSERT_FALSE(ReadDrawing(platform, drawing, start, sizeof start, {}));
  const std::size_t callsBefore = platform.CallLog.size();
  const Reading reading = ReadOpened(platform, drawing);
  EXPECT_FALSE(reading.Failure);
  EXPECT_EQ(reading.Version, kVersion);
  EXPECT_EQ(reading.Preview, SmallPreview());
  const std::vector<MemoryPlatform::Call> calls(platform.CallLog.begin() + static_cast<std::ptrdiff_t>(callsBefore),
                                                platform.CallLog.end());
  EXPECT_EQ(calls, (std::vector<MemoryPlatform::Call>{MemoryPlatform::Call::Seek, MemoryPlatform::Call::Read,
                                                      MemoryPlatform::Call::Allocate}));
}

// Each call of a reading of several pieces made to fail in turn: the error comes back at its location, with the
// platform's error number, or 203 for the preview's memory.
TEST(DxfFaults, EveryCallFailsAtItsLocation) {
  const Bytes file = fixtures::TextBytes(
      fixtures::BuildDxf({.Entities = 3 * kDxfPieceSize / 100, .Preview = SmallPreview(), .LineEnd = "\r\n"}));
  MemoryPlatform clean;
  clean.AddFile(kName, file);
  DrawingReader drawing;
  ASSERT_FALSE(OpenDrawing(clean, drawing, kName, {}, {}));
  const long opened = clean.Calls;
  ASSERT_FALSE(ReadOpened(clean, drawing).Failure);
  const std::vector<MemoryPlatform::Call> calls(clean.CallLog.begin() + opened, clean.CallLog.end());
  ASSERT_GE(std::count(calls.begin(), calls.end(), MemoryPlatform::Call::Read), 4);
  for (const int error : {kErrorShortRead, kErrorAccessDenied}) {
    for (std::size_t k = 0; k < calls.size(); ++k) {
      MemoryPlatform platform;
      platform.AddFile(kName, file);
      ASSERT_FALSE(OpenDrawing(platform, drawing, kName, {}, {}));
      platform.FailCall = opened + 1 + static_cast<long>(k);
      platform.FailError = error;
      const Reading reading = ReadOpened(platform, drawing);
      const bool allocation = calls[k] == MemoryPlatform::Call::Allocate;
      EXPECT_EQ(reading.Failure.Number, allocation ? kErrorOutOfMemory : error) << "call " << k;
      const Location where = allocation ? kAllocateDxfPreview : kReadDxf;
      EXPECT_EQ(reading.Failure.Where.Op, where.Op) << "call " << k;
      EXPECT_EQ(reading.Failure.Where.Step, where.Step) << "call " << k;
      EXPECT_FALSE(reading.Preview) << "call " << k;
    }
  }
}

// A file that is shorter than its size said when it was opened: a short read at the reading's location.
TEST(DxfFaults, FileShorterThanItsSize) {
  MemoryPlatform platform;
  platform.AddFile(kName, fixtures::TextBytes(fixtures::BuildDxf({.Entities = 1000, .Preview = SmallPreview()})));
  DrawingReader drawing;
  ASSERT_FALSE(OpenDrawing(platform, drawing, kName, {}, {}));
  platform.Files[kName].Bytes.resize(kDxfPieceSize + 10);
  const Reading reading = ReadOpened(platform, drawing);
  EXPECT_EQ(reading.Failure.Number, kErrorShortRead);
  EXPECT_EQ(reading.Failure.Where.Op, kReadDxf.Op);
  EXPECT_EQ(reading.Failure.Where.Step, kReadDxf.Step);
}

// The rules read plainly from the whole text held at once: its lines, its groups up to the first line where a
// code is due that is not one (or code 0 "EOF"), then the first HEADER and THUMBNAILIMAGE sections among them.
struct PlainGroup {
  std::uint64_t Code;  // saturated at 2^32
  std::string Value;   // without trailing spaces
};

std::optional<std::uint64_t> PlainNumber(std::string line) {
  const std::size_t first = line.find_first_not_of(' ');
  const std::size_t last = line.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  line = line.substr(first, last + 1 - first);
  if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const std::size_t significant = std::min(line.find_first_not_of('0'), line.size());
  line = line.substr(significant);
  if (line.size() > 10) return std::uint64_t{1} << 32;
  return std::min<std::uint64_t>(line.empty() ? 0 : std::stoull(line), std::uint64_t{1} << 32);
}

std::vector<std::string> Lines(const std::string& text);

Reading PlainReading(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  std::vector<PlainGroup> groups;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::optional<std::uint64_t> code = PlainNumber(lines[i]);
    if (!code) break;
    std::string value = lines[i + 1];
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (*code == 0 && value == "EOF") break;
    groups.push_back({*code, value});
  }
  const auto is = [&](std::size_t i, std::uint64_t code, const char* value) {
    return i < groups.size() && groups[i].Code == code && groups[i].Value == value;
  };
  Reading plain;
  bool header = false;
  bool thumbnail = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!is(i, 0, "SECTION")) continue;
    const bool named = i + 1 < groups.size() && groups[i + 1].Code == 2;
    const std::size_t first = named ? i + 2 : i + 1;
    std::size_t end = first;
    while (end < groups.size() && !is(end, 0, "ENDSEC")) ++end;
    if (named && groups[i + 1].Value == "HEADER" && !header) {
      header = true;
      for (std::size_t k = first; k < end; ++k) {
        if (!is(k, 9, "$ACADVER")) continue;
        if (k + 1 < groups.size() && groups[k + 1].Code == 1)
          plain.Version = groups[k + 1].Value.substr(0, kMaxDxfVersionSize);
        break;
      }
    } else if (named && groups[i + 1].Value == "THUMBNAILIMAGE" && !thumbnail) {
      thumbnail = true;
      const std::optional<std::uint64_t> count =
          first < end && groups[first].Code == 90 ? PlainNumber(groups[first].Value) : std::nullopt;
      Bytes bytes;
      bool fine = end < groups.size() && count && *count >= 1 && *count <= kMaxDxfPreviewSize && first + 1 < end;
      for (std::size_t k = first + 1; fine && k < end; ++k) {
        const std::string& hex = groups[k].Value;
        fine = groups[k].Code == 310 && hex.size() % 2 == 0 &&
               std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        for (std::size_t d = 0; fine && d < hex.size(); d += 2)
          bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(d, 2), nullptr, 16)));
      }
      if (fine && bytes.size() == *count) plain.Preview = bytes;
    }
    i = end;
  }
  return plain;
}

// Random files of the groups that matter, each line now and then spoilt or dressed (spaces, zeros, case, line
// ends), read by the walk and by the plain rules; half of them start with a comment that moves the border between
// the first two pieces somewhere into the groups.
TEST(DxfPieces, RandomFilesAsThePlainRulesRead) {
  std::mt19937 random(20261225);
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const auto pick = [&](const std::vector<std::string>& choices) { return choices[random() % choices.size()]; };
  int previews = 0;
  int versions = 0;
  constexpr int kFiles = 600;
  for (int n = 0; n < kFiles; ++n) {
    Bytes preview(1 + random() % 300);
    for (std::uint8_t& byte : preview) byte = static_cast<std::uint8_t>(random());
    DxfGroups groups;
    const auto add = [&](const DxfGroups& more) { groups.insert(groups.end(), more.begin(), more.end()); };
    for (int section = 0, sections = 1 + static_cast<int>(random() % 5); section < sections; ++section) {
      switch (random() % 6) {
        case 0:
          add(fixtures::DxfHeader(pick({"AC1015", "AC1032", "", "AC 1"})));
          break;
        case 1:
        case 2:
          add(fixtures::DxfThumbnail(preview, 1 + random() % 130, chance(80)));
          break;
        case 3:
          add(fixtures::DxfEntities(random() % 40));
          break;
        case 4:
          add({Dxf(0, "SECTION"), Dxf(2, pick({"HEADER", "THUMBNAILIMAGE", "CLASSES"})), Dxf(9, "$ACADVER"),
               Dxf(1, "AC1018"), Dxf(90, "3"), Dxf(310, "ABCDEF"), Dxf(0, "ENDSEC")});
          break;
        default:
          add({Dxf(999, "comment"), Dxf(0, pick({"SECTION", "ENDSEC", "EOF", "LINE"}))});
          break;
      }
    }
    std::string text;
    for (fixtures::DxfGroup& group : groups) {
      if (chance(3)) group.Code = pick({"", " ", "x", "1 0", "-1", "4294967296", "18446744073709551926", "2", "0"});
      if (chance(5)) group.Code = std::string(random() % 4, ' ') + std::string(random() % 3, '0') + group.Code;
      if (chance(5)) group.Code += std::string(1 + random() % 3, ' ');
      if (chance(2)) group.Value = pick({"", "G0", "0", "ENDSEC", "EOF", "310", " SECTION", "-5"});
      if (chance(4)) group.Value += std::string(1 + random() % 3, ' ');
      if (chance(1) && !group.Value.empty()) group.Value.pop_back();
      if (chance(1)) group.Value.insert(random() % (group.Value.size() + 1), 1, '\r');
      for (const std::string* line : {&group.Code, &group.Value}) text += *line + (chance(40) ? "\r\n" : "\n");
    }
    if (chance(20)) text.pop_back();
    if (chance(50)) {
      const std::size_t split = random() % (text.size() + 1);
      if (split + 6 <= kDxfPieceSize)
        text = fixtures::DxfText({{"999", std::string(kDxfPieceSize - split - 5, 'c')}}) + text;
    }
    const Reading reading = ReadText(text);
    const Reading plain = PlainReading(text);
    EXPECT_FALSE(reading.Failure) << "file " << n;
    EXPECT_EQ(reading.Version, plain.Version) << "file " << n;
    EXPECT_EQ(reading.Preview, plain.Preview) << "file " << n;
    previews += plain.Preview ? 1 : 0;
    versions += plain.Version ? 1 : 0;
  }
  // Both outcomes are common among the files, or the comparison would say little.
  EXPECT_GT(previews, kFiles / 5);
  EXPECT_LT(previews, kFiles * 4 / 5);
  EXPECT_GT(versions, kFiles / 10);
}

// The real DXF files of the corpus beside the checkout: their version, and their preview's bytes against a plain
// decoding of the hexadecimal lines of their thumbnail section.
const std::filesystem::path kCorpus = std::filesystem::path(DWG2SLD_SOURCE_DIR) / ".." / "shared" / "corpus";

struct CorpusDxf {
  const char* File;
  const char* Version;
  std::int32_t Width;
  std::int32_t Height;
  std::uint16_t BitCount;
  std::size_t Size;  // 0 when not known beforehand
};

void PrintTo(const CorpusDxf& c, std::ostream* out) { *out << c.File; }

// The lines of the text, without their line ends (LF, or CR LF); the end of the text ends a last line without one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    std::string line = text.substr(at, end - at);
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The bytes of the 310 lines after the line THUMBNAILIMAGE and its count, decoded one digit pair at a time.
Bytes PlainThumbnail(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  const auto name = std::find(lines.begin(), lines.end(), "THUMBNAILIMAGE");
  Bytes bytes;
  if (name == lines.end()) return bytes;
  for (auto line = name + 3; line + 1 < lines.end() && *line == "310"; line += 2)
    for (std::size_t i = 0; i + 1 < (line + 1)->size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi((line + 1)->substr(i, 2), nullptr, 16)));
  return bytes;
}

class DxfCorpusTest : public ::testing::TestWithParam<CorpusDxf> {};

TEST_P(DxfCorpusTest, GivesVersionAndPreview) {
  const CorpusDxf& c = GetParam();
  const std::filesystem::path path = kCorpus / c.File;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    GTEST_SKIP() << "no corpus file " << path.lexically_normal().string()
                 << ": the real DXF files are read from shared/corpus beside the checkout when it is there; it is "
                    "not part of the repository";
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const Reading reading = ReadText(text);
  EXPECT_FALSE(reading.Failure);
  EXPECT_EQ(reading.Version, c.Version);
  ASSERT_TRUE(reading.Preview);
  EXPECT_EQ(*reading.Preview, PlainThumbnail(text));
  if (c.Size != 0) {
    EXPECT_EQ(reading.Preview->size(), c.Size);
  }
  ASSERT_GE(reading.Preview->size(), 16u);
  const std::uint8_t* header = reading.Preview->data();
  EXPECT_EQ(LoadLe32(header), 40);  // a bitmap information header
  EXPECT_EQ(LoadLe32(header + 4), c.Width);
  EXPECT_EQ(LoadLe32(header + 8), c.Height);
  EXPECT_EQ(LoadLe16(header + 14), c.BitCount);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DxfCorpusTest,
                         ::testing::Values(CorpusDxf{"2000_PolyLine3D.dxf", "AC1015", 256, 109, 8, 28968},
                                           CorpusDxf{"columns_R2007.dxf", "AC1021", 64, 32, 24, 0},
                                           CorpusDxf{"text_fonts.dxf", "AC1027", 64, 33, 24, 0},
                                           CorpusDxf{"Graz_10km_3m.dxf", "AC1027", 512, 268, 24, 0}),
                         [](const auto& info) {
                           std::string name = info.param.File;
                           std::replace_if(
                               name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace dwg2sld
