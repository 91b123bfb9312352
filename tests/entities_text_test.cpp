// Tests of the text layout: the font's size, alignments, placement, the value codes of TEXT and MTEXT, wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entities/stroke_font.h"
#include "entities/text_layout.h"

namespace dwg2sld {
namespace {

constexpr double kTolerance = 1e-9;

// Everything one layout drew: its polylines and their box.
struct Drawn {
  std::vector<std::vector<Vec2>> Strokes;
  Box2 Box;

  StrokeOut Out() {
    return [this](const Vec2* points, std::size_t count) {
      Strokes.emplace_back(points, points + count);
      for (std::size_t i = 0; i < count; ++i) Box.Add(points[i]);
    };
  }
};

Drawn Text(const TextParams& params) {
  Drawn drawn;
  LayOutText(params, drawn.Out());
  return drawn;
}

Drawn MText(const MTextParams& params) {
  Drawn drawn;
  LayOutMText(params, drawn.Out());
  return drawn;
}

TextParams H(double height) {
  TextParams params;
  params.Value = "H";
  params.Height = height;
  return params;
}

// The font's units of 'H': its advance and where its ink starts and ends along the line.
constexpr double kHAdvance = kStrokeAdvance['H' - kStrokeFirstCode];
double HInk(bool right) {
  double edge = right ? -1e9 : 1e9;
  for (int p = kStrokeStart['H' - kStrokeFirstCode]; p < kStrokeStart['H' - kStrokeFirstCode + 1]; ++p) {
    const double x = kStrokePoints[2 * p];
    if (x != kStrokePenUp) edge = right ? std::fmax(edge, x) : std::fmin(edge, x);
  }
  return edge;
}
double HInkLeft() { return HInk(false); }

void ExpectBox(const Box2& box, double minX, double minY, double maxX, double maxY, const std::string& what) {
  ASSERT_FALSE(box.Empty()) << what;
  EXPECT_NEAR(box.MinX, minX, kTolerance) << what;
  EXPECT_NEAR(box.MinY, minY, kTolerance) << what;
  EXPECT_NEAR(box.MaxX, maxX, kTolerance) << what;
  EXPECT_NEAR(box.MaxY, maxY, kTolerance) << what;
}

TEST(StrokeFont, CapHeightIsTheHeightOfH) {
  EXPECT_EQ(kStrokeCapHeight, 21);
  // 'H' is symmetric in its cell, which the centred alignments below rely on.
  EXPECT_DOUBLE_EQ(HInk(true), kHAdvance - HInkLeft());
  for (const double height : {1.0, 2.5, 0.01, 1e6}) {
    const Drawn drawn = Text(H(height));
    EXPECT_NEAR(drawn.Box.MinY, 0, height * kTolerance) << height;
    EXPECT_NEAR(drawn.Box.MaxY, height, height * kTolerance) << height;
    EXPECT_EQ(drawn.Strokes.size(), 3u) << "two stems and the bar";
  }
}

TEST(StrokeFont, EveryPrintableCharacterHasItsGlyphWithinItsCell) {
  for (int code = kStrokeFirstCode; code <= kStrokeLastCode; ++code) {
    const int g = code - kStrokeFirstCode;
    EXPECT_GT(kStrokeAdvance[g], 0) << code;
    if (code != ' ') {
      EXPECT_LT(kStrokeStart[g], kStrokeStart[g + 1]) << "no strokes for " << code;
    }
    for (int p = kStrokeStart[g]; p < kStrokeStart[g + 1]; ++p) {
      const int x = kStrokePoints[2 * p];
      const int y = kStrokePoints[2 * p + 1];
      if (x == kStrokePenUp) continue;
      EXPECT_LE(-kStrokeAdvance[g], x) << code;
      EXPECT_LE(x, 2 * kStrokeAdvance[g]) << code;
      EXPECT_LE(-2 * kStrokeCapHeight, y) << code;
      EXPECT_LE(y, 2 * kStrokeCapHeight) << code;
    }
  }
}

// The box of "H" at height 2, placed by each alignment at the point (5, 7); the insertion point lies elsewhere.
TEST(TextLayout, AlignmentsPutTheBoxWhereTheGroupsSay) {
  const double height = 2;
  const double unit = height / kStrokeCapHeight;
  const double width = kHAdvance * unit;
  const double ink = HInkLeft() * unit;
  const double descent = kStrokeDescent * unit;
  struct Case {
    int HAlign;
    int VAlign;
    double AnchorX;  // where the point is along the line, from the cell's left edge
    double AnchorY;  // and above the baseline
  };
  const Case cases[] = {
      {1, 0, width / 2, 0},
      {2, 0, width, 0},
      {0, 1, 0, -descent},
      {1, 1, width / 2, -descent},
      {2, 1, width, -descent},
      {0, 2, 0, height / 2},
      {1, 2, width / 2, height / 2},
      {2, 2, width, height / 2},
      {0, 3, 0, height},
      {1, 3, width / 2, height},
      {2, 3, width, height},
      {4, 0, width / 2, (height - descent) / 2},
      {4, 3, width / 2, (height - descent) / 2},
  };
  for (const Case& c : cases) {
    TextParams params = H(height);
    params.HAlign = c.HAlign;
    params.VAlign = c.VAlign;
    params.First = {-100, -100};
    params.HasSecond = true;
    params.Second = {5, 7};
    const double left = 5 - c.AnchorX;
    const double base = 7 - c.AnchorY;
    ExpectBox(Text(params).Box, left + ink, base, left + width - ink, base + height,
              "72=" + std::to_string(c.HAlign) + " 73=" + std::to_string(c.VAlign));
  }
  // Left on the baseline stands at the insertion point, whatever the second point says; so do alignments that
  // are none of the above.
  const int unknown[][2] = {{0, 0}, {6, 0}, {-1, 0}, {0, 4}, {7, -2}};
  for (const auto& [h, v] : unknown) {
    TextParams params = H(height);
    params.HAlign = h;
    params.VAlign = v;
    params.First = {1, 2};
    params.HasSecond = true;
    params.Second = {50, 50};
    ExpectBox(Text(params).Box, 1 + ink, 2, 1 + width - ink, 2 + height,
              "left baseline as 72=" + std::to_string(h) + " 73=" + std::to_string(v));
  }
}

// "HH" at height 1 between two points: aligned scales the height with the width, fit keeps the height.
TEST(TextLayout, AlignedAndFitSpanTheirTwoPoints) {
  const double natural = 2 * kHAdvance / kStrokeCapHeight;
  struct Case {
    int HAlign;
    Vec2 Second;
    double MinX, MinY, MaxX, MaxY;
  };
  const double k = 10 / natural;  // the stretch along the line
  const double inkX = HInkLeft() / kStrokeCapHeight * k;
  const Case cases[] = {
      {3, {10, 0}, inkX, 0, 10 - inkX, k},
      {5, {10, 0}, inkX, 0, 10 - inkX, 1},
      {3, {0, 10}, -k, inkX, 0, 10 - inkX},
      {5, {0, -10}, 0, -10 + inkX, 1, -inkX},
  };
  for (const Case& c : cases) {
    TextParams params;
    params.Value = "HH";
    params.HAlign = c.HAlign;
    params.Rotation = 33;  // the points give the direction
    params.HasSecond = true;
    params.Second = c.Second;
    ExpectBox(
        Text(params).Box, c.MinX, c.MinY, c.MaxX, c.MaxY,
        "72=" + std::to_string(c.HAlign) + " to " + std::to_string(c.Second.X) + "," + std::to_string(c.Second.Y));
  }
  // Backwards between the points still spans them.
  TextParams params;
  params.Value = "HH";
  params.HAlign = 5;
  params.MirrorX = true;
  params.HasSecond = true;
  params.Second = {10, 0};
  ExpectBox(Text(params).Box, inkX, 0, 10 - inkX, 1, "fit backwards");
  // Without two distinct points the text stands left on the baseline at the first.
  for (const bool hasSecond : {false, true}) {
    TextParams alone = H(1);
    alone.HAlign = 3;
    alone.First = {4, 4};
    alone.HasSecond = hasSecond;
    alone.Second = alone.First;
    const double ink = HInkLeft() / kStrokeCapHeight;
    ExpectBox(Text(alone).Box, 4 + ink, 4, 4 + kHAdvance / kStrokeCapHeight - ink, 5, "aligned on one point");
  }
}

TEST(TextLayout, RotationWidthFactorObliqueAndMirrors) {
  const double unit = 1.0 / kStrokeCapHeight;
  const double left = HInkLeft() * unit;
  const double right = (kHAdvance - HInkLeft()) * unit;
  struct Case {
    const char* What;
    double Rotation, WidthFactor, Oblique;
    bool MirrorX, MirrorY;
    double MinX, MinY, MaxX, MaxY;
  };
  const Case cases[] = {
      {"rotated 90", 90, 1, 0, false, false, -1, left, 0, right},
      {"rotated -180", -180, 1, 0, false, false, -right, -1, -left, 0},
      {"width factor 2", 0, 2, 0, false, false, 2 * left, 0, 2 * right, 1},
      {"negative width factor", 0, -2, 0, false, false, 2 * left, 0, 2 * right, 1},
      {"zero width factor", 0, 0, 0, false, false, left, 0, right, 1},
      {"oblique 45", 0, 1, 45, false, false, left, 0, right + 1, 1},
      {"oblique -45", 0, 1, -45, false, false, left - 1, 0, right, 1},
      {"backwards", 0, 1, 0, true, false, -right, 0, -left, 1},
      {"upside down", 0, 1, 0, false, true, left, -1, right, 0},
      {"both, rotated 90", 90, 1, 0, true, true, 0, -right, 1, -left},
  };
  for (const Case& c : cases) {
    TextParams params = H(1);
    params.Rotation = c.Rotation;
    params.WidthFactor = c.WidthFactor;
    params.Oblique = c.Oblique;
    params.MirrorX = c.MirrorX;
    params.MirrorY = c.MirrorY;
    ExpectBox(Text(params).Box, c.MinX, c.MinY, c.MaxX, c.MaxY, c.What);
  }
  // An oblique angle past the steepest is drawn at the steepest, never at an infinite slant.
  TextParams steep = H(1);
  steep.Oblique = 90;
  const Drawn drawn = Text(steep);
  EXPECT_NEAR(drawn.Box.MaxX, right + std::tan(85 * 3.14159265358979323846 / 180), kTolerance);
}

TEST(TextLayout, DegenerateHeightsAndValues) {
  EXPECT_TRUE(Text(H(0)).Strokes.empty()) << "a zero height draws nothing";
  ExpectBox(Text(H(-2)).Box, Text(H(2)).Box.MinX, 0, Text(H(2)).Box.MaxX, 2, "a negative height is its size");
  TextParams empty = H(1);
  empty.Value.clear();
  EXPECT_TRUE(Text(empty).Strokes.empty());
  TextParams spaces = H(1);
  spaces.Value = "   ";
  EXPECT_TRUE(Text(spaces).Strokes.empty());
  // A height whose glyphs overflow draws nothing rather than points that are not finite.
  const Drawn huge = Text(H(1e308));
  for (const auto& stroke : huge.Strokes) {
    for (const Vec2& p : stroke) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
  }
  MTextParams mtext;
  mtext.Value = "H";
  mtext.Height = 0;
  EXPECT_TRUE(MText(mtext).Strokes.empty());
}

TEST(TextLayout, TextCodes) {
  const struct {
    const char* Raw;
    const char* Plain;
  } cases[] = {
      {"abc", "abc"},
      {"30%%d", "30\u00B0"},
      {"%%c50 %%p0.1", "\u230050 \u00B10.1"},
      {"%%D%%C%%P", "\u00B0\u2300\u00B1"},
      {"%%uAB%%u %%oC", "AB C"},
      {"100%%%", "100%"},
      {"%%065%%66x", "ABx"},
      {"%%0651", "A1"},
      {"%%200", "?"},
      {"%%x %% 50%", "%%x %% 50%"},
      {"%%", "%%"},
      {"caf\xC3\xA9!", "caf?!"},
      {"\xE2\x88\x85 \xF0\x9F\x98\x80", "? ?"},
      {"\xFF\x80z", "??z"},
      {"\xC3", "?"},
      {"a\tb\x7F", "a?b?"},
      {"\\P{x}", "\\P{x}"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextPlain(c.Raw), c.Plain) << c.Raw;
}

TEST(TextLayout, UnderlineAndOverlineAreDrawnUnderTheirGlyphs) {
  TextParams plain = H(1);
  plain.Value = "HHH";
  TextParams ruled = plain;
  ruled.Value = "%%uHH%%u%%oH";
  const Drawn without = Text(plain);
  const Drawn with = Text(ruled);
  ASSERT_EQ(with.Strokes.size(), without.Strokes.size() + 2);
  const double advance = kHAdvance / kStrokeCapHeight;
  const std::vector<Vec2>& under = with.Strokes[with.Strokes.size() - 2];
  const std::vector<Vec2>& over = with.Strokes.back();
  ASSERT_EQ(under.size(), 2u);
  ASSERT_EQ(over.size(), 2u);
  EXPECT_NEAR(under[0].X, 0, kTolerance);
  EXPECT_NEAR(under[1].X, 2 * advance, kTolerance);
  EXPECT_LT(under[0].Y, 0);
  EXPECT_NEAR(over[0].X, 2 * advance, kTolerance);
  EXPECT_NEAR(over[1].X, 3 * advance, kTolerance);
  EXPECT_GT(over[0].Y, 1);
}

TEST(TextLayout, ALongValueStopsAtTheGlyphCap) {
  TextParams params = H(1);
  params.Value.assign(kMaxTextGlyphs + 1000, 'H');
  std::size_t strokes = 0;
  LayOutText(params, [&](const Vec2*, std::size_t) { ++strokes; });
  EXPECT_EQ(strokes, 3 * kMaxTextGlyphs);
  MTextParams mtext;
  mtext.Value.assign(kMaxTextGlyphs + 1000, 'H');
  strokes = 0;
  LayOutMText(mtext, [&](const Vec2*, std::size_t) { ++strokes; });
  EXPECT_EQ(strokes, 3 * kMaxTextGlyphs);
  // A long value of codes that draw nothing lays out in one pass.
  mtext.Value.clear();
  for (int i = 0; i < 200000; ++i) mtext.Value += "{\\H2;";
  mtext.Value += "H";
  strokes = 0;
  LayOutMText(mtext, [&](const Vec2*, std::size_t) { ++strokes; });
  EXPECT_EQ(strokes, 3u);
}

std::vector<std::string> Lines(const std::string& value, double referenceWidth = 0) {
  MTextParams params;
  params.Value = value;
  params.ReferenceWidth = referenceWidth;
  return MTextLines(params);
}

TEST(MTextLayout, FormattingCodesAreTakenOut) {
  using L = std::vector<std::string>;
  const struct {
    const char* Raw;
    L Plain;
  } cases[] = {
      {"plain", {"plain"}},
      {"one\\Ptwo\\P", {"one", "two", ""}},
      {"a\\~b", {"a b"}},
      {"{\\fArial|b1|i0;bold} {\\Fromans.shx;x}", {"bold x"}},
      {"\\H2.5;big\\H0.5x;small", {"bigsmall"}},
      {"\\C1;red\\c16711680;true", {"redtrue"}},
      {"\\T1.2;\\Q15;\\W0.8;\\A1;\\pxi-3,l3,t4;text", {"text"}},
      {"\\S1/2; \\S+0.1^-0.2; \\Sx#y;", {"1/2 +0.1/-0.2 x/y"}},
      {"\\S1\\/2/3;", {"1/2/3"}},
      {"\\Lunder\\l\\Oover\\o\\Kstrike\\k", {"underoverstrike"}},
      {"dim\\Xbelow", {"dim", "below"}},
      {"\\\\ \\{ \\}", {"\\ { }"}},
      {"{{nested}}}", {"nested"}},
      {"\\U+0041\\U+00e9\\U+4E2D", {"A??"}},
      {"\\M+1A2B3x", {"?x"}},
      {"\\U+12", {"\\U+12"}},
      {"%%d %%c %%p %%%", {"\u00B0 \u2300 \u00B1 %"}},
      {"caf\xC3\xA9", {"caf?"}},
      {"tab^Iline^Jcaret^ x^2", {"tab line", "caret^x^2"}},
      {"\\q unknown\\", {"\\q unknown\\"}},
      {"\\H3", {""}},
      {"\\S1/2", {"1/2"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.Raw), c.Plain) << c.Raw;
}

TEST(MTextLayout, WrapsAtSpacesWithinTheReferenceWidth) {
  // Widths in text heights: each 'H' is kHAdvance / 21 wide, a space kStrokeAdvance[0] / 21.
  const double h = kHAdvance / kStrokeCapHeight;
  const double space = kStrokeAdvance[0] / static_cast<double>(kStrokeCapHeight);
  using L = std::vector<std::string>;
  const struct {
    const char* Raw;
    double Width;
    L Wrapped;
  } cases[] = {
      {"HH HH HH", 0, {"HH HH HH"}},
      {"HH HH HH", 4 * h + space, {"HH HH", "HH"}},
      {"HH HH HH", 4 * h + space - 1e-6, {"HH", "HH", "HH"}},
      {"HH HH HH", 6 * h + 2 * space, {"HH HH HH"}},
      {"H HHHHHH H", 2 * h, {"H", "HHHHHH", "H"}},
      {"HHHHHH", h, {"HHHHHH"}},
      {"HH\\~HH HH", 4 * h + space, {"HH HH", "HH"}},
      {"HH HH\\PHH HH", 4 * h + space, {"HH HH", "HH HH"}},
      {"HH  HH", 2 * h + space, {"HH", "HH"}},  // the spaces before the break go with it
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.Raw, c.Width), c.Wrapped) << c.Raw << " at " << c.Width;
  // The width scales with the height.
  MTextParams tall;
  tall.Value = "HH HH HH";
  tall.Height = 10;
  tall.ReferenceWidth = 10 * (4 * h + space);
  EXPECT_EQ(MTextLines(tall), (L{"HH HH", "HH"}));
}

// One line "H" at height 1 with its insertion point at (10, 20), for each attachment point.
TEST(MTextLayout, AttachmentPointsPlaceTheBlock) {
  const double advance = kHAdvance / kStrokeCapHeight;
  const double ink = HInkLeft() / kStrokeCapHeight;
  for (int attachment = 0; attachment <= 10; ++attachment) {
    const int a = attachment >= 1 && attachment <= 9 ? attachment : 1;
    MTextParams params;
    params.Value = "H";
    params.Insert = {10, 20};
    params.Attachment = attachment;
    const double left = 10 - ((a - 1) % 3) * advance / 2;
    const double top = 20 + ((a - 1) / 3) * 0.5;
    ExpectBox(MText(params).Box, left + ink, top - 1, left + advance - ink, top,
              "attachment " + std::to_string(attachment));
  }
}

TEST(MTextLayout, LinesSpacingDirectionAndJustification) {
  const double advance = kHAdvance / kStrokeCapHeight;
  const double ink = HInkLeft() / kStrokeCapHeight;
  struct Case {
    const char* What;
    const char* Value;
    int Attachment;
    double Factor;
    double MinX, MinY, MaxX, MaxY;
  };
  const double gap = 5.0 / 3.0;
  const Case cases[] = {
      {"two lines", "H\\PH", 1, 1, ink, -gap - 1, advance - ink, 0},
      {"twice the spacing", "H\\PH", 1, 2, ink, -2 * gap - 1, advance - ink, 0},
      {"a factor of zero is one", "H\\PH", 1, 0, ink, -gap - 1, advance - ink, 0},
      {"bottom left", "H\\PH", 7, 1, ink, 0, advance - ink, gap + 1},
      {"middle center", "H\\PH", 5, 1, -advance / 2 + ink, -(gap + 1) / 2, advance / 2 - ink, (gap + 1) / 2},
      {"right, lines of two widths", "HH\\PH", 3, 1, -2 * advance + ink, -gap - 1, -ink, 0},
  };
  for (const Case& c : cases) {
    MTextParams params;
    params.Value = c.Value;
    params.Attachment = c.Attachment;
    params.LineSpacingFactor = c.Factor;
    ExpectBox(MText(params).Box, c.MinX, c.MinY, c.MaxX, c.MaxY, c.What);
  }
  // Each line is justified on its own: the short line of a right-attached block ends where the long one does.
  MTextParams right;
  right.Value = "HH\\PH";
  right.Attachment = 3;
  Box2 lower;
  LayOutMText(right, [&](const Vec2* points, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (points[i].Y < -1.2) lower.Add(points[i]);
    }
  });
  EXPECT_NEAR(lower.MaxX, -ink, kTolerance);
  EXPECT_NEAR(lower.MinX, -advance + ink, kTolerance);

  // The direction gives the x axis, before the rotation; without a usable one the rotation does. The block hangs
  // from its top left corner.
  const struct {
    bool HasDirection;
    Vec2 Direction;
    double Rotation;
    double MinX, MinY, MaxX, MaxY;
  } turns[] = {
      {true, {0, 3}, 45, 0, ink, 1, advance - ink},
      {false, {0, 3}, 90, 0, ink, 1, advance - ink},
      {true, {0, 0}, 180, -advance + ink, 0, -ink, 1},
  };
  for (const auto& t : turns) {
    MTextParams params;
    params.Value = "H";
    params.HasDirection = t.HasDirection;
    params.Direction = t.Direction;
    params.Rotation = t.Rotation;
    ExpectBox(MText(params).Box, t.MinX, t.MinY, t.MaxX, t.MaxY, "rotation " + std::to_string(t.Rotation));
  }
}

}  // namespace
}  // namespace dwg2sld
