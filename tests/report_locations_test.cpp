// The report locations listed in the manual page and the README are exactly those the program reports.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

struct Scenario {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::pair<std::string, Bytes>> Files;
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

std::vector<Scenario> Scenarios() {
  const Bytes house = fixtures::ExampleHouse(false);
  return {
      {"no argument", {}, {}},
      {"missing drawing", {"nothere.dwg"}, {}},
      {"slide is the drawing", {"house.dwg", "house.dwg"}, {{"house.dwg", house}}},
      {"example", {"house.dwg"}, {{"house.dwg", house}}},
      {"example over an older slide", {"house.dwg"}, {{"house.dwg", house}, {"HOUSE.sld", Bytes(33, 0)}}},
      {"many vectors", {"board.dwg"}, {{"board.dwg", CheckerboardDrawing()}}},
      {"R12 drawing, blank slide", {"old.dwg"}, {{"old.dwg", fixtures::DrawingWithBitmap({}, "AC1009")}}},
      {"4-bit preview", {"four.dwg"}, {{"four.dwg", FourBitDrawing()}}},
  };
}

// Runs every scenario once with no failure, then once with each of its calls failing in turn, and gathers the
// locations of the reports. Each report's error number must also be the exit status.
std::set<std::string> ReportedLocations() {
  static const std::regex kReport("Runtime error ([0-9]{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n$");
  std::set<std::string> locations;
  for (const Scenario& scenario : Scenarios()) {
    for (long failCall = 0;; ++failCall) {
      MemoryPlatform platform;
      for (const auto& [name, bytes] : scenario.Files) platform.AddFile(name, bytes);
      platform.FailCall = failCall;
      platform.FailError = kErrorAccessDenied;
      const int status = RunConverter(platform, scenario.Arguments);
      std::smatch report;
      if (std::regex_search(platform.Console, report, kReport)) {
        EXPECT_EQ(std::stoi(report[1].str()), status) << scenario.Name << ", call " << failCall;
        locations.insert(report[2].str());
      }
      if (failCall > platform.Calls) break;  // no call was left to fail
    }
  }
  return locations;
}

std::set<std::string> DocumentedLocations(const std::string& relativePath) {
  std::ifstream file(std::string(DWG2SLD_SOURCE_DIR) + "/" + relativePath);
  EXPECT_TRUE(file.good()) << relativePath;
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  static const std::regex kLocation("\\b[0-9A-F]{4}:[0-9A-F]{4}\\b");
  std::set<std::string> locations;
  for (auto match = std::sregex_iterator(content.begin(), content.end(), kLocation); match != std::sregex_iterator();
       ++match) {
    locations.insert(match->str());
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

}  // namespace
}  // namespace dwg2sld
