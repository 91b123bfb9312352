// Fuzz target: the input as a slide library that a library run updates, lists or prunes, or as a slide file that a
// library run takes (the first byte chooses, modulo 4). Whatever the bytes, the run leaves the library untouched or
// writes a sound one: every kept slide byte for byte, the new one the lone run's, checked by a reading of its own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/drawing_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dwg2sld::MemoryPlatform;

const std::string kLibrary = "icons.slb";

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_library: %s %s\n", what, detail.c_str());
  std::abort();
}

void Check(bool condition, const char* what, const std::string& detail = "") {
  if (!condition) Fail(what, detail);
}

std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

struct Entry {
  std::string Name;
  Bytes Slide;
};

// The library read plainly: nothing when its first 28 bytes are not a library's, or its directory is damaged.
std::optional<std::vector<Entry>> ReadLibrary(const Bytes& bytes, bool* isLibrary) {
  static const char kId[] = "AutoCAD Slide Library 1.0\r\n\x1A";
  *isLibrary = bytes.size() >= 28 && std::memcmp(bytes.data(), kId, 28) == 0;
  if (!*isLibrary) return std::nullopt;
  std::vector<std::string> names;
  std::vector<std::uint64_t> offsets;
  std::size_t at = 32;
  for (;; at += 36) {
    if (at + 36 > bytes.size()) return std::nullopt;
    if (bytes[at] == 0) break;
    const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 32), 0);
    if (end == bytes.begin() + static_cast<std::ptrdiff_t>(at + 32)) return std::nullopt;
    names.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), end);
    offsets.push_back(Le32(bytes, at + 32));
  }
  std::vector<Entry> entries;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    const std::uint64_t start = offsets[k];
    if (start >= bytes.size() || (k == 0 && start < at + 36) || (k > 0 && start <= offsets[k - 1])) return std::nullopt;
    const std::uint64_t end =
        k + 1 < offsets.size() ? std::min<std::uint64_t>(offsets[k + 1], bytes.size()) : bytes.size();
    if (end <= start) return std::nullopt;
    entries.push_back(Entry{names[k], Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(end))});
  }
  return entries;
}

// Whether the bytes are one whole level-2 slide, read record by record.
bool WholeSlide(const Bytes& bytes) {
  static const char kId[] = "AutoCAD Slide\r\n\x1A";
  if (bytes.size() < 33 || std::memcmp(bytes.data(), kId, 17) != 0 || bytes[17] != 0x56 || bytes[18] != 2 ||
      bytes[29] != 0x34 || bytes[30] != 0x12)
    return false;
  std::size_t at = 31;
  while (at + 2 <= bytes.size()) {
    const std::uint8_t kind = bytes[at + 1];
    std::size_t length = 0;
    if (kind < 0x80)
      length = 8;
    else if (kind == 0xFB)
      length = 5;
    else if (kind == 0xFC)
      return bytes[at] == 0 && at + 2 == bytes.size();
    else if (kind == 0xFD)
      length = 6;
    else if (kind == 0xFE)
      length = 3;
    else if (kind == 0xFF)
      length = 2;
    else
      return false;
    at += length;
  }
  return false;
}

// Whether an entry's name is HOUSE, a to z taken without case, as a library run looks a name up.
bool IsHouse(const Entry& entry) {
  if (entry.Name.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = entry.Name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "HOUSE"[i]) return false;
  }
  return true;
}

// The house example's slide as a lone run writes it.
const Bytes& HouseSlide() {
  static const Bytes slide = [] {
    MemoryPlatform memory;
    memory.AddFile("house.dwg", dwg2sld::fixtures::ExampleHouse(false));
    if (dwg2sld::RunConverter(memory, {"house.dwg"}) != 0) Fail("the example does not convert");
    return memory.Files["HOUSE.sld"].Bytes;
  }();
  return slide;
}

// Only the inputs and the library may be left.
void CheckNamesLeft(const MemoryPlatform& memory, const std::vector<std::string>& allowed) {
  for (const auto& [name, file] : memory.Files)
    Check(std::find(allowed.begin(), allowed.end(), name) != allowed.end(), "file left behind:", name);
}

void CheckWritten(const MemoryPlatform& memory, const std::vector<Entry>& expected) {
  const auto library = memory.Files.find(kLibrary);
  Check(library != memory.Files.end(), "no library written");
  bool isLibrary = false;
  const std::optional<std::vector<Entry>> written = ReadLibrary(library->second.Bytes, &isLibrary);
  Check(written.has_value(), "the written library is not sound");
  Check(written->size() == expected.size(), "entries", std::to_string(written->size()));
  for (std::size_t k = 0; k < expected.size(); ++k) {
    Check((*written)[k].Name == expected[k].Name, "entry name", (*written)[k].Name);
    Check((*written)[k].Slide == expected[k].Slide, "entry bytes", expected[k].Name);
  }
}

void Update(const Bytes& input) {
  MemoryPlatform memory;
  memory.AddFile(kLibrary, input);
  memory.AddFile("house.dwg", dwg2sld::fixtures::ExampleHouse(false));
  const int status = dwg2sld::RunConverter(memory, {"--library", kLibrary, "house.dwg"});
  CheckNamesLeft(memory, {kLibrary, "house.dwg"});
  bool isLibrary = false;
  std::optional<std::vector<Entry>> entries = ReadLibrary(input, &isLibrary);
  if (!entries) {
    Check(status == 5 && memory.Files[kLibrary].Bytes == input, "a damaged library was not refused");
    Check(memory.Console ==
              (isLibrary ? "slide library icons.slb is damaged\r\n" : "file icons.slb is not a slide library\r\n"),
          "refusal", memory.Console);
    return;
  }
  Check(status == 0, "update failed", memory.Console);
  // The first entry of the name takes the slide and the upper-cased name.
  const auto house = std::find_if(entries->begin(), entries->end(), IsHouse);
  if (house == entries->end()) {
    entries->push_back(Entry{"HOUSE", HouseSlide()});
  } else {
    *house = Entry{"HOUSE", HouseSlide()};
  }
  CheckWritten(memory, *entries);
}

void List(const Bytes& input) {
  MemoryPlatform memory;
  memory.AddFile(kLibrary, input);
  const int status = dwg2sld::RunConverter(memory, {"--list", kLibrary});
  Check(memory.Files.size() == 1 && memory.Files[kLibrary].Bytes == input, "listing changed the library");
  bool isLibrary = false;
  const std::optional<std::vector<Entry>> entries = ReadLibrary(input, &isLibrary);
  if (!entries) {
    Check(status == 5, "a damaged library was listed", memory.Console);
    return;
  }
  std::string listing;
  for (const Entry& entry : *entries) listing += entry.Name + "\t" + std::to_string(entry.Slide.size()) + "\n";
  Check(status == 0 && memory.Console == listing, "listing", memory.Console);
}

void Remove(const Bytes& input) {
  MemoryPlatform memory;
  memory.AddFile(kLibrary, input);
  const int status = dwg2sld::RunConverter(memory, {"--remove", kLibrary, "house"});
  CheckNamesLeft(memory, {kLibrary});
  bool isLibrary = false;
  std::optional<std::vector<Entry>> entries = ReadLibrary(input, &isLibrary);
  const auto house = entries ? std::find_if(entries->begin(), entries->end(), IsHouse) : std::vector<Entry>::iterator{};
  if (!entries || house == entries->end()) {
    Check(status == 5 && memory.Files[kLibrary].Bytes == input, "nothing to remove, yet the library changed");
    return;
  }
  entries->erase(house);
  Check(status == 0, "removal failed", memory.Console);
  CheckWritten(memory, *entries);
}

void TakeSlide(const Bytes& input) {
  MemoryPlatform memory;
  memory.AddFile("in.sld", input);
  const int status = dwg2sld::RunConverter(memory, {"--library", kLibrary, "in.sld"});
  CheckNamesLeft(memory, {kLibrary, "in.sld"});
  Check(memory.Files["in.sld"].Bytes == input, "the slide file changed");
  const bool isSlide = input.size() >= 17 && std::memcmp(input.data(), "AutoCAD Slide\r\n\x1A", 17) == 0;
  const bool isLibrary = input.size() >= 28 && std::memcmp(input.data(), "AutoCAD Slide Library 1.0\r\n\x1A", 28) == 0;
  if (isLibrary) {
    Check(status == 5 && memory.Files.count(kLibrary) == 0, "a library taken as a slide");
  } else if (isSlide && WholeSlide(input)) {
    Check(status == 0, "a whole slide was refused", memory.Console);
    CheckWritten(memory, {Entry{"IN", input}});
  } else if (isSlide) {
    Check(status == 5 && memory.Files.count(kLibrary) == 0, "a damaged slide was taken", memory.Console);
  } else {
    // Any other file is a drawing: its slide (blank, for bytes that are no drawing) goes into the library, or none.
    Check(status == 0 || status == 100, "unexpected status", std::to_string(status));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Bytes input(data + 1, data + size);
  switch (data[0] % 4) {
    case 0:
      Update(input);
      break;
    case 1:
      List(input);
      break;
    case 2:
      Remove(input);
      break;
    default:
      TakeSlide(input);
      break;
  }
  return 0;
}
