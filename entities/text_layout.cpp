// Lays out TEXT and MTEXT values as polylines of the single-stroke font: decoding, wrapping, alignment, placement.
#include "entities/text_layout.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "entities/stroke_font.h"

namespace dwg2sld {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// The steepest oblique angle drawn, in degrees either way; a steeper one is drawn at this slant.
constexpr double kMaxOblique = 85;
// Where the lines that %%u, %%o, \L, \O and \K draw run, in the font's units above the baseline.
constexpr double kUnderlineY = -4;
constexpr double kOverlineY = kStrokeCapHeight + 4;
constexpr double kStrikeY = kStrokeCapHeight / 2.0;
// MTEXT lines are this many times the text height apart, times the line spacing factor.
constexpr double kLineSpacing = 5.0 / 3.0;

constexpr std::uint8_t kUnderline = 1;
constexpr std::uint8_t kOverline = 2;
constexpr std::uint8_t kStrike = 4;
constexpr std::uint8_t kNoBreak = 8;  // a space that wrapping keeps (\~)
constexpr std::uint8_t kLineFlags = kUnderline | kOverline | kStrike;

// The glyph index of a line break among the decoded glyphs of an MTEXT value; never a glyph of the font.
constexpr std::uint8_t kBreak = 255;
constexpr std::uint8_t kSpace = ' ' - kStrokeFirstCode;
constexpr std::uint8_t kUnknown = '?' - kStrokeFirstCode;

struct Glyph {
  std::uint8_t Index;
  std::uint8_t Flags;
};

// Decoded glyphs of one value, no more than kMaxTextGlyphs of them.
class Glyphs {
 public:
  bool Full() const { return list_.size() >= kMaxTextGlyphs; }
  void Push(std::uint8_t index, std::uint8_t flags) {
    if (!Full()) list_.push_back({index, flags});
  }
  // A character code: printable ASCII as its glyph, anything else as '?'.
  void PushCode(unsigned long code, std::uint8_t flags) {
    const bool printable =
        code >= static_cast<unsigned long>(kStrokeFirstCode) && code <= static_cast<unsigned long>(kStrokeLastCode);
    Push(printable ? static_cast<std::uint8_t>(code - kStrokeFirstCode) : kUnknown, flags);
  }
  std::vector<Glyph>& List() { return list_; }

 private:
  std::vector<Glyph> list_;
};

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of one character that starts at value[at]: a UTF-8 sequence is one character, as is any other byte.
std::size_t CharacterLength(std::string_view value, std::size_t at) {
  const auto lead = static_cast<unsigned char>(value[at]);
  // Lead bytes of two, three and four byte sequences; any other byte stands alone.
  const std::size_t length = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  std::size_t taken = 1;
  while (taken < length && at + taken < value.size() &&
         (static_cast<unsigned char>(value[at + taken]) & 0xC0) == 0x80) {
    ++taken;
  }
  return taken;
}

// One plain character of value at `at` (ASCII or a whole UTF-8 sequence); returns the bytes it took.
std::size_t PushCharacter(std::string_view value, std::size_t at, std::uint8_t flags, Glyphs& glyphs) {
  const std::size_t length = CharacterLength(value, at);
  glyphs.PushCode(length == 1 ? static_cast<unsigned char>(value[at]) : 0, flags);
  return length;
}

// A %% code at value[at] ("%%d", "%%123", "%%%" ...); returns the bytes it took, 0 when there is none.
std::size_t PercentCode(std::string_view value, std::size_t at, std::uint8_t& flags, Glyphs& glyphs) {
  if (at + 2 >= value.size() || value[at] != '%' || value[at + 1] != '%') return 0;
  const char c = value[at + 2];
  switch (c) {
    case 'd':
    case 'D':
      glyphs.Push(kStrokeDegree, flags);
      return 3;
    case 'p':
    case 'P':
      glyphs.Push(kStrokePlusMinus, flags);
      return 3;
    case 'c':
    case 'C':
      glyphs.Push(kStrokeDiameter, flags);
      return 3;
    case 'u':
    case 'U':
      flags ^= kUnderline;
      return 3;
    case 'o':
    case 'O':
      flags ^= kOverline;
      return 3;
    case '%':
      glyphs.Push('%' - kStrokeFirstCode, flags);
      return 3;
    default:
      break;
  }
  if (!IsDigit(c)) return 0;
  std::size_t end = at + 2;
  unsigned long code = 0;
  while (end < value.size() && end < at + 5 && IsDigit(value[end])) code = code * 10 + (value[end++] - '0');
  glyphs.PushCode(code, flags);
  return end - at;
}

void DecodeText(std::string_view value, Glyphs& glyphs) {
  std::uint8_t flags = 0;
  std::size_t at = 0;
  while (at < value.size() && !glyphs.Full()) {
    const std::size_t taken = PercentCode(value, at, flags, glyphs);
    at += taken != 0 ? taken : PushCharacter(value, at, flags, glyphs);
  }
}

// "\U+XXXX" (or "\M+NXXXX") at value[at]: a character by its code; returns the bytes taken, 0 when not one.
std::size_t UnicodeCode(std::string_view value, std::size_t at, std::uint8_t flags, Glyphs& glyphs) {
  const bool multibyte = value[at + 1] == 'M';
  const std::size_t digits = multibyte ? 5 : 4;
  if (at + 3 + digits > value.size() || value[at + 2] != '+') return 0;
  unsigned long code = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = value[at + 3 + i];
    if (!IsHex(c)) return 0;
    code = code * 16 + static_cast<unsigned long>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  glyphs.PushCode(multibyte ? 0 : code, flags);
  return 3 + digits;
}

// The end of a formatting code's argument that runs up to ';' from value[at] (past the ';', or the value's end).
std::size_t PastSemicolon(std::string_view value, std::size_t at) {
  const std::size_t semicolon = value.find(';', at);
  return semicolon == std::string_view::npos ? value.size() : semicolon + 1;
}

// A stacked fraction "\Sa^b;" (or a/b, a#b) at value[at], drawn as a/b on the line; returns the bytes taken.
std::size_t Stacked(std::string_view value, std::size_t at, std::uint8_t flags, Glyphs& glyphs) {
  std::size_t i = at + 2;
  while (i < value.size() && value[i] != ';' && !glyphs.Full()) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      i += 1;
      i += PushCharacter(value, i, flags, glyphs);
    } else if (value[i] == '^' || value[i] == '#' || value[i] == '/') {
      glyphs.Push('/' - kStrokeFirstCode, flags);
      ++i;
    } else {
      i += PushCharacter(value, i, flags, glyphs);
    }
  }
  return (i < value.size() ? i + 1 : i) - at;
}

void DecodeMText(std::string_view value, Glyphs& glyphs) {
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> groups;  // the flags outside each open '{', for the first kMaxTextGlyphs of them
  std::size_t deeper = 0;            // the '{' open beyond those
  std::size_t at = 0;
  while (at < value.size() && !glyphs.Full()) {
    const char c = value[at];
    if (c == '{') {
      if (groups.size() < kMaxTextGlyphs) {
        groups.push_back(flags);
      } else {
        ++deeper;
      }
      ++at;
    } else if (c == '}') {
      if (deeper > 0) {
        --deeper;
      } else if (!groups.empty()) {
        flags = groups.back();
        groups.pop_back();
      }
      ++at;
    } else if (c == '^' && at + 1 < value.size() &&
               (value[at + 1] == 'I' || value[at + 1] == 'J' || value[at + 1] == ' ')) {
      // A control character in caret form: a tab, a line feed, or "^ " for the caret itself.
      const char k = value[at + 1];
      glyphs.Push(k == 'J' ? kBreak : k == 'I' ? kSpace : static_cast<std::uint8_t>('^' - kStrokeFirstCode), flags);
      at += 2;
    } else if (c == '%') {
      const std::size_t taken = PercentCode(value, at, flags, glyphs);
      at += taken != 0 ? taken : PushCharacter(value, at, flags, glyphs);
    } else if (c != '\\' || at + 1 >= value.size()) {
      at += PushCharacter(value, at, flags, glyphs);
    } else {
      const char code = value[at + 1];
      std::size_t taken = 2;
      switch (code) {
        case 'P':  // a new paragraph
        case 'X':  // the rest of a dimension's text goes below the line
        case 'N':  // a new column: the text runs on as one column
          glyphs.Push(kBreak, flags);
          break;
        case '~':
          glyphs.Push(kSpace, static_cast<std::uint8_t>(flags | kNoBreak));
          break;
        case '\\':
        case '{':
        case '}':
          glyphs.PushCode(static_cast<unsigned char>(code), flags);
          break;
        case 'L':
          flags |= kUnderline;
          break;
        case 'l':
          flags &= static_cast<std::uint8_t>(~kUnderline);
          break;
        case 'O':
          flags |= kOverline;
          break;
        case 'o':
          flags &= static_cast<std::uint8_t>(~kOverline);
          break;
        case 'K':
          flags |= kStrike;
          break;
        case 'k':
          flags &= static_cast<std::uint8_t>(~kStrike);
          break;
        case 'f':
        case 'F':
        case 'H':
        case 'C':
        case 'c':
        case 'T':
        case 'Q':
        case 'W':
        case 'A':
        case 'p':
          taken = PastSemicolon(value, at + 2) - at;
          break;
        case 'S':
          taken = Stacked(value, at, flags, glyphs);
          break;
        case 'U':
        case 'M':
          taken = UnicodeCode(value, at, flags, glyphs);
          if (taken == 0) taken = PushCharacter(value, at, flags, glyphs);
          break;
        default:  // not a code: the backslash stands as written
          taken = PushCharacter(value, at, flags, glyphs);
          break;
      }
      at += taken;
    }
  }
}

std::string Plain(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint8_t index = glyphs[i].Index;
    if (index == kStrokeDegree) {
      text += "\u00B0";
    } else if (index == kStrokePlusMinus) {
      text += "\u00B1";
    } else if (index == kStrokeDiameter) {
      text += "\u2300";
    } else {
      text += static_cast<char>(index + kStrokeFirstCode);
    }
  }
  return text;
}

double Advance(const Glyph& glyph) { return kStrokeAdvance[glyph.Index]; }

// Sum of the advances of glyphs [begin, end), in the font's units.
double Width(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end) {
  double width = 0;
  for (std::size_t i = begin; i < end; ++i) width += Advance(glyphs[i]);
  return width;
}

struct Range {
  std::size_t Begin;
  std::size_t End;
};

// The lines of decoded MTEXT glyphs, [begin, end) each: parted at the breaks, then wrapped where a line grows wider
// than wrap font units (when wrap > 0) at its last space, the spaces before it left out; a word longer than the
// width stands alone.
std::vector<Range> Lines(const std::vector<Glyph>& glyphs, double wrap) {
  std::vector<Range> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= glyphs.size(); ++i) {
    if (i < glyphs.size() && glyphs[i].Index != kBreak) continue;
    std::size_t start = begin;
    double lineWidth = 0;
    bool haveSpace = false;
    std::size_t space = 0;
    double beforeSpace = 0;
    for (std::size_t g = begin; g < i && wrap > 0; ++g) {
      const double advance = Advance(glyphs[g]);
      if (glyphs[g].Index == kSpace && (glyphs[g].Flags & kNoBreak) == 0) {
        haveSpace = true;
        space = g;
        beforeSpace = lineWidth;
        lineWidth += advance;
        continue;
      }
      lineWidth += advance;
      if (lineWidth > wrap * (1 + 1e-12) && haveSpace) {
        // The spaces the line ends with go with the break: they would shift a line that is not left aligned.
        std::size_t end = space;
        while (end > start && glyphs[end - 1].Index == kSpace && (glyphs[end - 1].Flags & kNoBreak) == 0) --end;
        lines.push_back({start, end});
        lineWidth -= beforeSpace + Advance(glyphs[space]);
        start = space + 1;
        haveSpace = false;
      }
    }
    lines.push_back({start, i});
    begin = i + 1;
  }
  return lines;
}

// Where font units land: a point (x, y) of the font's units (x along the line, y up from the baseline) goes to
// Origin + (x * XScale + y * Slant) * XAxis + y * YScale * YAxis.
struct Placement {
  Vec2 Origin;
  Vec2 XAxis;
  Vec2 YAxis;
  double XScale = 1;
  double YScale = 1;
  double Slant = 0;

  Vec2 Map(double x, double y) const { return Origin + (x * XScale + y * Slant) * XAxis + (y * YScale) * YAxis; }
};

class Pen {
 public:
  explicit Pen(const StrokeOut& out) : out_(out) {}

  void Flush() {
    bool finite = !points_.empty();
    for (const Vec2& p : points_) finite = finite && std::isfinite(p.X) && std::isfinite(p.Y);
    if (finite) out_(points_.data(), points_.size());
    points_.clear();
  }
  void Add(Vec2 p) { points_.push_back(p); }

  // Glyphs [begin, end) with their pen starting at x font units along the baseline.
  void Line(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x, const Placement& at) {
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint8_t index = glyphs[i].Index;
      for (int p = kStrokeStart[index]; p < kStrokeStart[index + 1]; ++p) {
        const int px = kStrokePoints[2 * p];
        const int py = kStrokePoints[2 * p + 1];
        if (px == kStrokePenUp) {
          Flush();
          continue;
        }
        Add(at.Map(x + px, py));
      }
      Flush();
      x += Advance(glyphs[i]);
    }
  }

  // The underline, overline and strike-through of glyphs [begin, end), each run of marked glyphs one line.
  void Rules(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x, const Placement& at) {
    for (const auto& [flag, y] : {std::pair{kUnderline, kUnderlineY}, {kOverline, kOverlineY}, {kStrike, kStrikeY}}) {
      double pen = x;
      double start = 0;
      bool open = false;
      for (std::size_t i = begin; i <= end; ++i) {
        const bool marked = i < end && (glyphs[i].Flags & flag) != 0;
        if (marked && !open) start = pen;
        if (!marked && open) {
          const Placement flat{at.Origin, at.XAxis, at.YAxis, at.XScale, at.YScale, 0};
          Add(flat.Map(start, y));
          Add(flat.Map(pen, y));
          Flush();
        }
        open = marked;
        if (i < end) pen += Advance(glyphs[i]);
      }
    }
  }

 private:
  const StrokeOut& out_;
  std::vector<Vec2> points_;
};

bool AnyRules(const std::vector<Glyph>& glyphs) {
  for (const Glyph& g : glyphs) {
    if ((g.Flags & kLineFlags) != 0) return true;
  }
  return false;
}

Vec2 Direction(double radians) { return {std::cos(radians), std::sin(radians)}; }

}  // namespace

std::string TextPlain(std::string_view value) {
  Glyphs glyphs;
  DecodeText(value, glyphs);
  return Plain(glyphs.List(), 0, glyphs.List().size());
}

std::vector<std::string> MTextLines(const MTextParams& text) {
  Glyphs glyphs;
  DecodeMText(text.Value, glyphs);
  const double height = std::fabs(text.Height);
  const double wrap = text.ReferenceWidth > 0 && height > 0 ? text.ReferenceWidth / height * kStrokeCapHeight : 0;
  std::vector<std::string> lines;
  for (const Range& line : Lines(glyphs.List(), wrap)) lines.push_back(Plain(glyphs.List(), line.Begin, line.End));
  return lines;
}

void LayOutText(const TextParams& text, const StrokeOut& out) {
  const double height = std::fabs(text.Height);
  if (height == 0 || text.Value.empty()) return;
  Glyphs decoded;
  DecodeText(text.Value, decoded);
  const std::vector<Glyph>& glyphs = decoded.List();
  if (glyphs.empty()) return;

  const double unit = height / kStrokeCapHeight;  // drawing units per font unit
  const double widthFactor = text.WidthFactor == 0 ? 1 : std::fabs(text.WidthFactor);
  const double oblique = std::fmax(-kMaxOblique, std::fmin(kMaxOblique, text.Oblique));
  const double width = Width(glyphs, 0, glyphs.size());  // font units

  Placement at;
  at.XScale = unit * widthFactor;
  at.YScale = unit;
  double angle = text.Rotation * kDegree;
  Vec2 anchor = text.First;
  double anchorX = 0;  // font units along the line and up from the baseline, before mirroring
  double anchorY = 0;
  const int h = text.HAlign >= 0 && text.HAlign <= 5 ? text.HAlign : 0;  // any other value: left
  const int v = text.VAlign >= 0 && text.VAlign <= 3 ? text.VAlign : 0;  // any other value: the baseline
  if (h != 0 || v != 0) anchor = text.HasSecond ? text.Second : text.First;
  const Vec2 span = text.Second - text.First;
  if ((h == 3 || h == 5) && text.HasSecond && Length(span) > 0) {
    // Aligned and fit run from the first point to the second, on the baseline: aligned scales the height with the
    // width, fit stretches the width alone.
    anchor = text.First;
    angle = std::atan2(span.Y, span.X);
    const double stretch = Length(span) / (width * at.XScale);
    at.XScale *= stretch;
    if (h == 3) at.YScale *= stretch;
  } else if (h == 3 || h == 5) {
    anchor = text.First;  // without two distinct points: left on the baseline at the first point
  } else {
    anchorX = h == 1 || h == 4 ? width / 2 : h == 2 ? width : 0;
    if (h == 4) {
      anchorY = (kStrokeCapHeight - kStrokeDescent) / 2.0;  // the middle of the font's whole height
    } else {
      anchorY = v == 1 ? -kStrokeDescent : v == 2 ? kStrokeCapHeight / 2.0 : v == 3 ? kStrokeCapHeight : 0;
    }
  }
  at.Slant = at.YScale * std::tan(oblique * kDegree);
  const double mirrorX = text.MirrorX ? -1 : 1;
  const double mirrorY = text.MirrorY ? -1 : 1;
  at.XAxis = mirrorX * Direction(angle);
  at.YAxis = mirrorY * Direction(angle + 90 * kDegree);
  if ((h == 3 || h == 5) && text.MirrorX) {
    // Backwards between two points still spans them: mirrored about the middle of the span.
    at.Origin = anchor + span;
  } else {
    // The box's anchor lands on the alignment point; the slant leans the glyphs, not the box.
    const Placement upright{anchor, at.XAxis, at.YAxis, at.XScale, at.YScale, 0};
    at.Origin = anchor - (upright.Map(anchorX, anchorY) - anchor);
  }

  Pen pen(out);
  pen.Line(glyphs, 0, glyphs.size(), 0, at);
  if (AnyRules(glyphs)) pen.Rules(glyphs, 0, glyphs.size(), 0, at);
}

void LayOutMText(const MTextParams& text, const StrokeOut& out) {
  const double height = std::fabs(text.Height);
  if (height == 0 || text.Value.empty()) return;
  Glyphs decoded;
  DecodeMText(text.Value, decoded);
  const std::vector<Glyph>& glyphs = decoded.List();
  const double unit = height / kStrokeCapHeight;

  const std::vector<Range> lines = Lines(glyphs, text.ReferenceWidth > 0 ? text.ReferenceWidth / unit : 0);

  const int attachment = text.Attachment >= 1 && text.Attachment <= 9 ? text.Attachment : 1;
  const int column = (attachment - 1) % 3;  // 0 left, 1 center, 2 right
  const int row = (attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  const double factor = text.LineSpacingFactor > 0 ? text.LineSpacingFactor : 1;
  const double spacing = kLineSpacing * kStrokeCapHeight * factor;  // font units from baseline to baseline
  // The block runs from the cap line of its first line down to the baseline of its last.
  const double bottom = -spacing * static_cast<double>(lines.size() - 1);
  const double top = kStrokeCapHeight;
  const double anchorY = row == 0 ? top : row == 1 ? (top + bottom) / 2 : bottom;

  const double angle = text.HasDirection && Length(text.Direction) > 0 ? std::atan2(text.Direction.Y, text.Direction.X)
                                                                       : text.Rotation * kDegree;
  Placement at;
  at.XScale = unit;
  at.YScale = unit;
  at.XAxis = Direction(angle);
  at.YAxis = Direction(angle + 90 * kDegree);
  const bool rules = AnyRules(glyphs);
  Pen pen(out);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Range line = lines[n];
    const double width = Width(glyphs, line.Begin, line.End);
    const double x = column == 0 ? 0 : column == 1 ? -width / 2 : -width;
    at.Origin = text.Insert;
    at.Origin = text.Insert - (at.Map(0, anchorY + spacing * static_cast<double>(n)) - text.Insert);
    pen.Line(glyphs, line.Begin, line.End, x, at);
    if (rules) pen.Rules(glyphs, line.Begin, line.End, x, at);
  }
}

}  // namespace dwg2sld
