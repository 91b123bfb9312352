// Slide libraries for tests, written and read back plainly, and read back by netpbm's sldtoppm, which draws slides.
#include "tests/support/library_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "tests/support/process_harness.h"

namespace dwg2sld::fixtures {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kId = "AutoCAD Slide Library 1.0\r\n\x1A";  // the header's 28 bytes judged
constexpr std::size_t kHeaderSize = 32;                                // the id, then 4 zero bytes
constexpr std::size_t kEntrySize = 36;
constexpr std::size_t kNameSize = 32;

std::nullopt_t Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return std::nullopt;
}

// Runs a shell command in folder; its exit status.
int Shell(const fs::path& folder, const std::string& command) {
  return std::system(("cd '" + folder.string() + "' && " + command).c_str());
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// The names of sldtoppm's listing on standard error, after its "Slides in library" line.
std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream lines(listing);
  bool listed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Slides in library") != std::string::npos) {
      listed = true;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (!listed || colon == std::string::npos) continue;
    const std::size_t name = line.find_first_not_of(' ', colon + 1);
    if (name != std::string::npos) names.push_back(line.substr(name));
  }
  return names;
}

bool operator==(const LibraryMember& a, const LibraryMember& b) { return a.Name == b.Name && a.Slide == b.Slide; }

void PrintTo(const LibraryMember& member, std::ostream* out) {
  *out << "{\"" << member.Name << "\", " << member.Slide.size() << " bytes}";
}

Bytes BuildLibrary(const std::vector<LibraryMember>& members) {
  Bytes library(kHeaderSize, 0);
  std::copy(kId.begin(), kId.end(), library.begin());
  std::size_t offset = kHeaderSize + kEntrySize * (members.size() + 1);
  for (const LibraryMember& member : members) {
    Bytes entry(member.Name.begin(), member.Name.end());
    entry.resize(kNameSize, 0);
    for (int shift = 0; shift < 32; shift += 8) entry.push_back(static_cast<std::uint8_t>(offset >> shift));
    library.insert(library.end(), entry.begin(), entry.end());
    offset += member.Slide.size();
  }
  library.resize(library.size() + kEntrySize, 0);
  for (const LibraryMember& member : members) library.insert(library.end(), member.Slide.begin(), member.Slide.end());
  return library;
}

std::optional<std::vector<LibraryMember>> ReadLibrary(const Bytes& library, std::string* why) {
  if (library.size() < kId.size() || std::memcmp(library.data(), kId.data(), kId.size()) != 0)
    return Fail(why, "no library header");
  std::vector<std::string> names;
  std::vector<std::size_t> offsets;
  for (std::size_t entry = kHeaderSize;; entry += kEntrySize) {
    if (entry + kEntrySize > library.size()) return Fail(why, "an entry runs past the end");
    if (library[entry] == 0) break;
    const auto name = library.begin() + static_cast<std::ptrdiff_t>(entry);
    const auto nul = std::find(name, name + kNameSize, 0);
    if (nul == name + kNameSize) return Fail(why, "a name without NUL");
    std::size_t offset = 0;
    for (std::size_t i = 0; i < 4; ++i) offset |= std::size_t{library[entry + kNameSize + i]} << (8 * i);
    if (offset >= library.size() || (!offsets.empty() && offset <= offsets.back()))
      return Fail(why, "offset " + std::to_string(offset) + " out of order or past the end");
    names.emplace_back(name, nul);
    offsets.push_back(offset);
  }
  std::vector<LibraryMember> members;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t end = i + 1 < offsets.size() ? offsets[i + 1] : library.size();
    members.push_back({names[i], Bytes(library.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
                                       library.begin() + static_cast<std::ptrdiff_t>(end))});
  }
  return members;
}

bool HaveSldtoppm() { return std::system("command -v sldtoppm >/dev/null 2>&1") == 0; }

std::optional<SldtoppmDrawing> DrawBySldtoppm(const Bytes& slide, std::string* why) {
  std::string pattern = (fs::temp_directory_path() / "dwg2sld-drawing-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return Fail(why, "no temporary folder");
  const fs::path folder = pattern;
  WriteBytes(folder / "slide.sld", slide);
  const int status = Shell(folder, "sldtoppm slide.sld >slide.ppm 2>/dev/null");
  const Bytes ppm = status == 0 ? ReadBytes(folder / "slide.ppm") : Bytes();
  fs::remove_all(folder);
  if (status != 0) return Fail(why, "sldtoppm failed");
  // "P6", the width, the height and the largest sample 255, each followed by one white-space byte.
  std::istringstream header(Text(ppm));
  std::string magic;
  SldtoppmDrawing drawing;
  int largest = 0;
  if (!(header >> magic >> drawing.Width >> drawing.Height >> largest) || magic != "P6" || largest != 255)
    return Fail(why, "sldtoppm wrote no 8-bit PPM picture");
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const std::size_t size = 3 * static_cast<std::size_t>(drawing.Width) * static_cast<std::size_t>(drawing.Height);
  if (ppm.size() != start + size) return Fail(why, "sldtoppm's picture has the wrong size");
  drawing.Rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
  return drawing;
}

::testing::AssertionResult SldtoppmReadsLibrary(const Bytes& library, const std::vector<LibraryMember>& lone) {
  std::string pattern = (fs::temp_directory_path() / "dwg2sld-library-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return ::testing::AssertionFailure() << "no temporary folder";
  const fs::path folder = pattern;
  const auto fail = [&folder]() {
    fs::remove_all(folder);
    return ::testing::AssertionFailure();
  };
  WriteBytes(folder / "library.slb", library);
  if (Shell(folder, "sldtoppm -dir library.slb >/dev/null 2>listing.txt") != 0) return fail() << "sldtoppm -dir failed";
  std::vector<std::string> expected;
  for (const LibraryMember& member : lone) expected.push_back(member.Name);
  const std::vector<std::string> names = ListedNames(Text(ReadBytes(folder / "listing.txt")));
  if (names != expected) {
    auto failure = fail() << "sldtoppm lists";
    for (const std::string& name : names) failure << " '" << name << "'";
    return failure << " for " << expected.size() << " members";
  }
  for (const LibraryMember& member : lone) {
    WriteBytes(folder / "lone.sld", member.Slide);
    if (Shell(folder, "sldtoppm lone.sld >lone.ppm 2>/dev/null") != 0)
      return fail() << "sldtoppm cannot draw the lone slide of " << member.Name;
    if (Shell(folder, "sldtoppm -Lib '" + member.Name + "' library.slb >member.ppm 2>/dev/null") != 0)
      return fail() << "sldtoppm -Lib " << member.Name << " failed";
    const Bytes drawn = ReadBytes(folder / "member.ppm");
    if (drawn.size() <= 15 || drawn != ReadBytes(folder / "lone.ppm"))
      return fail() << "sldtoppm draws " << member.Name << " from the library unlike its lone slide";
  }
  fs::remove_all(folder);
  return ::testing::AssertionSuccess();
}

}  // namespace dwg2sld::fixtures
