// Builds ASCII DXF files for tests and benchmarks: groups on lines of their own, a header naming the release, a
// thumbnail section holding a preview's bytes in hexadecimal, and entities that make a file as large as wanted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"

namespace dwg2sld::fixtures {

// A group as it is written: its code line and its value line, without their line ends.
struct DxfGroup {
  std::string Code;
  std::string Value;
};
using DxfGroups = std::vector<DxfGroup>;

// A group whose code is written as AutoCAD writes it, right-aligned in three columns ("  0", " 90", "310").
DxfGroup Dxf(int code, std::string value);

// The groups' text, every line ended by lineEnd.
std::string DxfText(const DxfGroups& groups, const std::string& lineEnd = "\n");

// The bytes in hexadecimal, two digits a byte.
std::string HexDigits(const Bytes& bytes, bool upperCase = true);

// A HEADER section whose variable $ACADVER is version, between two other variables.
DxfGroups DxfHeader(const std::string& version);
// A THUMBNAILIMAGE section: the byte count (code 90), then the bytes in lines (code 310) of bytesPerLine bytes
// each, the last one shorter, as AutoCAD writes them 127 a line.
DxfGroups DxfThumbnail(const Bytes& preview, std::size_t bytesPerLine = 127, bool upperCase = true);
// An ENTITIES section of the given number of LINE entities, each of about 120 bytes, on layer 0.
DxfGroups DxfEntities(std::size_t lines);

struct DxfLayout {
  std::optional<std::string> Version = "AC1021";  // no HEADER section without one
  std::size_t Entities = 0;
  std::optional<Bytes> Preview{};  // no THUMBNAILIMAGE section without one
  std::string LineEnd = "\n";
};

// A comment, the header, the entities, the thumbnail and the end of the file, in that order.
std::string BuildDxf(const DxfLayout& dxf);

// The text's bytes, as a file holds them.
Bytes TextBytes(const std::string& text);

// The bundled example house.dxf: a DXF file of release 2000 (CR LF) whose thumbnail is the example house's bitmap.
Bytes ExampleHouseDxf();

}  // namespace dwg2sld::fixtures
