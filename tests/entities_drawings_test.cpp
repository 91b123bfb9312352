// Real DXF drawings drawn from their entities: every slide is a whole level-2 slide that sldtoppm reads, and its
// picture is the one ezdxf's drawing add-on makes of the same model space, within a tolerance.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/drawing_reader.h"
#include "core/report_locations.h"
#include "entities/draw_entities.h"
#include "entities/dxf_model.h"
#include "platform/memory_platform.h"
#include "preview/color_numbers.h"
#include "slide/dot_vectors.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/entity_slides.h"
#include "tests/support/library_check.h"
#include "tests/support/process_harness.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

const std::filesystem::path kSource = DWG2SLD_SOURCE_DIR;
const std::filesystem::path kEntities = kSource / ".." / "shared" / "entities";
const std::filesystem::path kSecondReader = kSource / "tests" / "support" / "ezdxf_segments.py";
const std::filesystem::path kShapeMaker = kSource / "tests" / "support" / "ezdxf_shapes.py";
// The Python that Debian's python3-ezdxf is installed for.
constexpr const char* kPython = "/usr/bin/python3";

// The cells the pictures are compared on, in dots a side, and how far apart two cells may be and still be near.
constexpr int kCellDots = 8;
constexpr int kNearCells = 1;
// The share of one picture's cells that must be near a cell of the other. Measured: every real drawing at hand that
// ezdxf reads (10 beside the checkout, 1,324 librecad-data symbols) reaches 0.9993 both ways (the rest is where
// curves are flattened differently across a cell's edge); a symbol whose hatches were left out came to 0.73.
constexpr double kMinNearShare = 0.99;

class MemorySink final : public SlideSink {
 public:
  Error Begin(Location) override { return bytes_.clear(), kOk; }
  Error Write(const std::uint8_t* data, std::size_t size, Location) override {
    bytes_.insert(bytes_.end(), data, data + size);
    return kOk;
  }
  Error Commit(Location) override { return kOk; }
  const Bytes& Slide() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The drawing read from memory; with the text left out when asked (as ezdxf's picture leaves it out).
bool ReadModel(const Bytes& dxf, bool withoutText, DxfModel* model) {
  MemoryPlatform platform;
  platform.AddFile("drawing.dxf", dxf);
  DrawingReader drawing;
  if (OpenDrawing(platform, drawing, "drawing.dxf", kOpenDrawing, kSizeDrawing)) return false;
  const bool read = !ReadDxfModel(platform, drawing, model);
  if (CloseDrawing(platform, drawing, kCloseDrawing)) return false;
  if (!withoutText) return read;
  for (EntityRecord& entity : model->Entities) {
    if (entity.Kind == EntityKind::Text || entity.Kind == EntityKind::MText || entity.Kind == EntityKind::Attrib ||
        entity.Kind == EntityKind::AttDef)
      entity.Kind = EntityKind::Skipped;
  }
  return read;
}

struct Drawn {
  Bytes Slide;
  EntityDrawingResult Result;
};

Drawn Draw(const Bytes& dxf, bool withoutText) {
  Drawn drawn;
  DxfModel model;
  EXPECT_TRUE(ReadModel(dxf, withoutText, &model));
  MemorySink sink;
  SlideDotVectors out(sink);
  EXPECT_FALSE(DrawModel(model, NearestColorNumber, out, &drawn.Result));
  drawn.Slide = sink.Slide();
  return drawn;
}

// The cells of the frame that a picture touches.
class Cells {
 public:
  Cells() : touched_(static_cast<std::size_t>(kColumns * kRows), 0) {}

  void Segment(double x1, double y1, double x2, double y2) {
    const int steps = 1 + static_cast<int>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) / 2);
    for (int k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      Touch(x1 + t * (x2 - x1), y1 + t * (y2 - y1));
    }
  }
  int Count() const { return static_cast<int>(std::count(touched_.begin(), touched_.end(), 1)); }
  // The share of these cells that have a cell of other within kNearCells; 1 when there are none.
  double NearShare(const Cells& other) const {
    int near = 0, all = 0;
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column) {
        if (!At(column, row)) continue;
        ++all;
        bool found = false;
        for (int dy = -kNearCells; dy <= kNearCells && !found; ++dy)
          for (int dx = -kNearCells; dx <= kNearCells && !found; ++dx) found = other.At(column + dx, row + dy);
        near += found;
      }
    return all == 0 ? 1.0 : static_cast<double>(near) / all;
  }

 private:
  static constexpr int kColumns = (kEntityHighX + 1 + kCellDots - 1) / kCellDots;
  static constexpr int kRows = (kEntityHighY + 1 + kCellDots - 1) / kCellDots;

  void Touch(double x, double y) {
    const int column = std::clamp(static_cast<int>(x / kCellDots), 0, kColumns - 1);
    const int row = std::clamp(static_cast<int>(y / kCellDots), 0, kRows - 1);
    touched_[static_cast<std::size_t>(row * kColumns + column)] = 1;
  }
  bool At(int column, int row) const {
    return column >= 0 && row >= 0 && column < kColumns && row < kRows &&
           touched_[static_cast<std::size_t>(row * kColumns + column)] != 0;
  }

  std::vector<std::uint8_t> touched_;
};

struct WorldSegment {
  double X1, Y1, X2, Y2;
};

// The second reader's segments mapped onto the frame as a drawn slide is: the box of their ends, centred, scaled to
// fill the frame within the margin.
Cells SecondReaderCells(const std::vector<WorldSegment>& segments) {
  Cells cells;
  if (segments.empty()) return cells;
  double minX = segments[0].X1, maxX = minX, minY = segments[0].Y1, maxY = minY;
  for (const WorldSegment& s : segments) {
    minX = std::min({minX, s.X1, s.X2}), maxX = std::max({maxX, s.X1, s.X2});
    minY = std::min({minY, s.Y1, s.Y2}), maxY = std::max({maxY, s.Y1, s.Y2});
  }
  const double w = maxX - minX, h = maxY - minY;
  const double spanX = kEntityHighX - 2 * kEntityMargin, spanY = kEntityHighY - 2 * kEntityMargin;
  double scale = 1;
  if (w > 0 && h > 0)
    scale = std::min(spanX / w, spanY / h);
  else if (w > 0)
    scale = spanX / w;
  else if (h > 0)
    scale = spanY / h;
  const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  const double middleX = kEntityHighX / 2.0, middleY = kEntityHighY / 2.0;
  for (const WorldSegment& s : segments)
    cells.Segment(middleX + scale * (s.X1 - cx), middleY + scale * (s.Y1 - cy), middleX + scale * (s.X2 - cx),
                  middleY + scale * (s.Y2 - cy));
  return cells;
}

Cells SlideCells(const fixtures::Slide& slide) {
  Cells cells;
  for (const fixtures::SlideVector& v : slide.Vectors) cells.Segment(v.FromX, v.FromY, v.ToX, v.ToY);
  return cells;
}

// A name in the temporary folder of this process alone: CTest runs each test in a process of its own, side by side.
std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()));
}

bool HaveEzdxf() {
  return std::system((std::string(kPython) + " -c 'import ezdxf.addons.drawing' >/dev/null 2>&1").c_str()) == 0;
}

// What the second reader draws of each file, in order: its segments, or why it could not.
struct SecondReading {
  bool Read = false;
  std::string Why;
  std::vector<WorldSegment> Segments;
};

std::vector<SecondReading> ReadWithEzdxf(const std::vector<std::filesystem::path>& files) {
  const std::filesystem::path folder = TempPath("ezdxf_segments");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string command = std::string(kPython) + " '" + kSecondReader.string() + "' '" + folder.string() + "'";
  for (const auto& file : files) command += " '" + file.string() + "'";
  command += " 2>/dev/null";
  std::vector<SecondReading> readings(files.size());
  if (std::system(command.c_str()) != 0) return readings;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(folder / (std::to_string(i) + ".txt"));
    std::string line;
    readings[i].Read = true;
    while (std::getline(in, line)) {
      if (line.rfind("error: ", 0) == 0) {
        readings[i] = SecondReading{false, line.substr(7), {}};
        break;
      }
      std::istringstream numbers(line);
      WorldSegment s{};
      if (numbers >> s.X1 >> s.Y1 >> s.X2 >> s.Y2) readings[i].Segments.push_back(s);
    }
  }
  std::filesystem::remove_all(folder);
  return readings;
}

// sldtoppm's status for the slide, drawn 400 pixels wide (a slide's whole frame would take it 80 ms), or -1 when it
// did not exit.
int SldtoppmStatus(const Bytes& slide) {
  const std::filesystem::path path = TempPath("entities_drawing.sld");
  fixtures::WriteBytes(path, slide);
  const int status = std::system(("sldtoppm -xsize 400 '" + path.string() + "' >/dev/null 2>&1").c_str());
  std::filesystem::remove(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::filesystem::path> SharedDrawings() {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(kEntities)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(kEntities))
    if (entry.path().extension() == ".dxf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The symbol drawings of librecad-data, as dpkg lists them, when the package is installed.
std::vector<std::filesystem::path> LibrecadDrawings() {
  std::vector<std::filesystem::path> files;
  std::FILE* pipe = popen("dpkg -L librecad-data 2>/dev/null", "r");
  if (pipe == nullptr) return files;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dxf") == 0 && std::filesystem::is_regular_file(name))
      files.emplace_back(name);
  }
  pclose(pipe);
  std::sort(files.begin(), files.end());
  return files;
}

// Every kth of the files, so that each folder of a large library is sampled (all 1,335 take 15 s).
std::vector<std::filesystem::path> Sample(const std::vector<std::filesystem::path>& files, std::size_t every) {
  std::vector<std::filesystem::path> out;
  for (std::size_t i = 0; i < files.size(); i += every) out.push_back(files[i]);
  return out;
}

// Each file's slide, drawn whole, is a whole level-2 slide whose vectors are the ones counted and which sldtoppm
// reads.
void ExpectWholeSlides(const std::vector<std::filesystem::path>& files) {
  const bool sldtoppm = fixtures::HaveSldtoppm();
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const Drawn drawn = Draw(fixtures::ReadBytes(file), false);
    std::string why;
    const auto slide = fixtures::ParseSlideRecords(drawn.Slide, &why);
    ASSERT_TRUE(slide.has_value()) << why;
    EXPECT_EQ(slide->Vectors.size(), drawn.Result.Vectors);
    if (sldtoppm) {
      EXPECT_EQ(SldtoppmStatus(drawn.Slide), 0);
    }
  }
}

// The slide of the drawing, text left out, shows what the second reader drew: nearly every cell that either
// touches is near a cell the other touches.
void ExpectPictureAsRead(const std::filesystem::path& file, const SecondReading& reading) {
  const Drawn drawn = Draw(fixtures::ReadBytes(file), true);
  std::string why;
  const auto slide = fixtures::ParseSlideRecords(drawn.Slide, &why);
  ASSERT_TRUE(slide.has_value()) << why;
  const Cells ours = SlideCells(*slide);
  const Cells theirs = SecondReaderCells(reading.Segments);
  const double oursNear = ours.NearShare(theirs), theirsNear = theirs.NearShare(ours);
  std::printf("  %s: %d cells ours, %d ezdxf's; near: %.4f of ours, %.4f of ezdxf's\n", file.filename().c_str(),
              ours.Count(), theirs.Count(), oursNear, theirsNear);
  EXPECT_EQ(ours.Count() == 0, theirs.Count() == 0);
  EXPECT_GE(oursNear, kMinNearShare);
  EXPECT_GE(theirsNear, kMinNearShare);
}

// Each file's slide shows what ezdxf draws of it.
void ExpectPicturesAsEzdxfDraws(const std::vector<std::filesystem::path>& files) {
  const std::vector<SecondReading> readings = ReadWithEzdxf(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    if (!readings[i].Read) {
      std::printf("  %s: not read by ezdxf (%s)\n", files[i].filename().c_str(), readings[i].Why.c_str());
      continue;
    }
    ExpectPictureAsRead(files[i], readings[i]);
  }
}

constexpr const char* kNoEntities =
    "no ../shared/entities beside the checkout: the real drawings are read from there when it is there; they are "
    "not part of the repository";
constexpr const char* kNoLibrecad = "librecad-data is not installed: its symbol drawings are not drawn";
constexpr const char* kNoEzdxf =
    "/usr/bin/python3 has no ezdxf (Debian package python3-ezdxf): the pictures are not compared with its drawing";

TEST(EntityDrawings, SharedDrawingsGiveWholeSlides) {
  const auto files = SharedDrawings();
  if (files.empty()) GTEST_SKIP() << kNoEntities;
  ExpectWholeSlides(files);
}

TEST(EntityDrawings, LibrecadSymbolsGiveWholeSlides) {
  const auto files = LibrecadDrawings();
  if (files.empty()) GTEST_SKIP() << kNoLibrecad;
  ExpectWholeSlides(files);
}

TEST(EntityDrawings, SharedDrawingsLookAsEzdxfDrawsThem) {
  const auto files = SharedDrawings();
  if (files.empty()) GTEST_SKIP() << kNoEntities;
  if (!HaveEzdxf()) GTEST_SKIP() << kNoEzdxf;
  ExpectPicturesAsEzdxfDraws(files);
}

TEST(EntityDrawings, LibrecadSymbolsLookAsEzdxfDrawsThem) {
  const auto files = LibrecadDrawings();
  if (files.empty()) GTEST_SKIP() << kNoLibrecad;
  if (!HaveEzdxf()) GTEST_SKIP() << kNoEzdxf;
  ExpectPicturesAsEzdxfDraws(Sample(files, 5));
}

// Closed and periodic splines (rational ones too, and closed through fit points), smoothed polygon meshes and
// spline-fit and curve-fit polylines, made by ezdxf: each slide shows what the CAD program shows of the shape, as
// ezdxf draws that (where ezdxf draws the shape itself otherwise, it is given the shape as shown).
TEST(EntityDrawings, ShapesLookAsTheCadProgramShowsThem) {
  if (!HaveEzdxf()) GTEST_SKIP() << kNoEzdxf;
  const std::filesystem::path folder = TempPath("ezdxf_shapes");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_EQ(std::system((std::string(kPython) + " '" + kShapeMaker.string() + "' '" + folder.string() + "'").c_str()),
            0);
  std::vector<std::filesystem::path> drawings, shown;
  std::ifstream names(folder / "shapes.txt");
  for (std::string name; std::getline(names, name);) {
    drawings.push_back(folder / (name + ".dxf"));
    shown.push_back(folder / (name + ".shown.dxf"));
  }
  ASSERT_FALSE(drawings.empty());
  const std::vector<SecondReading> readings = ReadWithEzdxf(shown);
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    SCOPED_TRACE(drawings[i].string());
    ASSERT_TRUE(readings[i].Read) << readings[i].Why;
    ExpectPictureAsRead(drawings[i], readings[i]);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dwg2sld
