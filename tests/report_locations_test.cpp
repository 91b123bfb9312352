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
#include "tests/support/png_builder.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

struct Scenario {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::pair<std::string, Bytes>> Files;
  bool ReadOnlySlide = false;  // the older slide, when there is one, lacks its owner's write permission
};

// A preview whose pixels alternate, so that every pixel is a vector of its own: several blocks of 100.
Bytes CheckerboardDrawing() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 16;
  bitmap.Height = 12;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  std::vector<Bytes> rows(12, Bytes(16));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = static_cast<std::uint8_t>(1 + (x + y) % 2);
  bitmap.Pixels = fixtures::UncompressedPixels(rows);
  return fixtures::DrawingWithBitmap(bitmap);
}

// A preview of 4 bits per pixel: no slide is written, so the stamp finds none.
Bytes FourBitDrawing() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 8;
  bitmap.Height = 6;
  bitmap.BitCount = 4;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}};
  bitmap.Pixels = Bytes(24, 0x11);
  return fixtures::DrawingWithBitmap(bitmap);
}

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

// A later drawing with a large picture first and a small placeholder last, as some 2007 drawings keep them.
Bytes TwoBitmapDrawing() {
  fixtures::BitmapSpec small;
  small.Width = 4;
  small.Height = 3;
  small.Palette = {{255, 255, 255}, {255, 0, 0}};
  small.Pixels = fixtures::UncompressedPixels(std::vector<Bytes>(3, Bytes(4, 1)));
  fixtures::BitmapSpec large = small;
  large.Width = 8;
  large.Pixels = fixtures::UncompressedPixels(std::vector<Bytes>(3, Bytes(8, 1)));
  return fixtures::DrawingWithPictures({{2, fixtures::BuildBitmap(large)}, {2, fixtures::BuildBitmap(small)}},
                                       "AC1021");
}

// A later drawing whose preview is a 24-bit bitmap, decoded with --all-releases.
Bytes TruecolorDrawing() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 4;
  bitmap.Height = 3;
  bitmap.BitCount = 24;
  bitmap.Pixels = Bytes(3 * 12, 0x40);
  return fixtures::DrawingWithBitmap(bitmap, "AC1018");
}

// A later drawing whose 8-bit preview has more pixels than a classic one may: 300 x 250, a few lines on blank.
Bytes LargeDrawing() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 300;
  bitmap.Height = 250;
  bitmap.Palette = {{255, 255, 255}, {255, 0, 0}};
  std::vector<Bytes> rows(250, Bytes(300, 0));
  for (std::size_t y = 0; y < rows.size(); y += 50) rows[y].assign(300, 1);
  bitmap.Pixels = fixtures::UncompressedPixels(rows);
  return fixtures::DrawingWithBitmap(bitmap, "AC1024");
}

// The example's slide, and a library that holds it as OLD and as HOUSE, made by the converter itself.
Bytes HouseSlide() {
  MemoryPlatform memory;
  memory.AddFile("house.dwg", fixtures::ExampleHouse(false));
  EXPECT_EQ(RunConverter(memory, {"house.dwg"}), 0);
  return memory.Files["HOUSE.sld"].Bytes;
}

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
      {"many vectors", {"board.dwg"}, {{"board.dwg", CheckerboardDrawing()}}},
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

// The rows of a document that start with a location, in order.
std::vector<std::string> LocationRows(const std::string& content, const std::string& rowStart) {
  std::vector<std::string> rows;
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(rowStart) && IsLocationAt(line, rowStart.size())) rows.push_back(line);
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
