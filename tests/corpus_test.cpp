// Real drawings from the corpus beside the checkout, and the bundled examples, converted and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/png_reference.h"
#include "tests/support/process_harness.h"
#include "tests/support/slide_check.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::ReadFile;

const std::filesystem::path kCorpus = std::filesystem::path(DWG2SLD_SOURCE_DIR) / ".." / "shared" / "corpus";

// Why a corpus test is skipped: the drawing it converts is not where the corpus would be.
std::string NoCorpusDrawing(const char* file) {
  return "no corpus drawing " + (kCorpus / file).lexically_normal().string() +
         ": the real drawings are read from shared/corpus beside the checkout when it is there; it is not part of "
         "the repository";
}

// The frame size that sldtoppm renders a slide at, read from its PPM header; nothing when it complains or is
// not installed.
struct Rendering {
  bool Ran = false;
  int Status = -1;
  int Width = 0;
  int Height = 0;
};

bool HaveSldtoppm() { return std::system("command -v sldtoppm >/dev/null 2>&1") == 0; }
constexpr const char* kNoSldtoppm =
    "sldtoppm (netpbm) is not installed: the slide is not drawn by it to check its size";

Rendering Render(const Bytes& slide, const std::string& name) {
  Rendering rendering;
  // The process's number in the name: two tests that render the same drawing may run at once.
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()) + ".sld");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(slide.data()), static_cast<std::streamsize>(slide.size()));
  }
  const std::string command = "sldtoppm '" + path.string() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return rendering;
  rendering.Ran = true;
  char magic[3] = {};
  if (std::fscanf(pipe, "%2s %d %d", magic, &rendering.Width, &rendering.Height) != 3 || std::string(magic) != "P6")
    rendering.Width = rendering.Height = 0;
  char buffer[65536];
  while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
  }
  const int status = pclose(pipe);
  rendering.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove(path);
  return rendering;
}

// sldtoppm draws a slide on HighX + 1 by HighY + 1 pixels: a slide of 799 by 599 renders at 800 by 600.
TEST(Sldtoppm, RendersTheExtentsPlusOne) {
  if (!HaveSldtoppm()) GTEST_SKIP() << kNoSldtoppm;
  fixtures::BitmapSpec preview;
  preview.Width = 160;
  preview.Height = 120;
  preview.Palette = {{0, 0, 0}, {255, 0, 0}};
  preview.Pixels = fixtures::UncompressedPixels(std::vector<Bytes>(120, Bytes(160, 1)));
  const fixtures::Conversion run = fixtures::ConvertInMemory(fixtures::DrawingWithBitmap(preview));
  ASSERT_TRUE(run.Slide);
  const Rendering rendering = Render(*run.Slide, "extents");
  EXPECT_EQ(rendering.Status, 0);
  EXPECT_EQ(rendering.Width, 800);
  EXPECT_EQ(rendering.Height, 600);
}

// sldtoppm draws the slide, at its extents plus one, when it is installed.
void ExpectRendersAtItsExtents(const Bytes& bytes, const fixtures::Slide& slide, const std::string& name) {
  if (!HaveSldtoppm()) return;
  const Rendering rendering = Render(bytes, name);
  ASSERT_TRUE(rendering.Ran);
  EXPECT_EQ(rendering.Status, 0);
  EXPECT_EQ(rendering.Width, slide.HighX + 1);
  EXPECT_EQ(rendering.Height, slide.HighY + 1);
}

struct CorpusDrawing {
  const char* File;
  const char* Transcript;  // after the drawing's name line
  bool Converts;
};

void PrintTo(const CorpusDrawing& c, std::ostream* out) { *out << c.File; }

class CorpusTest : public ::testing::TestWithParam<CorpusDrawing> {};

TEST_P(CorpusTest, Converts) {
  const CorpusDrawing& c = GetParam();
  const std::optional<Bytes> drawing = ReadFile(kCorpus / c.File);
  if (!drawing) GTEST_SKIP() << NoCorpusDrawing(c.File);
  const fixtures::Conversion run = fixtures::ConvertInMemory(*drawing);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, std::string(fixtures::kTranscriptHead) + c.Transcript);
  ASSERT_TRUE(run.Slide);
  if (!c.Converts) {
    EXPECT_EQ(*run.Slide, fixtures::kBlankSlide);
    return;
  }
  const std::optional<Bytes> bitmap = fixtures::BitmapOfDrawing(*drawing);
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, *bitmap));
  const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(*run.Slide, nullptr);
  ASSERT_TRUE(slide);
  RecordProperty("vectors", static_cast<int>(slide->Vectors.size()));
  RecordProperty("slide_bytes", static_cast<int>(run.Slide->size()));
  const std::string sizeLine = std::string(c.Transcript).substr(0, std::string(c.Transcript).find('\r'));
  std::cout << "corpus " << c.File << ": " << sizeLine << ", " << slide->Vectors.size() << " vectors, "
            << run.Slide->size() << " bytes" << std::endl;
  ExpectRendersAtItsExtents(*run.Slide, *slide, c.File);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest,
                         ::testing::Values(CorpusDrawing{"example_r13.dwg", "R13 216x140\r\n", true},
                                           CorpusDrawing{"example_r14.dwg", "R14 216x140\r\n", true},
                                           CorpusDrawing{"example_2000.dwg", "R2000 184x126\r\n", true},
                                           CorpusDrawing{"sample_2000.dwg", "R2000 180x88\r\n", true},
                                           CorpusDrawing{"2000_Arc.dwg", "R2000 256x102\r\n", true},
                                           CorpusDrawing{"2000_Text.dwg", "R2000 256x107\r\n", true},
                                           CorpusDrawing{"2000_PolyLine2D.dwg", "R2000 ", false},
                                           CorpusDrawing{"r10_entities.dwg", "R10 ", false},
                                           CorpusDrawing{"r11_entities-2d.dwg", "R12 ", false},
                                           CorpusDrawing{"example_2004.dwg", "", false},
                                           CorpusDrawing{"r2.10_entities.dwg", "", false}),
                         [](const auto& info) {
                           std::string name = info.param.File;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// With --all-releases: every drawing of the corpus, the later ones converted too, each checked against its
// picture decoded independently and drawn by sldtoppm; the classic drawings give what they give without it.
enum class Expect { Blank, Bitmap, Png };

struct LaterDrawing {
  const char* File;
  const char* Transcript;  // after the drawing's name line
  Expect Outcome;
  int Minute;
};

void PrintTo(const LaterDrawing& c, std::ostream* out) { *out << c.File; }

class CorpusAllReleasesTest : public ::testing::TestWithParam<LaterDrawing> {};

TEST_P(CorpusAllReleasesTest, Converts) {
  const LaterDrawing& c = GetParam();
  const std::optional<Bytes> drawing = ReadFile(kCorpus / c.File);
  if (!drawing) GTEST_SKIP() << NoCorpusDrawing(c.File);
  const fixtures::Conversion run = fixtures::ConvertInMemory(*drawing, std::nullopt, {"--all-releases"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Console, std::string(fixtures::kTranscriptHead) + c.Transcript);
  EXPECT_EQ(run.Minute, c.Minute);
  ASSERT_TRUE(run.Slide);
  if (c.Outcome == Expect::Blank) {
    EXPECT_EQ(*run.Slide, fixtures::kBlankSlide);
    return;
  }
  if (c.Outcome == Expect::Bitmap) {
    const std::optional<Bytes> bitmap = fixtures::BitmapOfDrawing(*drawing);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, *bitmap, true));
  } else {
    const std::optional<Bytes> png = fixtures::PngOfDrawing(*drawing);
    ASSERT_TRUE(png);
    if (!fixtures::HavePngtopnm()) GTEST_SKIP() << fixtures::kNoPngtopnm;
    std::string why;
    const std::optional<fixtures::Picture> picture = fixtures::PngPictureByNetpbm(*png, &why);
    ASSERT_TRUE(picture) << why;
    EXPECT_TRUE(fixtures::SlideShows(*run.Slide, *picture, fixtures::Dots::Centred));
  }
  const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(*run.Slide, nullptr);
  ASSERT_TRUE(slide);
  std::cout << "corpus --all-releases " << c.File << ": " << slide->Vectors.size() << " vectors, " << run.Slide->size()
            << " bytes" << std::endl;
  ExpectRendersAtItsExtents(*run.Slide, *slide, c.File);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusAllReleasesTest,
                         ::testing::Values(LaterDrawing{"example_r13.dwg", "R13 216x140\r\n", Expect::Bitmap, 13},
                                           LaterDrawing{"example_2000.dwg", "R2000 184x126\r\n", Expect::Bitmap, 15},
                                           LaterDrawing{"2000_PolyLine2D.dwg", "R2000 ", Expect::Blank, 15},
                                           LaterDrawing{"r11_entities-2d.dwg", "R12 ", Expect::Blank, 12},
                                           LaterDrawing{"r2.10_entities.dwg", "", Expect::Blank, 0},
                                           LaterDrawing{"example_2004.dwg", "R2004 216x140\r\n", Expect::Bitmap, 16},
                                           LaterDrawing{"2004_material.dwg", "R2004 648x512\r\n", Expect::Bitmap, 16},
                                           LaterDrawing{"example_2007.dwg", "R2007 672x448\r\n", Expect::Bitmap, 17},
                                           LaterDrawing{"example_2010.dwg", "R2010 672x448\r\n", Expect::Bitmap, 18},
                                           LaterDrawing{"example_2013.dwg", "R2013 670x448\r\n", Expect::Png, 19},
                                           LaterDrawing{"2013_Arc.dwg", "R2013 256x102\r\n", Expect::Png, 19},
                                           LaterDrawing{"sample_2018.dwg", "R2018 597x448\r\n", Expect::Png, 22},
                                           LaterDrawing{"2018_Arc.dwg", "R2018 ", Expect::Blank, 22}),
                         [](const auto& info) {
                           std::string name = info.param.File;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The two bundled examples carry one picture, uncompressed and run-length encoded: they give the same slide.
TEST(Examples, BothEncodingsGiveTheSameSlide) {
  const std::filesystem::path examples = std::filesystem::path(DWG2SLD_SOURCE_DIR) / "examples";
  std::vector<Bytes> slides;
  for (const char* name : {"house.dwg", "house_rle.dwg"}) {
    const std::optional<Bytes> drawing = ReadFile(examples / name);
    ASSERT_TRUE(drawing) << name;
    const fixtures::Conversion run = fixtures::ConvertInMemory(*drawing);
    EXPECT_EQ(run.Status, 0) << name;
    EXPECT_EQ(run.Console, std::string(fixtures::kTranscriptHead) + "R14 40x30\r\n") << name;
    ASSERT_TRUE(run.Slide) << name;
    const std::optional<Bytes> bitmap = fixtures::BitmapOfDrawing(*drawing);
    ASSERT_TRUE(bitmap) << name;
    EXPECT_TRUE(fixtures::SlideShowsBitmap(*run.Slide, *bitmap)) << name;
    slides.push_back(*run.Slide);
  }
  EXPECT_EQ(slides[0], slides[1]);
}

}  // namespace
}  // namespace dwg2sld
