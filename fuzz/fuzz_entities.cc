// Fuzz target: the input as a DXF drawing whose entities are drawn into a slide in memory, through the in-memory
// platform; the slide is read back record by record and held to what the drawing said it wrote.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/drawing_reader.h"
#include "core/report_locations.h"
#include "entities/draw_entities.h"
#include "platform/memory_platform.h"
#include "preview/color_numbers.h"
#include "slide/dot_vectors.h"
#include "slide/slide_writer.h"
#include "tests/support/entity_slides.h"

namespace {

// The bound of the vectors of a slide drawn here: the whole bound's work (a few seconds under the sanitizers) would
// make a huge array a time out; a smaller one takes every path of reaching it.
constexpr std::uint64_t kFuzzVectors = 16384;

using dwg2sld::Error;
using dwg2sld::fixtures::Segment;
using Bytes = std::vector<std::uint8_t>;

const std::string kDrawingName = "drawing.dxf";

[[noreturn]] void Violation(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "fuzz_entities: %s %s\n", what, detail.c_str());
  __builtin_trap();
}

void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (!holds) Violation(what, detail);
}

// The slide's bytes gathered in memory; Commit says it is whole.
class MemorySink final : public dwg2sld::SlideSink {
 public:
  Error Begin(dwg2sld::Location) override {
    Check(!begun_, "slide begun twice");
    begun_ = true;
    return dwg2sld::kOk;
  }
  Error Write(const std::uint8_t* data, std::size_t size, dwg2sld::Location) override {
    Check(begun_ && !committed_, "write outside a slide");
    bytes_.insert(bytes_.end(), data, data + size);
    return dwg2sld::kOk;
  }
  Error Commit(dwg2sld::Location) override {
    Check(begun_ && !committed_, "commit outside a slide");
    committed_ = true;
    return dwg2sld::kOk;
  }
  bool Committed() const { return committed_; }
  const Bytes& Slide() const { return bytes_; }

 private:
  bool begun_ = false;
  bool committed_ = false;
  Bytes bytes_;
};

// Passes the calls on to the slide's records, holding each one to the contract on its way: one slide, begun before
// its vectors, every end inside the frame begun, colours 1 to 255.
class CheckedOut final : public dwg2sld::DotVectorOut {
 public:
  explicit CheckedOut(dwg2sld::DotVectorOut& next) : next_(next) {}

  Error Begin(const dwg2sld::DotFrame& frame) override {
    Check(!begun_ && !blank_, "a second slide begun");
    Check(frame.HighX == dwg2sld::kEntityHighX && frame.HighY == dwg2sld::kEntityHighY &&
              frame.AspectRatio == dwg2sld::kEntityAspectRatio,
          "not the frame of a drawn slide");
    begun_ = true;
    frame_ = frame;
    return next_.Begin(frame);
  }
  Error Vector(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t color) override {
    Check(begun_ && !finished_, "vector outside a slide");
    Check(x1 <= frame_.HighX && x2 <= frame_.HighX && y1 <= frame_.HighY && y2 <= frame_.HighY,
          "vector end outside the frame");
    Check(color >= 1, "vector in colour 0");
    vectors_.push_back(dwg2sld::fixtures::SegmentOf(color, x1, y1, x2, y2));
    return next_.Vector(x1, y1, x2, y2, color);
  }
  Error Finish() override {
    Check(begun_ && !finished_, "slide finished twice or never begun");
    finished_ = true;
    return next_.Finish();
  }
  Error Blank() override {
    Check(!begun_ && !blank_, "blank slide beside another");
    blank_ = true;
    return next_.Blank();
  }

  bool Framed() const { return begun_ && finished_; }
  bool Blanked() const { return blank_; }
  const std::vector<Segment>& Vectors() const { return vectors_; }

 private:
  dwg2sld::DotVectorOut& next_;
  dwg2sld::DotFrame frame_{};
  bool begun_ = false;
  bool finished_ = false;
  bool blank_ = false;
  std::vector<Segment> vectors_;
};

// The drawing fills the frame within its margin: the dots of the box's sides are at the margin, rounded.
constexpr int kLowestDot = static_cast<int>(dwg2sld::kEntityMargin);
constexpr int kHighestX = dwg2sld::kEntityHighX - kLowestDot;
constexpr int kHighestY = dwg2sld::kEntityHighY - kLowestDot;

bool WithinMargin(int x, int y) { return x >= kLowestDot && y >= kLowestDot && x <= kHighestX && y <= kHighestY; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dwg2sld::MemoryPlatform platform;
  platform.AddFile(kDrawingName, Bytes(data, data + size));
  dwg2sld::DrawingReader drawing;
  Check(!dwg2sld::OpenDrawing(platform, drawing, kDrawingName, dwg2sld::kOpenDrawing, dwg2sld::kSizeDrawing),
        "the drawing in memory does not open");
  MemorySink sink;
  dwg2sld::SlideDotVectors records(sink);
  CheckedOut out(records);
  dwg2sld::EntityDrawingResult result;
  const Error error = dwg2sld::DrawEntities(platform, drawing, dwg2sld::NearestColorNumber, out, &result, kFuzzVectors);
  Check(!error, "drawing failed without a fault", std::to_string(error.Number));
  Check(!dwg2sld::CloseDrawing(platform, drawing, dwg2sld::kCloseDrawing), "the drawing does not close");
  Check(platform.OpenHandles() == 0, "handle left open");

  Check(out.Framed() != out.Blanked(), "not exactly one slide");
  Check(sink.Committed(), "slide not committed");
  std::string why;
  const auto slide = dwg2sld::fixtures::ParseSlideRecords(sink.Slide(), &why);
  Check(slide.has_value(), "not a whole level-2 slide:", why);
  Check(result.Vectors <= kFuzzVectors, "more vectors than the bound", std::to_string(result.Vectors));
  Check(slide->Vectors.size() == result.Vectors && out.Vectors().size() == result.Vectors,
        "vector count differs from the result",
        std::to_string(slide->Vectors.size()) + " read, " + std::to_string(result.Vectors) + " counted");
  if (out.Blanked()) {
    Check(slide->HighX == dwg2sld::kBlankHighX && slide->HighY == dwg2sld::kBlankHighY, "blank slide's frame");
    return 0;
  }
  Check(result.Vectors > 0, "a framed slide without vectors: nothing drawable gets the blank slide");
  const std::vector<Segment> read = dwg2sld::fixtures::SegmentsOf(*slide);
  for (std::size_t i = 0; i < read.size(); ++i) {
    const Segment& s = read[i];
    Check(s == out.Vectors()[i], "record does not hold the vector drawn", std::to_string(i));
    Check(WithinMargin(s.X1, s.Y1) && WithinMargin(s.X2, s.Y2), "dot outside the margin",
          std::to_string(s.X1) + "," + std::to_string(s.Y1) + " " + std::to_string(s.X2) + "," + std::to_string(s.Y2));
  }
  return 0;
}
