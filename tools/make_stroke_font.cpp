// Writes entities/stroke_font.h, the single-stroke glyphs that text is drawn with, from a Hershey font (.jhf).
// Usage: make_stroke_font /usr/share/hershey-fonts/futural.jhf > entities/stroke_font.h
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A .jhf coordinate is a character's distance from 'R'; " R" in the vertex list lifts the pen.
constexpr int kJhfOrigin = 'R';
// Each glyph's record: a 5-character number, a 3-character count of coordinate pairs (the first pair is the left
// and right edge of the glyph's cell), then the pairs, wrapped over lines in some fonts.
constexpr std::size_t kJhfNumberWidth = 5;
constexpr std::size_t kJhfCountWidth = 3;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
// The marker of a lifted pen in the generated table, outside every coordinate a glyph has.
constexpr int kPenUp = -128;

struct Point {
  int X;
  int Y;
};

// One glyph in the font's own units: y grows downwards; a stroke is a polyline.
struct Glyph {
  int Left = 0;
  int Right = 0;
  std::vector<std::vector<Point>> Strokes;
};

bool ReadGlyphs(const char* path, std::vector<Glyph>& glyphs) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);

  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
    if (at + kJhfNumberWidth + kJhfCountWidth > text.size()) break;
    const int pairs = std::atoi(text.substr(at + kJhfNumberWidth, kJhfCountWidth).c_str());
    at += kJhfNumberWidth + kJhfCountWidth;
    std::string coordinates;
    while (at < text.size() && coordinates.size() < static_cast<std::size_t>(pairs) * 2) {
      if (text[at] != '\n' && text[at] != '\r') coordinates += text[at];
      ++at;
    }
    if (pairs < 1 || coordinates.size() != static_cast<std::size_t>(pairs) * 2) return false;
    Glyph glyph;
    glyph.Left = coordinates[0] - kJhfOrigin;
    glyph.Right = coordinates[1] - kJhfOrigin;
    glyph.Strokes.emplace_back();
    for (std::size_t i = 2; i < coordinates.size(); i += 2) {
      if (coordinates[i] == ' ' && coordinates[i + 1] == 'R') {
        glyph.Strokes.emplace_back();
        continue;
      }
      glyph.Strokes.back().push_back({coordinates[i] - kJhfOrigin, coordinates[i + 1] - kJhfOrigin});
    }
    glyphs.push_back(glyph);
  }
  return true;
}

// A circle of the font's units as one closed stroke.
std::vector<Point> Circle(int centreX, int centreY, int radius) {
  constexpr int kSides = 12;
  std::vector<Point> stroke;
  for (int i = 0; i <= kSides; ++i) {
    const double angle = 2 * 3.14159265358979323846 * i / kSides;
    stroke.push_back({centreX + static_cast<int>(std::lround(radius * std::cos(angle))),
                      centreY + static_cast<int>(std::lround(radius * std::sin(angle)))});
  }
  return stroke;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_stroke_font FONT.jhf\n");
    return 2;
  }
  std::vector<Glyph> glyphs;
  if (!ReadGlyphs(argv[1], glyphs) || glyphs.size() < kLastCode - kFirstCode + 1) {
    std::fprintf(stderr, "make_stroke_font: %s is not a Hershey font of the printable ASCII characters\n", argv[1]);
    return 1;
  }
  glyphs.resize(kLastCode - kFirstCode + 1);

  // The baseline is the foot of 'H', the cap height its height; the descent is the foot of 'p' below the baseline.
  const auto extent = [&](char code, bool lowest) {
    int value = lowest ? -1000 : 1000;
    for (const auto& stroke : glyphs[static_cast<std::size_t>(code - kFirstCode)].Strokes) {
      for (const Point& p : stroke) value = lowest ? std::max(value, p.Y) : std::min(value, p.Y);
    }
    return value;
  };
  const int baseline = extent('H', true);
  const int capHeight = baseline - extent('H', false);
  const int descent = extent('p', true) - baseline;

  // Three symbols that text codes name beside ASCII: the degree sign, plus-minus and the diameter sign, drawn in
  // the font's units and proportions.
  const int capTop = baseline - capHeight;
  Glyph degree;
  degree.Left = -7;
  degree.Right = 7;
  degree.Strokes.push_back(Circle(0, capTop + 4, 4));
  Glyph plusMinus;
  plusMinus.Left = -10;
  plusMinus.Right = 10;
  plusMinus.Strokes = {{{0, capTop + 1}, {0, baseline - 8}},
                       {{-7, capTop + 7}, {7, capTop + 7}},
                       {{-7, baseline - 4}, {7, baseline - 4}}};
  Glyph diameter = glyphs[static_cast<std::size_t>('O' - kFirstCode)];
  diameter.Strokes.push_back({{diameter.Left + 2, baseline + 1}, {diameter.Right - 2, capTop - 2}});
  glyphs.push_back(degree);
  glyphs.push_back(plusMinus);
  glyphs.push_back(diameter);

  std::vector<int> starts;
  std::vector<int> advances;
  std::vector<Point> points;
  for (const Glyph& glyph : glyphs) {
    starts.push_back(static_cast<int>(points.size()));
    advances.push_back(glyph.Right - glyph.Left);
    bool first = true;
    for (const auto& stroke : glyph.Strokes) {
      if (stroke.empty()) continue;
      if (!first) points.push_back({kPenUp, kPenUp});
      first = false;
      for (const Point& p : stroke) points.push_back({p.X - glyph.Left, baseline - p.Y});
    }
  }
  starts.push_back(static_cast<int>(points.size()));

  std::printf(
      "// The single-stroke glyphs that text is drawn with: printable ASCII and three symbols.\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace dwg2sld {\n\n"
      "// Made by tools/make_stroke_font from the Hershey simplex Roman font (futural.jhf of Debian's\n"
      "// hershey-fonts-data). The font's notice:\n"
      "//   The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National\n"
      "//   Bureau of Standards.\n"
      "//   The format of the Font data in this distribution was originally created by James Hurt, Cognition, Inc.,\n"
      "//   900 Technology Park Drive, Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).\n"
      "//\n"
      "// Glyph g (code - kStrokeFirstCode for printable ASCII, or one of the symbols below) is kStrokeAdvance[g]\n"
      "// units wide; its points are the pairs (x, y) of kStrokePoints from pair kStrokeStart[g] up to pair\n"
      "// kStrokeStart[g + 1], polylines parted by a pair of kStrokePenUp. x grows rightwards from the left edge\n"
      "// of the glyph's cell, y upwards from the baseline.\n"
      "// clang-format off\n"
      "inline constexpr int kStrokeFirstCode = %d;\n"
      "inline constexpr int kStrokeLastCode = %d;\n"
      "inline constexpr int kStrokeCapHeight = %d;  // the height of 'H' above the baseline\n"
      "inline constexpr int kStrokeDescent = %d;  // the depth of 'p' below the baseline\n"
      "inline constexpr int kStrokePenUp = %d;  // a lifted pen between two polylines of a glyph\n"
      "inline constexpr int kStrokeDegree = %d;  // the degree sign\n"
      "inline constexpr int kStrokePlusMinus = %d;  // the plus-minus sign\n"
      "inline constexpr int kStrokeDiameter = %d;  // the diameter sign\n"
      "inline constexpr int kStrokeGlyphs = %zu;\n\n",
      kFirstCode, kLastCode, capHeight, descent, kPenUp, kLastCode - kFirstCode + 1, kLastCode - kFirstCode + 2,
      kLastCode - kFirstCode + 3, glyphs.size());
  std::printf("inline constexpr std::uint8_t kStrokeAdvance[%zu] = {", advances.size());
  for (std::size_t i = 0; i < advances.size(); ++i) std::printf("%s%d,", i % 20 == 0 ? "\n    " : " ", advances[i]);
  std::printf("\n};\n\ninline constexpr std::uint16_t kStrokeStart[%zu] = {", starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) std::printf("%s%d,", i % 16 == 0 ? "\n    " : " ", starts[i]);
  std::printf("\n};\n\ninline constexpr std::int8_t kStrokePoints[%zu] = {", points.size() * 2);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::printf("%s%d, %d,", i % 10 == 0 ? "\n    " : " ", points[i].X, points[i].Y);
  }
  std::printf("\n};\n// clang-format on\n\n}  // namespace dwg2sld\n");
  return 0;
}
