// The report locations listed in the manual page and the README are exactly those the program reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/report_locations.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/failing_new.h"
#include "tests/support/memory_runs.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_drawings.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using fixtures::Checkerboard;
using fixtures::FourBitDrawing;
using fixtures::HouseSlide;
using fixtures::LargeDrawing;
using fixtures::TruecolorDrawing;
using fixtures::TwoBitmapDrawing;

struct Scenario {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::pair<std::string, Bytes>> Files;
  bool ReadOnlySlide = false;  // the older slide, when there is one, lacks its owner's write permission
};

// The example's preview placed a little after the directory, so that reaching it takes a seek of its own.
Bytes DetachedBitmapDrawing() {
  const Bytes house = fixtures::ExampleHouse(false);
  constexpr std::int32_t kGap = 16;
  constexpr std::int32_t kBitmapAt = fixtures::kDirectoryOffset + 16 + 4 + 1 + 9;            // after one entry
  const std::int32_t bitmapSize = static_cast<std::int32_t>(house.size()) - kBitmapAt - 16;  // less its trailer
  fixtures::DrawingSpec drawing;
  drawing.Bitmap = Bytes(kGap, 0);
  drawing.Bitmap.insert(drawing.Bitmap.end(), house.begin() + kBitmapAt, house.begin() + kBitmapAt + bitmapSize);
  drawing.Entries = {{2, kBitmapAt + kGap, bitmapSize}};
  return fixtures::BuildDrawing(drawing);
}

// A library that holds the example's slide as OLD and as HOUSE, made by the converter itself.
Bytes HouseLibrary() {
  MemoryPlatform memory;
  memory.AddFile("old.sld", HouseSlide());
  memory.AddFile("house.sld", HouseSlide());
  EXPECT_EQ(RunConverter(memory, {"--library", "icons.slb", "old.sld", "house.sld"}), 0);
  return memory.Files["icons.slb"].Bytes;
}

// A library whose one entry's name has no NUL within its 32 bytes.
Bytes DamagedLibrary() {
  Bytes library = HouseLibrary();
  std::fill(library.begin() + 32, library.begin() + 64, 'N');
  return library;
}

std::vector<Scenario> Scenarios() {
  const Bytes house = fixtures::ExampleHouse(false);
  return {
      {"no argument", {}, {}},
      {"help", {"--help"}, {}},
      {"version", {"--version"}, {}},
      {"later drawing with a truecolor bitmap", {"--all-releases", "true.dwg"}, {{"true.dwg", TruecolorDrawing()}}},
      {"later drawing with a PNG picture",
       {"--all-releases", "png.dwg"},
       {{"png.dwg", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18))}}},
      {"later drawing with a large preview", {"--all-releases", "large.dwg"}, {{"large.dwg", LargeDrawing()}}},
      {"later drawing with two bitmaps", {"--all-releases", "two.dwg"}, {{"two.dwg", TwoBitmapDrawing()}}},
      {"missing drawing", {"nothere.dwg"}, {}},
      {"slide is the drawing", {"house.dwg", "house.dwg"}, {{"house.dwg", house}}},
      {"slide is another drawing",
       {"house.dwg", "other.dwg"},
       {{"house.dwg", house}, {"other.dwg", fixtures::ExampleHouse(true)}}},
      {"example", {"house.dwg"}, {{"house.dwg", house}}},
      {"run-length encoded example", {"house.dwg"}, {{"house.dwg", fixtures::ExampleHouse(true)}}},
      {"example over an older slide", {"house.dwg"}, {{"house.dwg", house}, {"HOUSE.sld", Bytes(33, 0)}}},
      {"example over a read-only older slide",
       {"house.dwg"},
       {{"house.dwg", house}, {"HOUSE.sld", Bytes(33, 0)}},
       true},
      {"many vectors", {"board.dwg"}, {{"board.dwg", Checkerboard()}}},
      {"R12 drawing, blank slide", {"old.dwg"}, {{"old.dwg", fixtures::DrawingWithBitmap({}, "AC1009")}}},
      {"4-bit preview", {"four.dwg"}, {{"four.dwg", FourBitDrawing()}}},
      {"4-bit preview over an older slide", {"four.dwg"}, {{"four.dwg", FourBitDrawing()}, {"FOUR.sld", Bytes(33, 0)}}},
      {"preview apart from its directory", {"apart.dwg"}, {{"apart.dwg", DetachedBitmapDrawing()}}},
      {"library updated with a drawing",
       {"--library", "icons.slb", "house.dwg"},
       {{"house.dwg", house}, {"icons.slb", HouseLibrary()}}},
      {"new library of a slide file", {"--library", "icons.slb", "old.sld"}, {{"old.sld", HouseSlide()}}},
      {"damaged library",
       {"--library", "icons.slb", "house.dwg"},
       {{"house.dwg", house}, {"icons.slb", DamagedLibrary()}}},
      {"DXF drawing with a thumbnail", {"--all-releases", "house.dxf"}, {{"house.dxf", fixtures::ExampleHouseDxf()}}},
      {"DXF drawing drawn from its entities",
       {"--entities", "house.dxf"},
       {{"house.dxf", fixtures::ExampleHouseDxf()}}},
      {"library listed", {"--list", "icons.slb"}, {{"icons.slb", HouseLibrary()}}},
      {"slides removed from a library", {"--remove", "icons.slb", "nothere", "old"}, {{"icons.slb", HouseLibrary()}}},
      {"slide taken out of a library", {"--extract", "icons.slb", "old"}, {{"icons.slb", HouseLibrary()}}},
  };
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Whether text holds "OOOO:SSSS" (upper-case hexadecimal) at position at, as a word of its own.
bool IsLocationAt(const std::string& text, std::size_t at) {
  constexpr std::size_t kLength = 9;
  if (at + kLength > text.size() || text[at + 4] != ':') return false;
  for (std::size_t i = 0; i < kLength; ++i) {
    if (i != 4 && !IsHexDigit(text[at + i])) return false;
  }
  const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
  const bool endsWord = at + kLength == text.size() || !IsWordCharacter(text[at + kLength]);
  return startsWord && endsWord;
}

// Runs every scenario once with no failure, then once with each of its calls failing in turn, and gathers the
// locations of the reports that end the transcript. Each report's error number must also be the exit status.
std::set<std::string> ReportedLocations() {
  const std::string kHead = "Runtime error ";
  const std::string kTail = ".\r\n";
  const std::size_t kReportSize = kHead.size() + 3 + 4 + 9 + kTail.size();  // "NNN", " at ", "OOOO:SSSS"
  std::set<std::string> locations;
  for (const Scenario& scenario : Scenarios()) {
    // Each call failing in turn, then (as the last round) the run's first allocation of a container.
    for (long failCall = 0;; ++failCall) {
      MemoryPlatform platform;
      for (const auto& [name, bytes] : scenario.Files)
        platform.AddFile(name, bytes).Writable = !(scenario.ReadOnlySlide && name.ends_with(".sld"));
      const bool allocation = failCall < 0;
      platform.FailCall = allocation ? 0 : failCall;
      platform.FailError = kErrorAccessDenied;
      const int status = fixtures::RunFailingAllocation(platform, scenario.Arguments, allocation ? 1 : 0);
      const std::string& console = platform.Console;
      if (console.size() >= kReportSize && console.compare(console.size() - kReportSize, kHead.size(), kHead) == 0) {
        const std::string report = console.substr(console.size() - kReportSize);
        const std::size_t at = kHead.size() + 3 + 4;
        EXPECT_EQ(report.substr(kHead.size() + 3, 4), " at ") << report;
        EXPECT_TRUE(IsLocationAt(report, at)) << report;
        EXPECT_EQ(report.substr(at + 9), kTail) << report;
        EXPECT_EQ(std::stoi(report.substr(kHead.size(), 3)), status) << scenario.Name << ", call " << failCall;
        locations.insert(report.substr(at, 9));
      }
      if (allocation) break;
      if (failCall > platform.Calls) failCall = -2;  // no call was left to fail
    }
  }
  return locations;
}

std::string ReadDocument(const std::string& relativePath) {
  std::ifstream file(std::string(DWG2SLD_SOURCE_DIR) + "/" + relativePath);
  EXPECT_TRUE(file.good()) << relativePath;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::set<std::string> DocumentedLocations(const std::string& relativePath) {
  const std::string content = ReadDocument(relativePath);
  std::set<std::string> locations;
  for (std::size_t at = 0; at < content.size(); ++at) {
    if (IsLocationAt(content, at)) locations.insert(content.substr(at, 9));
  }
  return locations;
}

std::string Difference(const std::set<std::string>& from, const std::set<std::string>& without) {
  std::string out;
  for (const std::string& location : from) {
    if (without.count(location) == 0) out += location + " ";
  }
  return out;
}

TEST(ReportLocations, DocumentedAreExactlyThoseReported) {
  const std::set<std::string> reported = ReportedLocations();
  ASSERT_FALSE(reported.empty());
  for (const char* document : {"docs/dwg2sld.1", "README.md"}) {
    const std::set<std::string> documented = DocumentedLocations(document);
    EXPECT_EQ(Difference(reported, documented), "") << "reported but not listed in " << document;
    EXPECT_EQ(Difference(documented, reported), "") << "listed in " << document << " but never reported";
  }
}

std::string LocationText(Location where) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.Op), static_cast<unsigned>(where.Step));
  return text;
}

// The program's table of locations, the one the documents' tables are held to.
std::set<std::string> TableLocations() {
  std::set<std::string> locations;
  for (const ReportLocation& row : kReportLocations) EXPECT_TRUE(locations.insert(LocationText(row.Where)).second);
  return locations;
}

// The rows of a document that start with a location, in order. A row of the manual page's table may go on in
// the rows right after it that start with a tab (an empty first cell), so that it fits 80 columns: their text
// joins the row's, a space between.
std::vector<std::string> LocationRows(const std::string& content, const std::string& rowStart) {
  std::vector<std::string> rows;
  std::istringstream lines(content);
  bool inRow = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(rowStart) && IsLocationAt(line, rowStart.size())) {
      rows.push_back(line);
      inRow = true;
    } else if (inRow && rowStart.empty() && line.starts_with('\t')) {
      rows.back().append(1, ' ').append(line, 1);
    } else {
      inRow = false;
    }
  }
  return rows;
}

// A meaning as the manual page sets it: the program's own words in bold instead of in backquotes.
std::string InManualPage(std::string_view meaning) {
  std::string out;
  bool bold = false;
  for (const char c : meaning) {
    if (c == '`') {
      out += bold ? "\\fR" : "\\fB";
      bold = !bold;
    } else if (c == '-' && bold) {
      out += "\\-";  // an option's hyphens, as the manual page types them
    } else {
      out += c;
    }
  }
  return out;
}

TEST(ReportLocations, TableIsExactlyThoseReported) {
  const std::set<std::string> table = TableLocations();
  const std::set<std::string> reported = ReportedLocations();
  EXPECT_EQ(Difference(reported, table), "") << "reported but not in the table";
  EXPECT_EQ(Difference(table, reported), "") << "in the table but never reported";
}

TEST(ReportLocations, DocumentTablesAreTheProgramsTable) {
  std::vector<std::string> readme;
  std::vector<std::string> manual;
  for (const ReportLocation& row : kReportLocations) {
    readme.push_back("| " + LocationText(row.Where) + " | " + std::string(row.Meaning) + " |");
    manual.push_back(LocationText(row.Where) + "\t" + InManualPage(row.Meaning));
  }
  EXPECT_EQ(LocationRows(ReadDocument("README.md"), "| "), readme);
  EXPECT_EQ(LocationRows(ReadDocument("docs/dwg2sld.1"), ""), manual);
}

}  // namespace
}  // namespace dwg2sld
