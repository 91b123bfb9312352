// Runs over ASCII DXF drawings: with --all-releases their release's label and minute and their thumbnail's preview
// converted as a DWG drawing's; without it a DXF file stays a file that is no drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/process_harness.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::ReadFile;

struct Outcome {
  int Status = 0;
  std::string Console;
  Bytes Slide;
  int Minute = -1;
};

Outcome Convert(const Bytes& dxf, bool allReleases) {
  MemoryPlatform memory;
  memory.AddFile("plan.dxf", dxf);
  Outcome run;
  run.Status = allReleases ? RunConverter(memory, {"--all-releases", "plan.dxf"}) : RunConverter(memory, {"plan.dxf"});
  run.Console = memory.Console;
  const auto slide = memory.Files.find("PLAN.sld");
  if (slide != memory.Files.end()) {
    run.Slide = slide->second.Bytes;
    run.Minute = slide->second.Time.Minute;
  }
  return run;
}

const std::string kHead = "\r\nPLAN.DXF\r\n";

fixtures::DxfLayout WithPreview(const std::optional<std::string>& version, const Bytes& preview) {
  fixtures::DxfLayout dxf;
  dxf.Version = version;
  dxf.Entities = 2;
  dxf.Preview = preview;
  return dxf;
}

// The label, the size line and the minute come from the file's header and thumbnail; a thumbnail with a fault, or
// none, gives the blank slide without a message; the preview's bytes end at their count, so a bitmap that wants more
// is a short read.
TEST(DxfRuns, ReleaseAndThumbnail) {
  const Bytes house = fixtures::BuildBitmap(fixtures::ExampleHousePicture());
  const Bytes png = fixtures::PngLineDrawing(24, 18);
  fixtures::DxfLayout crlf = WithPreview("AC1015", house);
  struct Case {
    const char* Name;
    std::string Text;
    std::string Console;  // after the head
    int Minute;
    bool Converted;
  };
  std::string faulty = fixtures::BuildDxf(WithPreview("AC1015", house));
  faulty.replace(faulty.find("\n310\n") + 5, 1, "G");  // a digit that is none
  const Case cases[] = {
      {"release 2000", fixtures::BuildDxf(WithPreview("AC1015", house)), "R2000 40x30\r\n", 15, true},
      {"release 2018, a PNG", fixtures::BuildDxf(WithPreview("AC1032", png)), "R2018 24x18\r\n", 22, true},
      {"release 12 with a thumbnail", fixtures::BuildDxf(WithPreview("AC1009", house)), "R12 40x30\r\n", 12, true},
      {"no header", fixtures::BuildDxf(WithPreview(std::nullopt, house)), "40x30\r\n", 0, true},
      {"a version of no release", fixtures::BuildDxf(WithPreview("AC9999", house)), "40x30\r\n", 0, true},
      {"no thumbnail", fixtures::BuildDxf(fixtures::DxfLayout{}), "R2007 ", 17, false},
      {"a bad digit", faulty, "R2000 ", 15, false},
      {"the bitmap cut at its count",
       fixtures::BuildDxf(WithPreview("AC1015", Bytes(house.begin(), house.begin() + 10))),
       "R2000 Runtime error 100 at 0006:0003.\r\n", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes dxf = fixtures::TextBytes(c.Text);
    const Outcome later = Convert(dxf, true);
    EXPECT_EQ(later.Console, kHead + c.Console);
    EXPECT_EQ(later.Minute, c.Minute);
    if (c.Minute < 0) {
      EXPECT_EQ(later.Status, 100);
      continue;
    }
    EXPECT_EQ(later.Status, 0);
    EXPECT_EQ(later.Slide == fixtures::kBlankSlide, !c.Converted);
    // Without the option a DXF file is no drawing: no label, the blank slide, minute 0.
    const Outcome classic = Convert(dxf, false);
    EXPECT_EQ(classic.Console, kHead);
    EXPECT_EQ(classic.Slide, fixtures::kBlankSlide);
    EXPECT_EQ(classic.Minute, 0);
  }
  // The slide of a DXF drawing's bitmap is the one the bitmap's picture shows, by the rules of --all-releases.
  EXPECT_TRUE(fixtures::SlideShowsBitmap(
      Convert(fixtures::TextBytes(fixtures::BuildDxf(WithPreview("AC1015", house))), true).Slide, house, true));
  // CR LF line ends, as the CAD program writes them, give the same slide.
  crlf.LineEnd = "\r\n";
  EXPECT_EQ(Convert(fixtures::TextBytes(fixtures::BuildDxf(crlf)), true).Slide,
            Convert(fixtures::TextBytes(fixtures::BuildDxf(WithPreview("AC1015", house))), true).Slide);
}

const std::filesystem::path kCorpus = std::filesystem::path(DWG2SLD_SOURCE_DIR) / ".." / "shared" / "corpus";

// The thumbnail's bytes decoded plainly: the hexadecimal digits of every code 310 value of the THUMBNAILIMAGE
// section, in order (other sections hold code 310 groups of their own).
Bytes ThumbnailBytes(const Bytes& dxf) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t byte : dxf) {
    if (byte == '\n') {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(byte);
    }
  }
  Bytes bytes;
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  bool inThumbnail = false;
  for (std::size_t k = 0; k + 1 < lines.size(); k += 2) {
    const int code = std::atoi(lines[k].c_str());
    const std::string& value = lines[k + 1];
    if (code == 2 && value == "THUMBNAILIMAGE") inThumbnail = true;
    if (code == 0 && value == "ENDSEC" && inThumbnail) break;
    if (!inThumbnail || code != 310) continue;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(digit(value[i]) * 16 + digit(value[i + 1])));
  }
  return bytes;
}

// The real DXF drawings of the corpus convert, show their thumbnails as the plain checker draws them, and sldtoppm
// draws their slides.
TEST(DxfRuns, CorpusDrawingsConvert) {
  struct Case {
    const char* File;
    const char* Transcript;
  };
  const Case cases[] = {
      {"2000_PolyLine3D.dxf", "R2000 256x109\r\n"},
      {"columns_R2007.dxf", "R2007 64x32\r\n"},
      {"text_fonts.dxf", "R2013 64x33\r\n"},
      {"Graz_10km_3m.dxf", "R2013 512x268\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::optional<Bytes> dxf = ReadFile(kCorpus / c.File);
    if (!dxf)
      GTEST_SKIP() << "no corpus drawing " << (kCorpus / c.File).lexically_normal().string()
                   << ": the real drawings are read from shared/corpus beside the checkout when it is there; it "
                      "is not part of the repository";
    const Outcome run = Convert(*dxf, true);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Console, kHead + c.Transcript);
    EXPECT_TRUE(fixtures::SlideShowsBitmap(run.Slide, ThumbnailBytes(*dxf), true));
    if (std::system("command -v sldtoppm >/dev/null 2>&1") != 0) continue;
    const std::string name = "dxf_run_test_" + std::to_string(getpid()) + ".sld";
    const std::filesystem::path slide = std::filesystem::temp_directory_path() / name;
    std::ofstream(slide, std::ios::binary)
        .write(reinterpret_cast<const char*>(run.Slide.data()), static_cast<std::streamsize>(run.Slide.size()));
    EXPECT_EQ(std::system(("sldtoppm " + slide.string() + " >/dev/null 2>&1").c_str()), 0);
    std::filesystem::remove(slide);
  }
}

// The DXF files of Debian's librecad-data, where it is installed (dpkg -L lists them).
std::vector<std::filesystem::path> LibrecadDrawings() {
  std::vector<std::filesystem::path> drawings;
  std::FILE* listing = popen("dpkg -L librecad-data 2>/dev/null", "r");
  if (listing == nullptr) return drawings;
  char line[4096];
  while (std::fgets(line, sizeof line, listing) != nullptr) {
    std::string path(line);
    if (!path.empty() && path.back() == '\n') path.pop_back();
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".dxf" && std::filesystem::is_regular_file(path)) drawings.emplace_back(path);
  }
  pclose(listing);
  return drawings;
}

// Every drawing of librecad-data that carries a thumbnail (8 bits a pixel, a header that declares no colours, so
// all 256 palette entries stored) shows it with --all-releases: a slide with vectors, the picture as the plain
// checker draws it.
TEST(DxfRuns, LibrecadThumbnailsGiveAPicture) {
  const std::vector<std::filesystem::path> drawings = LibrecadDrawings();
  if (drawings.empty()) GTEST_SKIP() << "Debian's librecad-data is not installed: its symbols are not converted";
  int withThumbnail = 0, pictures = 0, vegetation = 0;
  for (const std::filesystem::path& path : drawings) {
    const std::optional<Bytes> dxf = ReadFile(path);
    ASSERT_TRUE(dxf) << path;
    if (std::string(dxf->begin(), dxf->end()).find("THUMBNAILIMAGE") == std::string::npos) continue;
    SCOPED_TRACE(path.string());
    ++withThumbnail;
    if (path.parent_path().filename() == "vegetation") ++vegetation;
    const Outcome run = Convert(*dxf, true);
    EXPECT_EQ(run.Status, 0);
    std::string why;
    const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(run.Slide, &why);
    ASSERT_TRUE(slide) << why;
    EXPECT_TRUE(fixtures::SlideShowsBitmap(run.Slide, ThumbnailBytes(*dxf), true));
    if (!slide->Vectors.empty()) ++pictures;
  }
  std::cout << "librecad-data: " << pictures << " of " << withThumbnail << " drawings with a thumbnail give a picture ("
            << vegetation << " of them in plan/vegetation)" << std::endl;
  EXPECT_GT(withThumbnail, 0);
  EXPECT_EQ(pictures, withThumbnail);
}

}  // namespace
}  // namespace dwg2sld
