// Runs with --entities: an ASCII DXF drawing's slide drawn from its entities, its release's label and minute, the
// transcript's count of vectors; every other drawing converted as without the option, alone, in a batch and into a
// library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/entity_slides.h"
#include "tests/support/library_check.h"
#include "tests/support/memory_runs.h"
#include "tests/support/sample_drawings.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

// A DXF file of the header's version (none when empty) and the entities' groups as they stand.
std::string Dxf(const std::string& version, const std::string& entities) {
  std::string text;
  if (!version.empty()) text += "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + version + "\n0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

const std::string kLine = "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n11\n4\n21\n3\n";
const std::string kCircle = "0\nCIRCLE\n8\n0\n10\n2\n20\n1.5\n40\n1\n";
const std::string kUnknown = "0\nWIPEOUT\n8\n0\n10\n0\n20\n0\n";

struct RunResult {
  int Status = 0;
  std::string Console;
  Bytes Slide;
  int Minute = -1;
};

RunResult RunOn(const std::vector<std::string>& arguments, const std::string& name, const Bytes& drawing,
                const std::string& slideName) {
  MemoryPlatform memory;
  memory.AddFile(name, drawing);
  RunResult run;
  run.Status = RunConverter(memory, arguments);
  run.Console = memory.Console;
  const auto slide = memory.Files.find(slideName);
  if (slide != memory.Files.end()) {
    run.Slide = slide->second.Bytes;
    run.Minute = slide->second.Time.Minute;
  }
  return run;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The transcript's line, the slide's vectors and its minute, with and without --all-releases beside --entities.
TEST(EntityRuns, TranscriptSlideAndMinute) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Line;  // after the head
    int Minute;
  };
  const Case cases[] = {
      {"one line, release 2000", Dxf("AC1015", kLine), "R2000 1 vector\r\n", 15},
      {"release 2018", Dxf("AC1032", kLine + kCircle), "", 22},
      {"release 12", Dxf("AC1009", kLine), "R12 1 vector\r\n", 12},
      {"no header", Dxf("", kLine), "1 vector\r\n", 0},
      {"a version no release has", Dxf("AC9999", kLine), "1 vector\r\n", 0},
      {"a kind that is not drawn", Dxf("AC1015", kLine + kUnknown + kUnknown), "R2000 1 vector, 2 not drawn\r\n", 15},
      {"nothing drawable", Dxf("AC1015", kUnknown), "R2000 0 vectors, 1 not drawn\r\n", 15},
      {"no entities", Dxf("AC1015", ""), "R2000 0 vectors\r\n", 15},
  };
  for (const Case& c : cases) {
    for (const bool allReleases : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (allReleases ? ", --all-releases" : ""));
      std::vector<std::string> arguments = {"--entities", "plan.dxf"};
      if (allReleases) arguments.insert(arguments.begin(), "--all-releases");
      const RunResult run = RunOn(arguments, "plan.dxf", BytesOf(c.Text), "PLAN.sld");
      EXPECT_EQ(run.Status, 0);
      const fixtures::EntitySlide drawn = fixtures::DrawDxf(c.Text);
      ASSERT_FALSE(drawn.Failure);
      // The run's slide is the stage's; the transcript counts its vectors.
      EXPECT_EQ(run.Slide, drawn.Bytes);
      std::string counted = std::to_string(drawn.Result.Vectors) + (drawn.Result.Vectors == 1 ? " vector" : " vectors");
      if (!c.Line.empty()) {
        EXPECT_EQ(run.Console, "\r\nPLAN.DXF\r\n" + c.Line);
        EXPECT_NE(c.Line.find(counted), std::string::npos);
      } else {
        EXPECT_EQ(run.Console, "\r\nPLAN.DXF\r\nR2018 " + counted + "\r\n");
      }
      EXPECT_EQ(run.Minute, c.Minute);
      if (drawn.Result.Vectors == 0) {
        EXPECT_EQ(run.Slide, fixtures::kBlankSlide);
      }
    }
  }
}

// Without --entities a DXF drawing is what it was (no drawing, or with --all-releases its thumbnail), and with it
// every drawing that is no ASCII DXF file is converted exactly as without it.
TEST(EntityRuns, OtherDrawingsAsWithoutTheOption) {
  const Bytes dxf = BytesOf(Dxf("AC1015", kLine));
  const Bytes house = fixtures::ExampleHouse(false);
  const Bytes binary = BytesOf("AutoCAD Binary DXF\r\n\x1a");
  struct Case {
    const char* Name;
    std::string File;
    Bytes Drawing;
    std::vector<std::string> With, Without;
  };
  const Case cases[] = {
      {"a DWG drawing", "house.dwg", house, {"--entities", "house.dwg"}, {"house.dwg"}},
      {"a DWG drawing, --all-releases",
       "house.dwg",
       house,
       {"--entities", "--all-releases", "house.dwg"},
       {"--all-releases", "house.dwg"}},
      {"a binary DXF file", "plan.dxf", binary, {"--entities", "plan.dxf"}, {"plan.dxf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string slide = c.File == "house.dwg" ? "HOUSE.sld" : "PLAN.sld";
    const RunResult with = RunOn(c.With, c.File, c.Drawing, slide);
    const RunResult without = RunOn(c.Without, c.File, c.Drawing, slide);
    EXPECT_EQ(with.Status, without.Status);
    EXPECT_EQ(with.Console, without.Console);
    EXPECT_EQ(with.Slide, without.Slide);
    EXPECT_EQ(with.Minute, without.Minute);
  }
  // The DXF drawing without the option: no drawing, the blank slide.
  const RunResult plain = RunOn({"plan.dxf"}, "plan.dxf", dxf, "PLAN.sld");
  EXPECT_EQ(plain.Console, "\r\nPLAN.DXF\r\n");
  EXPECT_EQ(plain.Slide, fixtures::kBlankSlide);
}

// In a batch each drawing is drawn as it would be alone, and a library takes the same slide under the usual name.
TEST(EntityRuns, BatchAndLibrary) {
  const std::string text = Dxf("AC1015", kLine + kCircle);
  MemoryPlatform memory;
  memory.AddFile("plan.dxf", BytesOf(text));
  memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
  EXPECT_EQ(RunConverter(memory, {"--entities", "--batch", "plan.dxf", "house.dwg"}), 0);
  const RunResult alone = RunOn({"--entities", "plan.dxf"}, "plan.dxf", BytesOf(text), "PLAN.sld");
  EXPECT_EQ(memory.Files["PLAN.sld"].Bytes, alone.Slide);
  EXPECT_EQ(memory.Files["PLAN.sld"].Time.Minute, 15);
  EXPECT_EQ(memory.Files["HOUSE.sld"].Bytes, fixtures::HouseSlide());
  EXPECT_EQ(memory.Console, alone.Console + "\r\nHOUSE.DWG\r\nR14 40x30\r\n");

  EXPECT_EQ(RunConverter(memory, {"--entities", "--library", "icons.slb", "plan.dxf", "house.dwg"}), 0);
  std::string why;
  const auto slides = fixtures::ReadLibrary(memory.Files["icons.slb"].Bytes, &why);
  ASSERT_TRUE(slides) << why;
  ASSERT_EQ(slides->size(), 2u);
  EXPECT_EQ((*slides)[0].Name, "PLAN");
  EXPECT_EQ((*slides)[0].Slide, alone.Slide);
  EXPECT_EQ((*slides)[1].Name, "HOUSE");
  EXPECT_EQ((*slides)[1].Slide, fixtures::HouseSlide());
}

}  // namespace
}  // namespace dwg2sld
