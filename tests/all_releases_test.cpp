// The options, and what --all-releases adds: the later releases, their stamps and the choice of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/library_check.h"
#include "tests/support/png_builder.h"
#include "tests/support/slide_check.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

struct Outcome {
  int Status;
  std::string Console;
  MemoryPlatform Platform;
};

// A small 8-bit preview, each pixel of colour entry 1 (red).
fixtures::BitmapSpec RedPreview(std::int32_t width, std::int32_t height) {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}};
  bitmap.Pixels = fixtures::UncompressedPixels(
      std::vector<Bytes>(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width), 1)));
  return bitmap;
}

void RunOn(Outcome& run, const std::vector<std::string>& arguments, const Bytes& drawing) {
  if (!drawing.empty()) run.Platform.AddFile("drawing.dwg", drawing);
  run.Status = RunConverter(run.Platform, arguments);
  run.Console = run.Platform.Console;
}

// Every argument before a "--" that starts with "--" and is longer is an option, wherever it stands, taken left to
// right: the first --help or --version ends the run, and one that is no option is a usage error on standard error
// (status 2, nothing touched). The other arguments are the names, in order: drawing, then slide.
TEST(Options, AreTakenWhereverTheyStand) {
  const std::string help = [] {
    Outcome run;
    RunOn(run, {"--help"}, {});
    return run.Console;
  }();
  ASSERT_TRUE(help.starts_with("Usage: dwg2sld [OPTION]... DRAWING [SLIDE]\n"));
  EXPECT_EQ(help.find('\r'), std::string::npos) << "the help text ends its lines with LF only";
  const std::string version = "dwg2sld " DWG2SLD_VERSION "\n";
  const std::string later = std::string(fixtures::kTranscriptHead) + "R2007 4x3\r\n";  // with --all-releases
  const std::string classic = fixtures::kTranscriptHead;                               // without: a blank slide
  const auto usage = [](const std::string& option) {
    return "dwg2sld: unrecognized option '" + option + "'\nTry 'dwg2sld --help'.\n";
  };
  struct Case {
    std::vector<std::string> Arguments;
    std::string Console;
    int Status = 0;
    std::string Diagnostics = "";
    const char* Slide = nullptr;  // the file that the run writes, if any
  };
  const Case cases[] = {
      {{"--version"}, version},
      {{"--version", "--help"}, version},  // the first one ends the run
      {{"--help", "--version"}, help},
      {{"--all-releases", "--version"}, version},
      {{"drawing.dwg", "--help"}, help},  // after the names too
      {{"drawing.dwg", "out.sld", "--version"}, version},
      {{"--all-releases"}, "parameter missing\r\n"},
      {{"--"}, "parameter missing\r\n"},
      {{"drawing.dwg", "--all-releases"}, later, 0, "", "DRAWING.sld"},
      {{"drawing.dwg", "--all-releases", "out.sld"}, later, 0, "", "out.sld"},
      {{"--all-releases", "drawing.dwg", "--", "--help"}, later, 0, "", "--help"},  // after "--" a name
      {{"drawing.dwg", "--", "--all-releases"}, classic, 0, "", "--all-releases"},
      {{"--", "--help"}, "file --help cannot be found 2\r\n"},
      {{"--", "drawing.dwg", "--", "x"}, classic, 0, "", "--"},  // a second "--" is a name
      {{"-x"}, "file -x cannot be found 2\r\n"},                 // a single dash is a name
      {{"drawing.dwg", "-"}, classic, 0, "", "-"},
      {{"--Help"}, "", 2, usage("--Help")},  // only the exact words are options
      {{"drawing.dwg", "--all-release"}, "", 2, usage("--all-release")},
      {{"--all-releases=yes", "drawing.dwg"}, "", 2, usage("--all-releases=yes")},
      {{"--bogus", "--help"}, "", 2, usage("--bogus")},  // left to right: the error comes first
      {{"--help", "--bogus"}, help},
      {{"--", "--bogus"}, "file --bogus cannot be found 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    Outcome run;
    RunOn(run, c.Arguments, fixtures::DrawingWithBitmap(RedPreview(4, 3), "AC1021"));
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Console, c.Console);
    EXPECT_EQ(run.Platform.Diagnostics, c.Diagnostics);
    EXPECT_EQ(run.Platform.Files.size(), c.Slide == nullptr ? 1u : 2u) << "no other file touched";
    if (c.Slide != nullptr) {
      EXPECT_EQ(run.Platform.Files.count(c.Slide), 1u) << c.Slide;
    }
  }
}

TEST(Options, AFailedHelpOrVersionIsAReportedFailure) {
  for (const auto& [option, location] : {std::pair{"--help", "0001:000A"}, std::pair{"--version", "0001:000C"}}) {
    Outcome run;
    run.Platform.FailCall = 1;
    run.Platform.FailError = kErrorShortWrite;
    run.Status = RunConverter(run.Platform, {option});
    EXPECT_EQ(run.Status, kErrorShortWrite);
    EXPECT_EQ(run.Platform.Console, std::string("Runtime error 101 at ") + location + ".\r\n");
  }
}

// The later releases: unknown to the classic run, known with the option, each with its label and minute.
TEST(AllReleases, RecognisesTheLaterReleases) {
  struct Case {
    const char* Version;
    const char* Label;
    int Minute;
  };
  const Case cases[] = {
      {"AC1018", "R2004 ", 16}, {"AC1021", "R2007 ", 17}, {"AC1024", "R2010 ", 18},
      {"AC1027", "R2013 ", 19}, {"AC1032", "R2018 ", 22},
  };
  const fixtures::BitmapSpec preview = RedPreview(4, 3);
  for (const Case& c : cases) {
    Outcome classic;
    RunOn(classic, {"drawing.dwg"}, fixtures::DrawingWithBitmap(preview, c.Version));
    EXPECT_EQ(classic.Console, fixtures::kTranscriptHead) << c.Version;
    EXPECT_EQ(classic.Platform.Files["DRAWING.sld"].Bytes, fixtures::kBlankSlide) << c.Version;
    EXPECT_EQ(classic.Platform.Files["DRAWING.sld"].Time.Minute, 0) << c.Version;

    Outcome later;
    RunOn(later, {"--all-releases", "drawing.dwg"}, fixtures::DrawingWithBitmap(preview, c.Version));
    EXPECT_EQ(later.Status, 0);
    EXPECT_EQ(later.Console, std::string(fixtures::kTranscriptHead) + c.Label + "4x3\r\n") << c.Version;
    EXPECT_NE(later.Platform.Files["DRAWING.sld"].Bytes, fixtures::kBlankSlide) << c.Version;
    EXPECT_EQ(later.Platform.Files["DRAWING.sld"].Time.Minute, c.Minute) << c.Version;
  }
  // Older and unknown version strings keep their outcome under the option.
  for (const auto& [version, label, minute] :
       {std::tuple{"AC1009", "R12 ", 12}, std::tuple{"AC1015", "R2000 ", 15}, std::tuple{"AC1019", "", 0}}) {
    Outcome run;
    RunOn(run, {"--all-releases", "drawing.dwg"}, fixtures::DrawingWithBitmap(preview, version));
    EXPECT_TRUE(run.Console.starts_with(std::string(fixtures::kTranscriptHead) + label)) << version;
    EXPECT_EQ(run.Platform.Files["DRAWING.sld"].Time.Minute, minute) << version;
  }
}

// Of several bitmaps the one of the most pixels, the later of equally large ones; an entry whose sides cannot be
// read, or are below 1, counts as none. Without the option the last bitmap entry is the one, as ever.
TEST(AllReleases, ChoosesTheLargestOfSeveralBitmaps) {
  const Bytes wide = fixtures::BuildBitmap(RedPreview(8, 3));
  const Bytes small = fixtures::BuildBitmap(RedPreview(4, 3));
  const Bytes tall = fixtures::BuildBitmap(RedPreview(4, 6));  // as many pixels as wide
  fixtures::BitmapSpec flat = RedPreview(4, 3);
  flat.Height = 0;
  const Bytes noPixels = fixtures::BuildBitmap(flat);
  struct Case {
    const char* Name;
    std::vector<fixtures::PreviewEntry> Entries;
    const char* SizeLine;         // with the option
    const char* ClassicSizeLine;  // without it: the last bitmap entry's
  };
  const Case cases[] = {
      {"larger first", {{2, wide}, {2, small}}, "8x3", "4x3"},
      {"larger last", {{2, small}, {2, wide}}, "8x3", "8x3"},
      {"equal: the later", {{2, wide}, {2, tall}, {2, small}}, "4x6", "4x3"},
      {"height 0 counts as none", {{2, small}, {2, noPixels}}, "4x3", "4x0"},
      {"a PNG entry beside a bitmap is not used", {{2, small}, {6, wide}}, "4x3", "4x3"},
  };
  for (const Case& c : cases) {
    Outcome later;
    RunOn(later, {"--all-releases", "drawing.dwg"}, fixtures::DrawingWithPictures(c.Entries, "AC1021"));
    EXPECT_EQ(later.Console, std::string(fixtures::kTranscriptHead) + "R2007 " + c.SizeLine + "\r\n") << c.Name;
    Outcome classic;
    RunOn(classic, {"drawing.dwg"}, fixtures::DrawingWithPictures(c.Entries, "AC1015"));
    EXPECT_EQ(classic.Console, std::string(fixtures::kTranscriptHead) + "R2000 " + c.ClassicSizeLine + "\r\n")
        << c.Name;
  }
  // An entry that starts too near the end of the drawing for its sides counts as none: the earlier one is used.
  Bytes drawing = fixtures::DrawingWithPictures({{2, small}, {2, small}}, "AC1021");
  const std::size_t secondEntryStart = fixtures::kDirectoryOffset + 16 + 4 + 1 + 9 + 1;
  const auto nearEnd = static_cast<std::int32_t>(drawing.size() - 11);
  for (int i = 0; i < 4; ++i) drawing[secondEntryStart + i] = static_cast<std::uint8_t>(nearEnd >> (8 * i));
  Outcome run;
  RunOn(run, {"--all-releases", "drawing.dwg"}, drawing);
  EXPECT_EQ(run.Console, std::string(fixtures::kTranscriptHead) + "R2007 4x3\r\n");
}

// A preview that is not 8 bits gets no slide in the classic run; with the option the blank slide.
TEST(AllReleases, APreviewThatCannotBeConvertedGetsTheBlankSlide) {
  fixtures::BitmapSpec fourBits = RedPreview(4, 3);
  fourBits.BitCount = 4;
  Outcome run;
  RunOn(run, {"--all-releases", "drawing.dwg"}, fixtures::DrawingWithBitmap(fourBits, "AC1015"));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, std::string(fixtures::kTranscriptHead) + "R2000 4x3\r\n");
  EXPECT_EQ(run.Platform.Files["DRAWING.sld"].Bytes, fixtures::kBlankSlide);
  EXPECT_EQ(run.Platform.Files["DRAWING.sld"].Time.Minute, 15);
}

}  // namespace
}  // namespace dwg2sld

namespace dwg2sld {
namespace {

// The colour numbers a slide draws, row 1 first, on its frame of width x height pixels (a 4:3 picture fills it),
// its dots placed as a run with --all-releases (later) or without it places them.
std::vector<Bytes> DrawnRows(const Bytes& slide, std::size_t width, std::size_t height, bool later) {
  std::string why;
  const std::optional<fixtures::Slide> parsed = fixtures::ParseSlide(slide, &why);
  EXPECT_TRUE(parsed) << why;
  if (!parsed) return {};
  const std::optional<fixtures::Raster> raster =
      fixtures::RasteriseSlide(*parsed, &why, later ? fixtures::Dots::Centred : fixtures::Dots::Classic);
  EXPECT_TRUE(raster) << why;
  if (!raster) return {};
  std::vector<Bytes> rows;
  for (std::size_t y = 0; y < height; ++y)
    rows.emplace_back(raster->Colors.begin() + static_cast<std::ptrdiff_t>(y * width),
                      raster->Colors.begin() + static_cast<std::ptrdiff_t>((y + 1) * width));
  return rows;
}

// A white picture with a red border and one blue pixel inside: white is the background with the option, and
// palette index 0, never drawn, without it.
fixtures::BitmapSpec BorderedPreview(std::int32_t width, std::int32_t height) {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  std::vector<Bytes> rows(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width), 0));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      if (y == 0 || x == 0 || y + 1 == rows.size() || x + 1 == rows[y].size()) rows[y][x] = 1;
  rows[2][3] = 2;
  bitmap.Rows = rows;
  bitmap.Pixels = fixtures::UncompressedPixels(rows);
  return bitmap;
}

// The dots a slide's vectors reach at the left, the right, the bottom and the top.
struct Reach {
  int Left = 1 << 16, Right = -1, Bottom = 1 << 16, Top = -1;
};

Reach ReachOf(const fixtures::Slide& slide) {
  Reach reach;
  for (const fixtures::SlideVector& v : slide.Vectors) {
    reach.Left = std::min<int>(reach.Left, v.FromX);
    reach.Right = std::max<int>(reach.Right, v.ToX);
    reach.Bottom = std::min<int>(reach.Bottom, v.FromY);
    reach.Top = std::max<int>(reach.Top, v.ToY);
  }
  return reach;
}

// With the option a canvas position (column c, row r, from 1, offsets added) is the dot (5(c - 1) + 2,
// 5(r - 1) + 2), the middle of its pixel: every vector lies within the frame, 0..HighX by 0..HighY, whatever
// kind of picture the drawing carries and wherever it sits in its frame. Without it the classic positions 5c, 5r
// stand, the last column and the top row one dot beyond the frame.
TEST(AllReleases, EveryVectorRunsThroughTheMiddleOfItsPixelsWithinTheFrame) {
  fixtures::BitmapSpec runLength = BorderedPreview(12, 9);
  runLength.Compression = 1;
  runLength.Pixels = fixtures::Rle8Pixels(runLength.Rows);
  fixtures::BitmapSpec truecolor;
  truecolor.Width = 12;
  truecolor.Height = 9;
  truecolor.BitCount = 24;
  std::vector<std::vector<fixtures::Rgb>> colours(9, std::vector<fixtures::Rgb>(12, fixtures::Rgb{255, 255, 255}));
  for (std::size_t x = 0; x < 12; ++x) colours[0][x] = colours[8][x] = fixtures::Rgb{255, 0, 0};
  for (std::size_t y = 0; y < 9; ++y) colours[y][0] = colours[y][11] = fixtures::Rgb{0, 255, 0};
  truecolor.Pixels = fixtures::TruecolorPixels(colours, 24);
  fixtures::DxfLayout dxf;
  dxf.Preview = fixtures::BuildBitmap(BorderedPreview(12, 9));
  struct Case {
    const char* Name;
    Bytes Drawing;
    const char* File = "drawing.dwg";
    int Width, Height, OffsetX, OffsetY;  // the picture and where it sits in its frame, in pixels
    bool Classic;                         // a classic run converts it too
  };
  const Case cases[] = {
      {"bitmap filling its frame", fixtures::DrawingWithBitmap(BorderedPreview(12, 9), "AC1015"), "drawing.dwg", 12, 9,
       0, 0, true},
      {"frame wider than the bitmap", fixtures::DrawingWithBitmap(BorderedPreview(9, 9), "AC1014"), "drawing.dwg", 9, 9,
       1, 0, true},
      {"frame taller than the bitmap", fixtures::DrawingWithBitmap(BorderedPreview(12, 6), "AC1012"), "drawing.dwg", 12,
       6, 0, 1, true},
      {"run-length bitmap", fixtures::DrawingWithBitmap(runLength, "AC1015"), "drawing.dwg", 12, 9, 0, 0, true},
      {"later release", fixtures::DrawingWithBitmap(BorderedPreview(12, 9), "AC1021"), "drawing.dwg", 12, 9, 0, 0,
       false},
      {"truecolor bitmap", fixtures::DrawingWithBitmap(truecolor, "AC1018"), "drawing.dwg", 12, 9, 0, 0, false},
      {"PNG picture", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 12), "AC1027"), "drawing.dwg", 24, 12, 0, 3,
       false},
      {"DXF thumbnail", fixtures::TextBytes(fixtures::BuildDxf(dxf)), "drawing.dxf", 12, 9, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool later : {true, false}) {
      if (!later && !c.Classic) continue;
      MemoryPlatform platform;
      platform.AddFile(c.File, c.Drawing);
      std::vector<std::string> arguments = {c.File, "out.sld"};
      if (later) arguments.insert(arguments.begin(), "--all-releases");
      ASSERT_EQ(RunConverter(platform, arguments), 0) << later;
      std::string why;
      const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(platform.Files["out.sld"].Bytes, &why);
      ASSERT_TRUE(slide) << why;
      const fixtures::Dots placement = later ? fixtures::Dots::Centred : fixtures::Dots::Classic;
      EXPECT_TRUE(fixtures::RasteriseSlide(*slide, &why, placement)) << why;
      // The border is drawn: the vectors reach the first and the last column and row of the picture.
      const Reach reach = ReachOf(*slide);
      EXPECT_EQ(reach.Left, fixtures::DotOf(c.OffsetX + 1, placement)) << later;
      EXPECT_EQ(reach.Right, fixtures::DotOf(c.OffsetX + c.Width, placement)) << later;
      EXPECT_EQ(reach.Bottom, fixtures::DotOf(c.OffsetY + 1, placement)) << later;
      EXPECT_EQ(reach.Top, fixtures::DotOf(c.OffsetY + c.Height, placement)) << later;
      if (later) {
        EXPECT_LE(reach.Right, slide->HighX);
        EXPECT_LE(reach.Top, slide->HighY);
      }
    }
  }
  // The frame's numbers, pinned: a 12 x 9 picture fills 60 x 45 dots, HighX 59 and HighY 44; with the option its
  // columns lie at 2, 7, ..., 57, without it at 5, 10, ..., 60.
  EXPECT_EQ(fixtures::DotOf(1, fixtures::Dots::Centred), 2);
  EXPECT_EQ(fixtures::DotOf(12, fixtures::Dots::Centred), 57);
  EXPECT_EQ(fixtures::DotOf(12, fixtures::Dots::Classic), 60);
}

// sldtoppm draws a slide on HighX + 1 by HighY + 1 pixels and clips what lies beyond: with the option every drawn
// pixel of a picture that fills its frame shows, at the middle of its 5 x 5 dots; the classic slide loses its
// last column and its top row.
TEST(AllReleases, SldtoppmDrawsEveryPixelOfAPictureThatFillsItsFrame) {
  if (!fixtures::HaveSldtoppm()) GTEST_SKIP() << "sldtoppm (netpbm) is not installed: the slides are not drawn";
  const fixtures::BitmapSpec preview = BorderedPreview(12, 9);
  struct Case {
    bool Later;
    int Lost;  // drawn pixels of the picture that sldtoppm does not show
  };
  const Case cases[] = {{true, 0}, {false, 12 + 9 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Later ? "with --all-releases" : "classic");
    MemoryPlatform platform;
    platform.AddFile("drawing.dwg", fixtures::DrawingWithBitmap(preview, "AC1015"));
    std::vector<std::string> arguments = {"drawing.dwg"};
    if (c.Later) arguments.insert(arguments.begin(), "--all-releases");
    ASSERT_EQ(RunConverter(platform, arguments), 0);
    std::string why;
    const std::optional<fixtures::SldtoppmDrawing> drawn =
        fixtures::DrawBySldtoppm(platform.Files["DRAWING.sld"].Bytes, &why);
    ASSERT_TRUE(drawn) << why;
    ASSERT_EQ(drawn->Width, 60);
    ASSERT_EQ(drawn->Height, 45);
    const fixtures::Dots placement = c.Later ? fixtures::Dots::Centred : fixtures::Dots::Classic;
    int lost = 0, drawnPixels = 0;
    for (int row = 1; row <= preview.Height; ++row)
      for (int column = 1; column <= preview.Width; ++column) {
        if (preview.Rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] == 0) continue;
        ++drawnPixels;
        const int x = fixtures::DotOf(column, placement), y = drawn->Height - 1 - fixtures::DotOf(row, placement);
        const bool inside = x < drawn->Width && y >= 0;
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * 60 + static_cast<std::size_t>(x));
        if (!inside || (drawn->Rgb[at] == 0 && drawn->Rgb[at + 1] == 0 && drawn->Rgb[at + 2] == 0)) ++lost;
      }
    EXPECT_EQ(drawnPixels, 2 * 12 + 2 * 7 + 1);
    EXPECT_EQ(lost, c.Lost);
  }
}

// With the option an 8-bit bitmap with the longer header whose ColorCount is 0 has all 256 palette entries: 1,024
// bytes of palette after the header, then the pixel data. Without it the reading stands: no entry read, the pixel
// data right after the header (here the palette's bytes), nothing drawn. DWG and DXF previews alike; a bitmap too
// short for the whole palette gets the blank slide.
TEST(AllReleases, AnEightBitBitmapThatDeclaresNoColoursHasAllTheirEntries) {
  constexpr std::uint8_t kRed = 1, kBlue = 5;
  // White at index 200, the background; red at 1, blue at 255; the other entries grey.
  std::vector<fixtures::Rgb> palette(256, fixtures::Rgb{128, 128, 128});
  palette[200] = {255, 255, 255};
  palette[1] = {255, 0, 0};
  palette[255] = {0, 0, 255};
  const std::vector<Bytes> rows = {{200, 200, 1, 255}, {200, 1, 200, 200}, {255, 200, 200, 200}};
  const std::vector<Bytes> drawn = {{0, 0, kRed, kBlue}, {0, kRed, 0, 0}, {kBlue, 0, 0, 0}};
  const auto preview = [&](bool runLength) {
    fixtures::BitmapSpec bitmap;
    bitmap.Width = 4;
    bitmap.Height = 3;
    bitmap.Palette = palette;
    bitmap.ColorCount = 0;
    bitmap.Compression = runLength ? 1 : 0;
    bitmap.Pixels = runLength ? fixtures::Rle8Pixels(rows) : fixtures::UncompressedPixels(rows);
    return fixtures::BuildBitmap(bitmap);
  };
  const Bytes whole = preview(false);
  const Bytes cut(whole.begin(), whole.begin() + 40 + 1000);  // the palette's last entries missing
  const auto dxf = [](const Bytes& bitmap) {
    fixtures::DxfLayout layout;
    layout.Preview = bitmap;
    return fixtures::TextBytes(fixtures::BuildDxf(layout));
  };
  struct Case {
    const char* Name;
    Bytes Drawing;
    const char* File;
    bool Blank;  // with the option
  };
  const Case cases[] = {
      {"uncompressed", fixtures::DrawingWithPictures({{2, whole}}, "AC1015"), "drawing.dwg", false},
      {"run-length", fixtures::DrawingWithPictures({{2, preview(true)}}, "AC1015"), "drawing.dwg", false},
      {"DXF thumbnail", dxf(whole), "drawing.dxf", false},
      {"palette cut short", fixtures::DrawingWithPictures({{2, cut}}, "AC1015"), "drawing.dwg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool later : {true, false}) {
      MemoryPlatform platform;
      platform.AddFile(c.File, c.Drawing);
      std::vector<std::string> arguments = {c.File, "out.sld"};
      if (later) arguments.insert(arguments.begin(), "--all-releases");
      ASSERT_EQ(RunConverter(platform, arguments), 0) << later;
      if (!later && std::string(c.File).ends_with(".dxf")) continue;  // no drawing without the option
      const Bytes& slide = platform.Files["out.sld"].Bytes;
      if (later && c.Blank) {
        EXPECT_EQ(slide, fixtures::kBlankSlide);
      } else if (later) {
        EXPECT_EQ(DrawnRows(slide, 4, 3, true), drawn);
      } else {
        EXPECT_EQ(slide.size(), 33u) << "only the header and the end record";
      }
    }
  }
}

// With the option the colour that most pixels of a palette bitmap have is its background, whatever index holds it;
// palette index 0 is drawn like any other; indices without a palette entry are neither drawn nor counted. Without
// the option index 0 is never drawn and every other index is.
TEST(AllReleases, PaletteBitmapsTakeTheColourOfMostPixelsAsBackground) {
  constexpr std::uint8_t kRed = 1, kBlue = 5, kWhite = 7;
  const std::vector<fixtures::Rgb> palette = {{0, 0, 255}, {255, 255, 255}, {255, 0, 0}, {255, 255, 255}};
  struct Case {
    const char* Name;
    std::vector<Bytes> Rows;  // palette indices, row 1 first, 4 x 3
    bool RunLength;
    std::vector<Bytes> Later;    // drawn with the option
    std::vector<Bytes> Classic;  // drawn without it
  };
  const Case cases[] = {
      // White (entries 1 and 3 together) is the background; blue index 0 is drawn.
      {"white of two entries",
       {{1, 1, 3, 0}, {2, 3, 1, 1}, {1, 0, 3, 3}},
       false,
       {{0, 0, 0, kBlue}, {kRed, 0, 0, 0}, {0, kBlue, 0, 0}},
       {{kWhite, kWhite, kWhite, 0}, {kRed, kWhite, kWhite, kWhite}, {kWhite, 0, kWhite, kWhite}}},
      // Index 0 the most common: the classic picture.
      {"index 0 most common",
       {{0, 0, 0, 2}, {0, 1, 0, 0}, {0, 0, 2, 0}},
       false,
       {{0, 0, 0, kRed}, {0, kWhite, 0, 0}, {0, 0, kRed, 0}},
       {{0, 0, 0, kRed}, {0, kWhite, 0, 0}, {0, 0, kRed, 0}}},
      // An index past the palette (9) is neither drawn nor counted: red then wins over blue.
      {"index without an entry",
       {{9, 9, 9, 9}, {9, 9, 2, 2}, {0, 2, 9, 9}},
       false,
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {kBlue, 0, 0, 0}},
       {{0, 0, 0, 0}, {0, 0, kRed, kRed}, {0, kRed, 0, 0}}},
      // Run-length data: the same picture, decoded as indices and mapped afterwards.
      {"run-length",
       {{1, 1, 3, 0}, {2, 3, 1, 1}, {1, 0, 3, 3}},
       true,
       {{0, 0, 0, kBlue}, {kRed, 0, 0, 0}, {0, kBlue, 0, 0}},
       {{kWhite, kWhite, kWhite, 0}, {kRed, kWhite, kWhite, kWhite}, {kWhite, 0, kWhite, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fixtures::BitmapSpec bitmap;
    bitmap.Width = 4;
    bitmap.Height = 3;
    bitmap.Palette = palette;
    bitmap.Compression = c.RunLength ? 1 : 0;
    bitmap.Pixels = c.RunLength ? fixtures::Rle8Pixels(c.Rows) : fixtures::UncompressedPixels(c.Rows);
    for (const bool later : {true, false}) {
      Outcome run;
      RunOn(run,
            later ? std::vector<std::string>{"--all-releases", "drawing.dwg"} : std::vector<std::string>{"drawing.dwg"},
            fixtures::DrawingWithBitmap(bitmap, "AC1015"));
      ASSERT_EQ(run.Status, 0);
      EXPECT_EQ(DrawnRows(run.Platform.Files["DRAWING.sld"].Bytes, 4, 3, later), later ? c.Later : c.Classic) << later;
    }
  }

  // Run-length data that skips pixels with a delta leaves them index 0, which is counted: here the most common.
  fixtures::BitmapSpec skipped;
  skipped.Width = 4;
  skipped.Height = 3;
  skipped.Palette = palette;
  skipped.Compression = 1;
  skipped.Pixels = {0, 2, 0, 2, 2, 1, 0, 1};  // a delta to row 3, two white pixels, the end of the bitmap
  Outcome run;
  RunOn(run, {"--all-releases", "drawing.dwg"}, fixtures::DrawingWithBitmap(skipped, "AC1015"));
  ASSERT_EQ(run.Status, 0);
  EXPECT_EQ(DrawnRows(run.Platform.Files["DRAWING.sld"].Bytes, 4, 3, true),
            (std::vector<Bytes>{{0, 0, 0, 0}, {0, 0, 0, 0}, {kWhite, kWhite, 0, 0}}));

  // Uncompressed data that ends early leaves the pixels it does not reach index 0 too: counted, and here drawn,
  // since white holds more pixels than they do. Without the option they are not drawn, as index 0 never is.
  fixtures::BitmapSpec cut;
  cut.Width = 4;
  cut.Height = 3;
  cut.Palette = palette;
  cut.Pixels = {1, 1, 3, 1, 3, 1, 1};  // row 1 whole, three pixels of row 2
  const std::vector<Bytes> cutLater = {{0, 0, 0, 0}, {0, 0, 0, kBlue}, {kBlue, kBlue, kBlue, kBlue}};
  const std::vector<Bytes> cutClassic = {{kWhite, kWhite, kWhite, kWhite}, {kWhite, kWhite, kWhite, 0}, {0, 0, 0, 0}};
  for (const bool later : {true, false}) {
    Outcome cutRun;
    RunOn(cutRun,
          later ? std::vector<std::string>{"--all-releases", "drawing.dwg"} : std::vector<std::string>{"drawing.dwg"},
          fixtures::DrawingWithBitmap(cut, "AC1015"));
    ASSERT_EQ(cutRun.Status, 0);
    EXPECT_EQ(DrawnRows(cutRun.Platform.Files["DRAWING.sld"].Bytes, 4, 3, later), later ? cutLater : cutClassic)
        << later;
  }
}

}  // namespace
}  // namespace dwg2sld
