// Lays out TEXT, ATTRIB, ATTDEF and MTEXT values as polylines of single-stroke glyphs, in the entity's own plane.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/geometry.h"

namespace dwg2sld {

// A one-line text (TEXT, ATTRIB, ATTDEF) as its DXF groups give it.
struct TextParams {
  std::string Value;       // 1: %% codes allowed
  double Height = 1;       // 40: the cap height
  double WidthFactor = 1;  // 41
  double Rotation = 0;     // 50, degrees
  double Oblique = 0;      // 51, degrees from the vertical, positive leaning right
  bool MirrorX = false;    // 71 bit 2: backwards
  bool MirrorY = false;    // 71 bit 4: upside down
  int HAlign = 0;          // 72: 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit
  int VAlign = 0;          // 73 (74 for ATTRIB and ATTDEF): 0 baseline, 1 bottom, 2 middle, 3 top
  Vec2 First;              // 10, 20: the insertion point
  bool HasSecond = false;  // whether 11, 21 were given
  Vec2 Second;             // 11, 21: the alignment point
};

// A paragraph text (MTEXT) as its DXF groups give it.
struct MTextParams {
  std::string Value;             // groups 3 then 1, in file order, concatenated
  double Height = 1;             // 40: the cap height
  Vec2 Insert;                   // 10, 20
  int Attachment = 1;            // 71: 1 top left, 2 top center ... 9 bottom right
  bool HasDirection = false;     // whether 11, 21 were given
  Vec2 Direction;                // 11, 21: the x axis of the text
  double Rotation = 0;           // 50, degrees, used without a direction
  double ReferenceWidth = 0;     // 41: the width lines wrap at; 0: no wrapping
  double LineSpacingFactor = 1;  // 44
};

// Receives one polyline of the laid-out text per call.
using StrokeOut = std::function<void(const Vec2* points, std::size_t count)>;

// The most glyphs one text lays out; the rest of a longer value is not drawn.
inline constexpr std::size_t kMaxTextGlyphs = 65536;

// The box that the alignments place runs along the line over the glyphs' cells (their advances, side bearings
// included) and up from the baseline to the cap height; "bottom" is the font's descent below the baseline and
// TEXT's "middle" (72 = 4) the middle between that and the cap height. An MTEXT block runs from the cap height of its
// first line down to the baseline of its last, each line justified on its own as the attachment point says.
// Both draw the glyphs' strokes first, then the underlines, overlines and strike-throughs that the value turns on,
// one polyline per run of marked glyphs. A zero height draws nothing; a negative height or width factor counts by
// its size, a zero width factor as 1, a line spacing factor that is not positive as 1. Points that would not be
// finite are never handed on: their polyline is left out.
void LayOutText(const TextParams& text, const StrokeOut& out);
void LayOutMText(const MTextParams& text, const StrokeOut& out);

// The lines of an MTEXT value as LayOutMText draws them, wrapped, with its formatting codes taken out: '?' for
// each character the font does not have, the degree, plus-minus and diameter signs in UTF-8.
std::vector<std::string> MTextLines(const MTextParams& text);

// A TEXT value with its %% codes decoded, in the same form.
std::string TextPlain(std::string_view value);

}  // namespace dwg2sld
