// Curves drawn as chords: every point on the curve, every chord within the tolerance of a dense sampling, the ends
// exact, the boxes, known splines, curves through fit points, splines that are not ones, and polyline bulges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "entities/curves.h"

namespace dwg2sld {

// Found by argument-dependent lookup, so that GoogleTest prints points.
std::ostream& operator<<(std::ostream& os, Vec2 p) { return os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

constexpr double kPi = std::numbers::pi;

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double lengthSquared = Dot(ab, ab);
  const double t = lengthSquared > 0 ? std::clamp(Dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
  return Length(p - (a + t * ab));
}

// A curve sampled densely by its parameter, the measure every chord is held to.
std::vector<Vec2> Sample(const std::function<Vec2(double)>& curve, double t0, double t1, int count = 1 << 17) {
  std::vector<Vec2> samples;
  samples.reserve(count + 1);
  for (int i = 0; i <= count; ++i) samples.push_back(curve(i == count ? t1 : t0 + (t1 - t0) * i / count));
  return samples;
}

double Size(const std::vector<Vec2>& points) {
  Box2 box;
  for (Vec2 p : points) box.Add(p);
  return std::fmax(box.MaxX - box.MinX, box.MaxY - box.MinY);
}

// Holds `out` to the curve that `dense` samples in order: the ends are the curve's, every point lies on the curve
// (within `onCurve`) further along than the one before, and between two points the curve stays within `tolerance`
// of their chord and the chord (its midpoint, its quarter points) within `tolerance` of the curve.
void ExpectChordsWithin(const std::vector<Vec2>& dense, const std::vector<Vec2>& out, double tolerance, double onCurve,
                        const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_GE(out.size(), 2u);
  ASSERT_GE(dense.size(), 2u);
  // The dense sampling's own chords depart from the curve by a little: allowed for beside the tolerance, as the
  // most a sample stands off the chord of its two neighbours (four times a segment's sagitta).
  double sagitta = 0;
  for (std::size_t k = 1; k + 1 < dense.size(); ++k) {
    sagitta = std::fmax(sagitta, DistanceToSegment(dense[k], dense[k - 1], dense[k + 1]));
  }
  const double slack = onCurve + sagitta + 1e-12 * Size(dense);
  // Where each point of `out` lies along the dense polyline: the first segment from the previous point's on.
  std::vector<std::size_t> at(out.size());
  std::size_t from = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::size_t k = from;
    while (k + 1 < dense.size() && DistanceToSegment(out[i], dense[k], dense[k + 1]) > slack) ++k;
    ASSERT_LT(k + 1, dense.size()) << "point " << i << " " << out[i] << " is not on the curve past point " << i - 1;
    at[i] = k;
    from = k;
  }
  EXPECT_LE(Length(out.front() - dense.front()), 1e-12 * Size(dense)) << "start " << out.front();
  EXPECT_LE(Length(out.back() - dense.back()), 1e-12 * Size(dense)) << "end " << out.back();
  double worstCurve = 0;
  double worstChord = 0;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    const Vec2 a = out[i];
    const Vec2 b = out[i + 1];
    // The curve between the two points: a, the samples after a's segment up to b's, then b.
    std::vector<Vec2> piece{a};
    for (std::size_t k = at[i] + 1; k <= at[i + 1]; ++k) piece.push_back(dense[k]);
    piece.push_back(b);
    for (Vec2 p : piece) worstCurve = std::fmax(worstCurve, DistanceToSegment(p, a, b));
    for (double f : {0.25, 0.5, 0.75}) {
      const Vec2 q = a + f * (b - a);
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k + 1 < piece.size(); ++k) {
        nearest = std::fmin(nearest, DistanceToSegment(q, piece[k], piece[k + 1]));
      }
      worstChord = std::fmax(worstChord, nearest);
    }
  }
  EXPECT_LE(worstCurve, tolerance + slack) << "the curve departs from a chord";
  EXPECT_LE(worstChord, tolerance + slack) << "a chord departs from the curve";
}

// The box against the dense sampling: it holds every sample and exceeds them by at most `excess`.
void ExpectBoxOf(const std::vector<Vec2>& dense, const Box2& box, double excess, const std::string& name) {
  SCOPED_TRACE(name);
  Box2 sampled;
  for (Vec2 p : dense) sampled.Add(p);
  ASSERT_FALSE(box.Empty());
  const double inside = 1e-12 * Size(dense);
  EXPECT_LE(box.MinX, sampled.MinX + inside);
  EXPECT_LE(box.MinY, sampled.MinY + inside);
  EXPECT_GE(box.MaxX, sampled.MaxX - inside);
  EXPECT_GE(box.MaxY, sampled.MaxY - inside);
  EXPECT_GE(box.MinX, sampled.MinX - excess);
  EXPECT_GE(box.MinY, sampled.MinY - excess);
  EXPECT_LE(box.MaxX, sampled.MaxX + excess);
  EXPECT_LE(box.MaxY, sampled.MaxY + excess);
}

struct ConicCase {
  std::string Name;
  Vec2 C, U, V;
  double T0, T1, Tolerance;
};

std::vector<ConicCase> ConicCases() {
  const double r = 1000;
  return {
      {"whole circle", {5, -3}, {r, 0}, {0, r}, 0, 2 * kPi, 0.25},
      {"arc across angle 0", {0, 0}, {r, 0}, {0, r}, -0.7, 1.9, 0.25},
      {"arc past a whole turn's end", {1, 1}, {r, 0}, {0, r}, 5.5, 7.9, 0.01},
      {"clockwise arc (v reversed)", {0, 0}, {r, 0}, {0, -r}, 0.3, 2.0, 0.25},
      {"rotated ellipse", {10, 20}, {600, 800}, {-80, 60}, 0, 2 * kPi, 0.5},
      {"elliptic arc", {0, 0}, {0, 2000}, {-300, 0}, 1.0, 4.0, 0.25},
      {"affine circle, u and v skew", {0, 0}, {1000, 0}, {700, 300}, 0, 2 * kPi, 0.25},
      {"nearly flat ellipse", {0, 0}, {3000, 0}, {0, 1e-6}, 0, 2 * kPi, 0.25},
      {"u and v parallel", {0, 0}, {1000, 500}, {-200, -100}, 0, 2 * kPi, 0.25},
      {"small circle, coarse tolerance", {0, 0}, {1, 0}, {0, 1}, 0, 2 * kPi, 0.9},
      {"tolerance beyond the diameter", {0, 0}, {1, 0}, {0, 1}, 0.5, 2.5, 5},
      {"tiny span", {0, 0}, {r, 0}, {0, r}, 1.0, 1.0 + 1e-9, 0.25},
      {"far from the origin", {1e7, -1e7}, {r, 0}, {0, r}, 0, kPi, 0.25},
  };
}

TEST(TessellateConic, ChordsWithinTheToleranceAndEndsExact) {
  for (const ConicCase& c : ConicCases()) {
    std::vector<Vec2> out{{-1, -1}};  // points are appended after what is there
    TessellateConic(c.C, c.U, c.V, c.T0, c.T1, c.Tolerance, out);
    ASSERT_GE(out.size(), 3u) << c.Name;
    EXPECT_EQ(out.front().X, -1) << c.Name;
    out.erase(out.begin());
    const auto curve = [&](double t) { return c.C + std::cos(t) * c.U + std::sin(t) * c.V; };
    const Vec2 start = curve(c.T0);
    const Vec2 end = curve(c.T1);
    EXPECT_TRUE(out.front().X == start.X && out.front().Y == start.Y) << c.Name << " " << out.front();
    EXPECT_TRUE(out.back().X == end.X && out.back().Y == end.Y) << c.Name << " " << out.back();
    const std::vector<Vec2> dense = Sample(curve, c.T0, c.T1);
    ExpectChordsWithin(dense, out, c.Tolerance, 1e-6 * c.Tolerance + 1e-13 * Size(dense), c.Name);
  }
}

// The number of chords is the one a circle of the larger semi-axis needs, not more: 2 acos(1 - e/r) a step.
TEST(TessellateConic, ChordCountFollowsTheLargerSemiAxis) {
  struct Case {
    Vec2 U, V;
    double Span, Tolerance;
    std::size_t Points;
  } cases[] = {
      {{1000, 0}, {0, 1000}, 2 * kPi, 0.25, 142},     // a step of 0.04472: 140.5 chords, so 141
      {{0, 1000}, {-1, 0}, 2 * kPi, 0.25, 142},       // the smaller semi-axis does not matter
      {{600, 800}, {-80, 60}, kPi, 0.25, 72},         // semi-axes 1000 and 100: 70.2 chords, so 71
      {{1, 0}, {0, 1}, 2 * kPi, 2, 2},                // one chord: the whole circle within a diameter
      {{0, 0}, {0, 0}, 2 * kPi, 0.25, 2},             // zero radius: a point
      {{1000, 0}, {0, 1000}, 2 * kPi, 1e-12, 65536},  // the cap
  };
  for (const Case& c : cases) {
    std::vector<Vec2> out;
    TessellateConic({0, 0}, c.U, c.V, 0, c.Span, c.Tolerance, out);
    EXPECT_EQ(out.size(), c.Points) << c.U << c.V << " tolerance " << c.Tolerance;
  }
}

TEST(TessellateConic, SpanNotPositiveGivesTheTwoEnds) {
  for (double t1 : {1.0, 0.5, std::numeric_limits<double>::quiet_NaN()}) {
    std::vector<Vec2> out;
    TessellateConic({0, 0}, {1, 0}, {0, 1}, 1.0, t1, 0.01, out);
    EXPECT_EQ(out.size(), 2u) << t1;
  }
}

TEST(ConicExtents, ExactAgainstADenseSampling) {
  for (const ConicCase& c : ConicCases()) {
    const auto curve = [&](double t) { return c.C + std::cos(t) * c.U + std::sin(t) * c.V; };
    const std::vector<Vec2> dense = Sample(curve, c.T0, c.T1);
    // The dense sampling misses a true extreme by at most its own sagitta.
    const double step = (c.T1 - c.T0) / (1 << 17);
    ExpectBoxOf(dense, ConicExtents(c.C, c.U, c.V, c.T0, c.T1), Size(dense) * step * step + 1e-9, c.Name);
  }
  const Box2 circle = ConicExtents({1, 2}, {3, 0}, {0, 3}, 0, 2 * kPi);
  EXPECT_EQ(circle.MinX, -2);
  EXPECT_EQ(circle.MaxX, 4);
  EXPECT_EQ(circle.MinY, -1);
  EXPECT_EQ(circle.MaxY, 5);
  // A quarter from 0 to pi/2 reaches neither the left nor the bottom extreme.
  const Box2 quarter = ConicExtents({0, 0}, {1, 0}, {0, 1}, 0, kPi / 2);
  EXPECT_NEAR(quarter.MinX, 0, 1e-15);
  EXPECT_NEAR(quarter.MinY, 0, 1e-15);
  EXPECT_EQ(quarter.MaxX, 1);
  EXPECT_EQ(quarter.MaxY, 1);
}

TEST(BulgeToArc, ArcsOfBulges) {
  const double quarter = std::tan(kPi / 8);  // a 90 degree arc
  struct Case {
    std::string Name;
    Vec2 A, B;
    double Bulge;
    Vec2 Center;
    double Radius, Sweep;
    Vec2 Middle;  // the arc's point halfway along
  } cases[] = {
      {"half circle counter-clockwise", {0, 0}, {2, 0}, 1, {1, 0}, 1, kPi, {1, -1}},
      {"half circle clockwise", {0, 0}, {2, 0}, -1, {1, 0}, 1, -kPi, {1, 1}},
      {"quarter counter-clockwise", {1, 0}, {0, 1}, quarter, {0, 0}, 1, kPi / 2, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"quarter clockwise", {0, 1}, {1, 0}, -quarter, {0, 0}, 1, -kPi / 2, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"three quarters",
       {1, 0},
       {0, -1},
       std::tan(3 * kPi / 8),
       {0, 0},
       1,
       3 * kPi / 2,
       {-std::sqrt(0.5), std::sqrt(0.5)}},
      {"slight bulge",
       {0, 0},
       {100, 0},
       1e-6,
       {50, (1 / 1e-6 - 1e-6) / 4 * 100},
       100 * (1e6 + 1e-6) / 4,
       4e-6,
       {50, -100 * 1e-6 / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BulgeArc arc{};
    ASSERT_TRUE(BulgeToArc(c.A, c.B, c.Bulge, &arc));
    const double close = 1e-12 * c.Radius;
    EXPECT_NEAR(arc.Center.X, c.Center.X, close);
    EXPECT_NEAR(arc.Center.Y, c.Center.Y, close);
    EXPECT_NEAR(arc.Radius, c.Radius, close);
    EXPECT_NEAR(arc.EndAngle - arc.StartAngle, c.Sweep, 1e-12);
    EXPECT_EQ(arc.Clockwise, c.Bulge < 0);
    const auto at = [&](double angle) { return arc.Center + arc.Radius * Vec2{std::cos(angle), std::sin(angle)}; };
    for (const auto& [angle, point] : {std::pair{arc.StartAngle, c.A}, std::pair{arc.EndAngle, c.B},
                                       std::pair{(arc.StartAngle + arc.EndAngle) / 2, c.Middle}}) {
      EXPECT_NEAR(at(angle).X, point.X, 4 * close) << angle;
      EXPECT_NEAR(at(angle).Y, point.Y, 4 * close) << angle;
    }
  }
}

TEST(BulgeToArc, StraightSegments) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string Name;
    Vec2 A, B;
    double Bulge;
  } cases[] = {
      {"no bulge", {0, 0}, {1, 0}, 0},
      {"a bulge of a tenth of a billionth", {0, 0}, {1, 0}, 1e-10},
      {"negative and tiny", {0, 0}, {1, 0}, -1e-12},
      {"denormal", {0, 0}, {1, 0}, 1e-310},
      {"not a number", {0, 0}, {1, 0}, std::numeric_limits<double>::quiet_NaN()},
      {"infinite", {0, 0}, {1, 0}, inf},
      {"huge: no finite circle", {0, 0}, {1e300, 0}, 1e300},
      {"one point", {3, 4}, {3, 4}, 1},
      {"an end not finite", {0, 0}, {inf, 0}, 1},
  };
  for (const Case& c : cases) {
    BulgeArc arc{};
    EXPECT_FALSE(BulgeToArc(c.A, c.B, c.Bulge, &arc)) << c.Name;
  }
}

}  // namespace
}  // namespace dwg2sld
