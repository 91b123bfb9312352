// The options, and what --all-releases adds: the later releases, their stamps and the choice of the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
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

// The colour numbers a slide draws, row 1 first, on its frame of width x height pixels (a 4:3 picture fills it).
std::vector<Bytes> DrawnRows(const Bytes& slide, std::size_t width, std::size_t height) {
  std::string why;
  const std::optional<fixtures::Slide> parsed = fixtures::ParseSlide(slide, &why);
  EXPECT_TRUE(parsed) << why;
  if (!parsed) return {};
  const std::optional<fixtures::Raster> raster = fixtures::RasteriseSlide(*parsed, &why);
  EXPECT_TRUE(raster) << why;
  if (!raster) return {};
  std::vector<Bytes> rows;
  for (std::size_t y = 0; y < height; ++y)
    rows.emplace_back(raster->Colors.begin() + static_cast<std::ptrdiff_t>(y * width),
                      raster->Colors.begin() + static_cast<std::ptrdiff_t>((y + 1) * width));
  return rows;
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
      EXPECT_EQ(DrawnRows(run.Platform.Files["DRAWING.sld"].Bytes, 4, 3), later ? c.Later : c.Classic) << later;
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
  EXPECT_EQ(DrawnRows(run.Platform.Files["DRAWING.sld"].Bytes, 4, 3),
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
    EXPECT_EQ(DrawnRows(cutRun.Platform.Files["DRAWING.sld"].Bytes, 4, 3), later ? cutLater : cutClassic) << later;
  }
}

}  // namespace
}  // namespace dwg2sld
