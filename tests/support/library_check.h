// Slide libraries for tests, written and read back plainly, and read back by netpbm's sldtoppm, which draws slides.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"

namespace dwg2sld::fixtures {

// One slide of a library: its name and its bytes.
struct LibraryMember {
  std::string Name;
  Bytes Slide;
};

bool operator==(const LibraryMember& a, const LibraryMember& b);
void PrintTo(const LibraryMember& member, std::ostream* out);

// A library of the members in order: the 32-byte header, one 36-byte entry per member (its name NUL-padded to 32
// bytes, its offset little-endian), an entry of zero bytes, then the slides back to back.
Bytes BuildLibrary(const std::vector<LibraryMember>& members);

// The members of a library by the plainest reading: the header's first 28 bytes, entries up to one whose name
// starts with NUL, each slide from its offset to the next one's (the last to the end). Nothing, and why, when the
// bytes are not such a library.
std::optional<std::vector<LibraryMember>> ReadLibrary(const Bytes& library, std::string* why);

// The names of sldtoppm's listing on standard error, after its "Slides in library" line.
std::vector<std::string> ListedNames(const std::string& listing);

// Whether netpbm's sldtoppm can be run.
bool HaveSldtoppm();

// A slide as sldtoppm draws it: Width x Height pixels of red, green and blue, the top row first (slide dot y is
// row Height - 1 - y).
struct SldtoppmDrawing {
  int Width = 0;
  int Height = 0;
  Bytes Rgb;
};

// The slide drawn by sldtoppm; nothing, and why, when it fails or writes no picture it can read.
std::optional<SldtoppmDrawing> DrawBySldtoppm(const Bytes& slide, std::string* why);

// sldtoppm lists exactly the members' names, in order, for the library's bytes, and draws each member from the
// library (-Lib NAME) as it draws the lone slide given for it.
::testing::AssertionResult SldtoppmReadsLibrary(const Bytes& library, const std::vector<LibraryMember>& lone);

}  // namespace dwg2sld::fixtures
