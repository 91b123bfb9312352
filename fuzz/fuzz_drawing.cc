// Fuzz target: the whole run in-process on the in-memory platform, with the input as the drawing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/slide_reader.h"

namespace {

using dwg2sld::MemoryPlatform;
using Bytes = std::vector<std::uint8_t>;

const std::string kDrawingName = "house.dwg";
const std::string kSlideName = "HOUSE.sld";

[[noreturn]] void Violation(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "fuzz_drawing: %s %s\n", what, detail.c_str());
  __builtin_trap();
}

void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (!holds) Violation(what, detail);
}

// An older slide with one vector, so that it cannot be mistaken for anything this run writes.
Bytes OlderSlide() {
  Bytes slide = {'A',  'u',  't',  'o',  'C',  'A',  'D',  ' ',  'S',  'l',  'i',  'd',  'e',  0x0D, 0x0A, 0x1A,
                 0x00, 0x56, 0x02, 0xFF, 0x00, 0xBC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x34, 0x12};
  const Bytes vector = {3, 0xFF, 5, 0, 5, 0, 10, 0, 5, 0, 0x00, 0xFC};
  slide.insert(slide.end(), vector.begin(), vector.end());
  return slide;
}

// The stamp's minute for the version string at the start of the drawing.
int ExpectedMinute(const Bytes& drawing) {
  if (drawing.size() <= 6) return 0;
  const std::string version(drawing.begin(), drawing.begin() + 6);
  if (version == "AC1006") return 10;
  if (version == "AC1009") return 12;
  if (version == "AC1012") return 13;
  if (version == "AC1013" || version == "AC1014") return 14;
  if (version == "AC1015") return 15;
  return 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The report of a fatal stop is the transcript's last line: "Runtime error NNN at OOOO:SSSS." and a line end.
void CheckReport(const std::string& console, int status) {
  constexpr std::size_t kReportSize = 33;
  Check(console.size() >= kReportSize, "transcript too short for the report", console);
  const std::string report = console.substr(console.size() - kReportSize);
  const std::string number = {static_cast<char>('0' + status / 100 % 10), static_cast<char>('0' + status / 10 % 10),
                              static_cast<char>('0' + status % 10)};
  Check(report.compare(0, 14, "Runtime error ") == 0 && report.compare(14, 3, number) == 0 &&
            report.compare(17, 4, " at ") == 0 && report[25] == ':' && report.compare(30, 3, ".\r\n") == 0,
        "malformed report", report);
  for (const std::size_t at : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u}) {
    const char c = report[at];
    Check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), "location is not upper-case hexadecimal", report);
  }
}

void CheckSlide(const Bytes& bytes) {
  std::string why;
  const auto slide = dwg2sld::fixtures::ParseSlide(bytes, &why);
  Check(slide.has_value(), "slide does not parse:", why);
  const std::int64_t frameWidth = (slide->HighX + 1) / 5, frameHeight = (slide->HighY + 1) / 5;
  if (frameWidth * frameHeight <= (1 << 20)) {
    Check(dwg2sld::fixtures::RasteriseSlide(*slide, &why).has_value(), "slide does not rasterise:", why);
    return;
  }
  // A frame too large to draw cheaply: the same tests on the end points alone.
  for (const dwg2sld::fixtures::SlideVector& v : slide->Vectors) {
    Check(v.FromX % 5 == 0 && v.FromY % 5 == 0 && v.ToX % 5 == 0 && v.ToY % 5 == 0, "end point off the pixels");
    Check((v.FromX == v.ToX || v.FromY == v.ToY) && v.FromX <= v.ToX && v.FromY <= v.ToY, "vector not a run");
    Check(v.FromX >= 5 && v.FromY >= 5 && v.ToX / 5 <= frameWidth && v.ToY / 5 <= frameHeight,
          "end point outside the frame");
  }
}

void RunOnce(const Bytes& drawing, bool withOlderSlide) {
  MemoryPlatform platform;
  platform.AddFile(kDrawingName, drawing);
  const Bytes older = OlderSlide();
  if (withOlderSlide) platform.AddFile(kSlideName, older);

  const int status = dwg2sld::RunConverter(platform, {kDrawingName});

  // Without faults the platform can only say "no file" (2, a declined preview with no slide to stamp) and the
  // drawing can only be too short (100); anything else is a status the run should not reach.
  Check(status == 0 || status == 100 || (status == 2 && !withOlderSlide), "unexpected status", std::to_string(status));
  Check(platform.Console.compare(0, 13, "\r\nHOUSE.DWG\r\n") == 0, "transcript head missing", platform.Console);
  if (status != 0) CheckReport(platform.Console, status);
  if (status == 2) Check(EndsWith(platform.Console, "Runtime error 002 at 000B:0001.\r\n"), "002 not at the stamp");

  for (const auto& [name, file] : platform.Files) {
    Check(name == kDrawingName || name == kSlideName, "file left behind:", name);
  }
  const auto drawingFile = platform.Files.find(kDrawingName);
  Check(drawingFile != platform.Files.end() && drawingFile->second.Bytes == drawing, "drawing changed");
  if (status == 0) Check(platform.OpenHandles() == 0, "handle left open");

  const auto slide = platform.Files.find(kSlideName);
  if (status != 0) {
    // A fatal stop leaves the older slide as it was, or no slide at all.
    if (withOlderSlide) {
      Check(slide != platform.Files.end() && slide->second.Bytes == older, "older slide changed by a failed run");
    } else {
      Check(slide == platform.Files.end(), "slide left by a failed run");
    }
    return;
  }
  Check(slide != platform.Files.end(), "no slide after a normal end");
  Check(slide->second.Time.Minute == ExpectedMinute(drawing), "wrong release minute",
        std::to_string(slide->second.Time.Minute));
  // A declined conversion (bit count not 8) keeps the older slide; its stamp is checked above.
  if (withOlderSlide && slide->second.Bytes == older) return;
  CheckSlide(slide->second.Bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes drawing(data, data + size);
  RunOnce(drawing, false);
  RunOnce(drawing, true);
  return 0;
}
