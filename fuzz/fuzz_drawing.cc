// Fuzz target: the whole run in-process on the in-memory platform, with the input as the drawing, run without
// options and with --all-releases.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/drawing_mark.h"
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

// The stamp's minute for the version string at the start of the drawing; the later releases are known with
// --all-releases only.
int ExpectedMinute(const Bytes& drawing, bool allReleases) {
  if (drawing.size() <= 6) return 0;
  const std::string version(drawing.begin(), drawing.begin() + 6);
  if (version == "AC1006") return 10;
  if (version == "AC1009") return 12;
  if (version == "AC1012") return 13;
  if (version == "AC1013" || version == "AC1014") return 14;
  if (version == "AC1015") return 15;
  if (!allReleases) return 0;
  if (version == "AC1018") return 16;
  if (version == "AC1021") return 17;
  if (version == "AC1024") return 18;
  if (version == "AC1027") return 19;
  if (version == "AC1032") return 22;
  // A DXF file names its release in its header ($ACADVER), checked by the DXF reader's own tests: any minute of
  // the table, or 0.
  if (dwg2sld::StartsAsAsciiDxf(drawing.data(), std::min<std::size_t>(drawing.size(), 64))) return -1;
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

// The slide parses and every vector is a run on whole pixels inside the frame, its dots placed as the run places
// them (through the middle of the pixels with --all-releases).
void CheckSlide(const Bytes& bytes, bool allReleases) {
  using dwg2sld::fixtures::Dots;
  const Dots placement = allReleases ? Dots::Centred : Dots::Classic;
  std::string why;
  const auto slide = dwg2sld::fixtures::ParseSlide(bytes, &why);
  Check(slide.has_value(), "slide does not parse:", why);
  const std::int64_t frameWidth = (slide->HighX + 1) / 5, frameHeight = (slide->HighY + 1) / 5;
  if (frameWidth * frameHeight <= (1 << 20)) {
    Check(dwg2sld::fixtures::RasteriseSlide(*slide, &why, placement).has_value(), "slide does not rasterise:", why);
    return;
  }
  // A frame too large to draw cheaply: the same tests on the end points alone.
  for (const dwg2sld::fixtures::SlideVector& v : slide->Vectors) {
    const int x1 = dwg2sld::fixtures::PositionOf(v.FromX, placement),
              y1 = dwg2sld::fixtures::PositionOf(v.FromY, placement);
    const int x2 = dwg2sld::fixtures::PositionOf(v.ToX, placement),
              y2 = dwg2sld::fixtures::PositionOf(v.ToY, placement);
    Check(x1 != 0 && y1 != 0 && x2 != 0 && y2 != 0, "end point off the pixels");
    Check((v.FromX == v.ToX || v.FromY == v.ToY) && v.FromX <= v.ToX && v.FromY <= v.ToY, "vector not a run");
    Check(x2 <= frameWidth && y2 <= frameHeight, "end point outside the frame");
    Check(!allReleases || (v.ToX <= slide->HighX && v.ToY <= slide->HighY), "end point beyond the high dots");
  }
}

// Whether a file that starts with these bytes is refused as the slide: a DWG drawing's version string, or the start
// of a DXF file (the unit tests hold that judgement to its cases).
bool LooksLikeDrawing(const Bytes& bytes) {
  return dwg2sld::StartsAsDrawing(bytes.data(), std::min(bytes.size(), dwg2sld::kDrawingMarkWindow));
}

// The slide written through a temporary file got its stamp through its handle before the rename, and nothing
// after the rename touched it by name (only the drawing is closed, and the console text written).
void CheckStampBeforeRename(const std::vector<MemoryPlatform::Call>& log) {
  using Call = MemoryPlatform::Call;
  const auto commit = std::find(log.begin(), log.end(), Call::CommitReplacement);
  Check(commit != log.end(), "written slide never committed");
  const auto set = std::find(log.begin(), commit, Call::SetFileTime);
  Check(set != commit && std::find(set, commit, Call::Write) == commit, "slide not stamped after its last write");
  Check(log.end() - commit == 3 && commit[1] == Call::Close && commit[2] == Call::WriteConsole,
        "calls after the slide was put in place");
}

// One run over the drawing, with nothing, an older slide, or a given file already at the slide's name, with or
// without --all-releases.
void RunOnce(const Bytes& drawing, const Bytes* older, bool allReleases) {
  MemoryPlatform platform;
  platform.AddFile(kDrawingName, drawing);
  if (older != nullptr) platform.AddFile(kSlideName, *older);

  std::vector<std::string> arguments = {kDrawingName};
  if (allReleases) arguments.insert(arguments.begin(), "--all-releases");
  const int status = dwg2sld::RunConverter(platform, arguments);

  Check(platform.Console.compare(0, 13, "\r\nHOUSE.DWG\r\n") == 0, "transcript head missing", platform.Console);
  const auto drawingFile = platform.Files.find(kDrawingName);
  Check(drawingFile != platform.Files.end() && drawingFile->second.Bytes == drawing, "drawing changed");
  for (const auto& [name, file] : platform.Files) {
    Check(name == kDrawingName || name == kSlideName, "file left behind:", name);
  }
  const auto slide = platform.Files.find(kSlideName);
  if (older != nullptr && LooksLikeDrawing(*older)) {
    // A drawing at the slide's name is refused before anything is written or made writable.
    Check(status == 5 && platform.Console == "\r\nHOUSE.DWG\r\nslide HOUSE.sld is a drawing\r\n", "drawing not refused",
          platform.Console);
    Check(slide != platform.Files.end() && slide->second.Bytes == *older, "refused drawing changed");
    Check(std::find(platform.CallLog.begin(), platform.CallLog.end(), MemoryPlatform::Call::CreateReplacement) ==
              platform.CallLog.end(),
          "slide started over a refused drawing");
    return;
  }

  // Without faults the platform can only say "no file" (2, a declined preview with no slide to stamp) and the
  // drawing can only be too short (100); anything else is a status the run should not reach. With --all-releases
  // every preview that is not converted gets the blank slide, so there is never a declined one.
  Check(status == 0 || status == 100 || (status == 2 && older == nullptr && !allReleases), "unexpected status",
        std::to_string(status));
  if (status != 0) CheckReport(platform.Console, status);
  if (status == 2) Check(EndsWith(platform.Console, "Runtime error 002 at 000B:0001.\r\n"), "002 not at the stamp");
  if (status == 0) Check(platform.OpenHandles() == 0, "handle left open");

  if (status != 0) {
    // A fatal stop leaves the older slide as it was, or no slide at all.
    if (older != nullptr) {
      Check(slide != platform.Files.end() && slide->second.Bytes == *older, "older slide changed by a failed run");
    } else {
      Check(slide == platform.Files.end(), "slide left by a failed run");
    }
    return;
  }
  Check(slide != platform.Files.end(), "no slide after a normal end");
  const int minute = slide->second.Time.Minute;
  const int expected = ExpectedMinute(drawing, allReleases);
  const bool tableMinute = minute == 0 || (minute >= 10 && minute <= 19 && minute != 11) || minute == 22;
  Check(expected < 0 ? tableMinute : minute == expected, "wrong release minute", std::to_string(minute));
  // A declined conversion (bit count not 8) keeps the older slide; its stamp is checked above.
  const bool written = std::find(platform.CallLog.begin(), platform.CallLog.end(),
                                 MemoryPlatform::Call::CreateReplacement) != platform.CallLog.end();
  if (!written) {
    Check(!allReleases, "no slide written with --all-releases");
    Check(older != nullptr && slide->second.Bytes == *older, "older slide changed without a new one");
    return;
  }
  CheckStampBeforeRename(platform.CallLog);
  CheckSlide(slide->second.Bytes, allReleases);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes drawing(data, data + size);
  const Bytes older = OlderSlide();
  for (const bool allReleases : {false, true}) {
    RunOnce(drawing, nullptr, allReleases);
    RunOnce(drawing, &older, allReleases);
    // The input at the slide's name as well, as when a shell's *.dwg names two drawings: refused when it starts
    // like a drawing, replaced otherwise.
    RunOnce(drawing, &drawing, allReleases);
  }
  return 0;
}
