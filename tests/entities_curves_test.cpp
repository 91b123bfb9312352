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
#include <random>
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

// How far the dense sampling's own chords may depart from the curve: the most a sample stands off the chord of its
// two neighbours (four times a segment's sagitta).
double Sagitta(const std::vector<Vec2>& dense) {
  double sagitta = 0;
  for (std::size_t k = 1; k + 1 < dense.size(); ++k) {
    sagitta = std::fmax(sagitta, DistanceToSegment(dense[k], dense[k - 1], dense[k + 1]));
  }
  return sagitta;
}

// Holds `out` to the curve that `dense` samples in order: the ends are the curve's, every point lies on the curve
// (within `onCurve`) further along than the one before, and between two points the curve stays within `tolerance`
// of their chord and the chord (its midpoint, its quarter points) within `tolerance` of the curve.
void ExpectChordsWithin(const std::vector<Vec2>& dense, const std::vector<Vec2>& out, double tolerance, double onCurve,
                        const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_GE(out.size(), 2u);
  ASSERT_GE(dense.size(), 2u);
  const double slack = onCurve + Sagitta(dense) + 1e-12 * Size(dense);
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

// The box against the dense sampling: it holds every sample and exceeds them by at most `excess` (beside what the
// curve itself may stand out of its samples' box).
void ExpectBoxOf(const std::vector<Vec2>& dense, const Box2& box, double excess, const std::string& name) {
  SCOPED_TRACE(name);
  excess += Sagitta(dense);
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
    ExpectBoxOf(dense, ConicExtents(c.C, c.U, c.V, c.T0, c.T1), 1e-12 * Size(dense), c.Name);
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

// The plain definition of a spline's point: the Cox-de Boor basis of every control point, weighted. At the end of
// the range the last non-empty span counts as closed.
Vec2 SplinePoint(const SplineData& s, double t) {
  const int p = s.Degree;
  const int count = static_cast<int>(s.Control.size());
  const std::vector<double>& k = s.Knots;
  int span = -1;
  for (int i = p; i < count; ++i) {
    if (k[i] < k[i + 1] && k[i] <= t) span = i;
  }
  std::vector<double> n(k.size() - 1);
  for (std::size_t i = 0; i + 1 < k.size(); ++i) n[i] = static_cast<int>(i) == span ? 1 : 0;
  for (int d = 1; d <= p; ++d) {
    for (std::size_t i = 0; i + d + 1 < k.size(); ++i) {
      const double a = k[i + d] > k[i] ? (t - k[i]) / (k[i + d] - k[i]) * n[i] : 0;
      const double b = k[i + d + 1] > k[i + 1] ? (k[i + d + 1] - t) / (k[i + d + 1] - k[i + 1]) * n[i + 1] : 0;
      n[i] = a + b;
    }
  }
  Vec2 sum;
  double weight = 0;
  for (int i = 0; i < count; ++i) {
    const double w = n[i] * (s.Weights.empty() ? 1 : s.Weights[i]);
    sum = sum + w * s.Control[i];
    weight += w;
  }
  return (1 / weight) * sum;
}

struct SplineCase {
  std::string Name;
  SplineData Spline;
  double Tolerance;
  // The curve in a form of its own where one is known (any parameter, from t0 to t1), else the plain definition.
  std::function<Vec2(double)> Curve = nullptr;
  double T0 = 0, T1 = 1;
};

std::vector<SplineCase> SplineCases() {
  const double h = std::sqrt(0.5);
  const Vec2 p0{0, 0}, p1{3, 9}, p2{7, -2}, p3{12, 5};
  return {
      {"clamped quadratic: a parabola",
       {2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 2}, {2, 0}}, {}},
       1e-4,
       [](double t) {
         return Vec2{2 * t, 4 * t * (1 - t)};
       }},
      {"rational quadratic: a quarter circle",
       {2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, h, 1}},
       1e-5,
       [](double t) {
         return Vec2{std::cos(t), std::sin(t)};
       },
       0,
       kPi / 2},
      {"rational quadratic in four spans: a whole circle",
       {2,
        {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},
        {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}},
        {1, h, 1, h, 1, h, 1, h, 1}},
       1e-4,
       [](double t) {
         return Vec2{std::cos(t), std::sin(t)};
       },
       0,
       2 * kPi},
      {"uniform cubic, one span",
       {3, {0, 1, 2, 3, 4, 5, 6, 7}, {p0, p1, p2, p3}, {}},
       1e-3,
       [=](double t) {
         const double u = 1 - t;
         return (1.0 / 6) * (u * u * u * p0 + (3 * t * t * t - 6 * t * t + 4) * p1 +
                             (-3 * t * t * t + 3 * t * t + 3 * t + 1) * p2 + t * t * t * p3);
       }},
      {"uniform cubic, not clamped, five spans",
       {3,
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {{0, 0}, {10, 30}, {20, -30}, {30, 30}, {40, -30}, {50, 30}, {60, -30}, {70, 0}},
        {}},
       0.01},
      {"degree 1 with a repeated control point", {1, {0, 0, 1, 2, 3, 3}, {{0, 0}, {5, 5}, {5, 5}, {10, 0}}, {}}, 0.01},
      {"clamped cubic with a corner (a triple inner knot) and repeated knots",
       {3, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, {{0, 0}, {1, 3}, {2, 3}, {3, 0}, {4, 2}, {5, 2}, {6, 0}}, {}},
       1e-3},
      {"cubic with a loop", {3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {10, 10}, {0, 10}, {10, 0}}, {}}, 1e-3},
      {"rational quintic, unequal weights",
       {5,
        {0, 0, 0, 0, 0, 0, 0.3, 1, 1, 1, 1, 1, 1},
        {{0, 0}, {2, 5}, {4, -3}, {6, 6}, {8, -1}, {10, 4}, {12, 0}},
        {1, 4, 0.2, 2, 0.5, 3, 1}},
       1e-3},
      {"large coordinates, a half dot of tolerance",
       {3,
        {0, 0, 0, 0, 5, 10, 10, 10, 10},
        {{1e6, 1e6}, {1.001e6, 1e6}, {1.001e6, 1.002e6}, {1.003e6, 1.002e6}, {1.004e6, 1e6}},
        {}},
       0.5},
      {"every control point the same", {3, {0, 0, 0, 0, 1, 1, 1, 1}, {{4, 4}, {4, 4}, {4, 4}, {4, 4}}, {}}, 1e-3},
  };
}

// A spline sampled densely by the plain definition over its range, its knots among the parameters, so that a
// corner where knots repeat is a sample.
std::vector<Vec2> SampleSpline(const SplineData& s, int count = 1 << 17) {
  const double t0 = s.Knots[s.Degree];
  const double t1 = s.Knots[s.Control.size()];
  std::vector<double> at;
  for (int i = 0; i <= count; ++i) at.push_back(i == count ? t1 : t0 + (t1 - t0) * i / count);
  for (double k : s.Knots) {
    if (k > t0 && k < t1) at.push_back(k);
  }
  std::sort(at.begin(), at.end());
  std::vector<Vec2> samples;
  for (double t : at) samples.push_back(SplinePoint(s, t));
  return samples;
}

// The spline of the case whose name starts so.
SplineData SplineNamed(const std::string& start) {
  for (const SplineCase& c : SplineCases()) {
    if (c.Name.starts_with(start)) return c.Spline;
  }
  ADD_FAILURE() << "no spline case " << start;
  return {};
}

// The curve of a case sampled densely: its own form, or the plain definition.
std::vector<Vec2> DenseSpline(const SplineCase& c) {
  return c.Curve ? Sample(c.Curve, c.T0, c.T1) : SampleSpline(c.Spline);
}

TEST(TessellateSpline, ChordsWithinTheToleranceAndEndsExact) {
  for (const SplineCase& c : SplineCases()) {
    ASSERT_TRUE(IsValidSpline(c.Spline)) << c.Name;
    std::vector<Vec2> out{{-1, -1}};
    ASSERT_TRUE(TessellateSpline(c.Spline, c.Tolerance, out)) << c.Name;
    EXPECT_EQ(out.front().X, -1) << c.Name;
    out.erase(out.begin());
    const std::vector<Vec2> dense = DenseSpline(c);
    ExpectChordsWithin(dense, out, c.Tolerance, 1e-12 * Size(dense), c.Name);
  }
}

TEST(TessellateSpline, KnownPoints) {
  // The quarter circle's points lie on the unit circle.
  std::vector<Vec2> out;
  ASSERT_TRUE(TessellateSpline(SplineNamed("rational quadratic: a quarter"), 1e-5, out));
  for (Vec2 p : out) EXPECT_NEAR(Length(p), 1, 1e-15) << p;
  // A uniform cubic starts at (P0 + 4 P1 + P2) / 6 and ends at (P1 + 4 P2 + P3) / 6.
  out.clear();
  ASSERT_TRUE(TessellateSpline(SplineNamed("uniform cubic, one span"), 1e-3, out));
  EXPECT_NEAR(out.front().X, (0 + 4 * 3 + 7) / 6.0, 1e-14);
  EXPECT_NEAR(out.front().Y, (0 + 4 * 9 - 2) / 6.0, 1e-14);
  EXPECT_NEAR(out.back().X, (3 + 4 * 7 + 12) / 6.0, 1e-14);
  EXPECT_NEAR(out.back().Y, (9 + 4 * -2 + 5) / 6.0, 1e-14);
  // A clamped spline starts and ends at its end control points, exactly.
  out.clear();
  ASSERT_TRUE(TessellateSpline(SplineNamed("clamped cubic with a corner"), 1e-3, out));
  EXPECT_TRUE(out.front().X == 0 && out.front().Y == 0) << out.front();
  EXPECT_TRUE(out.back().X == 6 && out.back().Y == 0) << out.back();
  // A degree 1 spline is its control polygon: the corners and nothing more.
  out.clear();
  ASSERT_TRUE(TessellateSpline(SplineNamed("degree 1"), 1e-3, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[1].X == 5 && out[1].Y == 5) << out[1];
}

TEST(TessellateSpline, PointsAreCappedWhateverTheTolerance) {
  for (const SplineCase& c : SplineCases()) {
    std::vector<Vec2> out;
    ASSERT_TRUE(TessellateSpline(c.Spline, 1e-300, out)) << c.Name;
    EXPECT_LE(out.size(), static_cast<std::size_t>(kMaxCurvePoints)) << c.Name;
    const std::vector<Vec2> dense = DenseSpline(c);
    EXPECT_LE(Length(out.back() - dense.back()), 1e-12 * std::fmax(Size(dense), 1)) << c.Name;
  }
}

// Splines of every shape chance gives: degrees 1 to 6, knots repeated up to the degree or not clamped, weights or
// none, control points close together or far apart, tolerances from coarse to fine.
TEST(TessellateSpline, RandomSplinesWithinTheTolerance) {
  std::mt19937 random(20270103);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 150; ++round) {
    SplineData s;
    s.Degree = integer(1, 6);
    const int count = s.Degree + integer(1, 8);
    const double scale = std::pow(10.0, integer(-2, 4));
    for (int i = 0; i < count; ++i) s.Control.push_back({scale * uniform(-1, 1), scale * uniform(-1, 1)});
    if (integer(0, 1) == 1) {
      for (int i = 0; i < count; ++i) s.Weights.push_back(uniform(0.1, 5));
    }
    double knot = 0;
    while (static_cast<int>(s.Knots.size()) < count + s.Degree + 1) {
      const int repeat = integer(0, 3) == 0 ? integer(1, s.Degree) : 1;
      knot += uniform(0.1, 2);
      for (int r = 0; r < repeat && static_cast<int>(s.Knots.size()) < count + s.Degree + 1; ++r)
        s.Knots.push_back(knot);
    }
    if (integer(0, 1) == 1) {  // clamped
      std::fill(s.Knots.begin(), s.Knots.begin() + s.Degree + 1, s.Knots[s.Degree]);
      std::fill(s.Knots.end() - s.Degree - 1, s.Knots.end(), s.Knots[count]);
    }
    std::string name = "round " + std::to_string(round) + " degree " + std::to_string(s.Degree) + " knots";
    for (double k : s.Knots) {
      name += ' ';
      name += std::to_string(k);
    }
    name += s.Weights.empty() ? " plain" : " weighted";
    if (!IsValidSpline(s)) continue;  // every knot span of its range empty
    std::vector<Vec2> out;
    const std::vector<Vec2> dense = SampleSpline(s, 1 << 13);
    const double tolerance = Size(dense) * std::pow(10.0, -integer(2, 4));
    if (!(tolerance > 0)) continue;
    ASSERT_TRUE(TessellateSpline(s, tolerance, out)) << name;
    ExpectChordsWithin(dense, out, tolerance, 1e-12 * Size(dense), name);
    ExpectBoxOf(dense, SplineExtents(s), 1e-6 * Size(dense), name);
  }
}

// Arcs of every conic chance gives, in any direction, from a sliver to a whole turn.
TEST(TessellateConic, RandomConicsWithinTheTolerance) {
  std::mt19937 random(20270104);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  for (int round = 0; round < 150; ++round) {
    const double scale = std::pow(10.0, uniform(-2, 4));
    const Vec2 c{scale * uniform(-10, 10), scale * uniform(-10, 10)};
    const Vec2 u{scale * uniform(-1, 1), scale * uniform(-1, 1)};
    const Vec2 v{scale * uniform(-1, 1), scale * uniform(-1, 1)};
    const double t0 = uniform(-10, 10);
    const double t1 = t0 + uniform(1e-3, 2 * kPi);
    const double tolerance = scale * std::pow(10.0, uniform(-4, -1));
    const auto curve = [&](double t) { return c + std::cos(t) * u + std::sin(t) * v; };
    const std::vector<Vec2> dense = Sample(curve, t0, t1, 1 << 14);
    std::vector<Vec2> out;
    TessellateConic(c, u, v, t0, t1, tolerance, out);
    const std::string name = "round " + std::to_string(round);
    ExpectChordsWithin(dense, out, tolerance, 1e-6 * tolerance + 1e-13 * Size(dense), name);
    ExpectBoxOf(dense, ConicExtents(c, u, v, t0, t1), 1e-12 * Size(dense), name);
  }
}

// Values no drawing holds still end: a bounded number of points, finite wherever the curve is.
TEST(CurvesOfHostileValues, StayBoundedAndFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double big = 1e300;
  const auto finite = [](const std::vector<Vec2>& points) {
    return std::all_of(points.begin(), points.end(), [](Vec2 p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
  };
  struct ConicCase {
    std::string Name;
    Vec2 U, V;
    double Tolerance;
    bool Finite;
    std::size_t Most;
  } conics[] = {
      {"huge axes", {big, big}, {-big, big}, 0.5, true, kMaxCurvePoints},
      {"tiny axes", {1e-300, 0}, {0, 1e-300}, 1e-310, true, kMaxCurvePoints},
      {"tolerance 0", {1, 0}, {0, 1}, 0, true, kMaxCurvePoints},
      {"tolerance negative", {1, 0}, {0, 1}, -1, true, kMaxCurvePoints},
      {"tolerance not a number", {1, 0}, {0, 1}, nan, true, 2},
      {"an axis not a number", {nan, 0}, {0, 1}, 0.1, false, 2},
  };
  for (const ConicCase& c : conics) {
    std::vector<Vec2> out;
    TessellateConic({0, 0}, c.U, c.V, 0, 2 * kPi, c.Tolerance, out);
    EXPECT_GE(out.size(), 2u) << c.Name;
    EXPECT_LE(out.size(), c.Most) << c.Name;
    EXPECT_TRUE(!c.Finite || finite(out)) << c.Name;
  }
  const auto uniform = [](int count) {
    std::vector<double> knots(count + 4);
    for (std::size_t i = 0; i < knots.size(); ++i) knots[i] = static_cast<double>(i);
    return knots;
  };
  std::vector<Vec2> zigzag(200000);
  for (std::size_t i = 0; i < zigzag.size(); ++i) zigzag[i] = {static_cast<double>(i), i % 2 == 0 ? 0.0 : 1.0};
  struct SplineCase {
    std::string Name;
    SplineData Spline;
    double Tolerance;
    std::size_t Most;
  } splines[] = {
      {"huge control points",
       {3, uniform(5), {{big, -big}, {-big, big}, {big, big}, {-big, -big}, {big, 0}}, {}},
       1e-3,
       kMaxCurvePoints},
      {"weights far apart",
       {2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {1e-150, 1e150, 1e-150}},
       1e-3,
       kMaxCurvePoints},
      {"knots far apart",
       {2, {0, 0, 0, 1e-300, 1e300, 1e300, 1e300}, {{0, 0}, {1, 1}, {2, 0}, {3, 3}}, {}},
       1e-3,
       kMaxCurvePoints},
      {"more spans than the cap", {3, uniform(200000), zigzag, {}}, 1e-3, zigzag.size()},
      {"tolerance not a number", {3, uniform(5), {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, {}}, nan, 3},
  };
  for (const SplineCase& c : splines) {
    std::vector<Vec2> out;
    ASSERT_TRUE(TessellateSpline(c.Spline, c.Tolerance, out)) << c.Name;
    EXPECT_GE(out.size(), 2u) << c.Name;
    EXPECT_LE(out.size(), c.Most) << c.Name;
    EXPECT_TRUE(finite(out)) << c.Name;
    const Box2 box = SplineExtents(c.Spline);
    EXPECT_TRUE(std::isfinite(box.MinX) && std::isfinite(box.MaxX) && std::isfinite(box.MinY) &&
                std::isfinite(box.MaxY))
        << c.Name;
  }
}

TEST(SplineExtents, TightAgainstADenseSampling) {
  for (const SplineCase& c : SplineCases()) {
    const std::vector<Vec2> dense = DenseSpline(c);
    ExpectBoxOf(dense, SplineExtents(c.Spline), 1e-6 * Size(dense), c.Name);
  }
  const Box2 circle = SplineExtents(SplineNamed("rational quadratic in four spans"));
  EXPECT_NEAR(circle.MinX, -1, 1e-6);
  EXPECT_NEAR(circle.MaxX, 1, 1e-6);
  EXPECT_NEAR(circle.MinY, -1, 1e-6);
  EXPECT_NEAR(circle.MaxY, 1, 1e-6);
}

TEST(IsValidSpline, SplinesThatAreNotOnes) {
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  static constexpr double inf = std::numeric_limits<double>::infinity();
  const SplineData good{3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {}};
  ASSERT_TRUE(IsValidSpline(good));
  struct Case {
    std::string Name;
    std::function<void(SplineData&)> Spoil;
  } cases[] = {
      {"degree 0", [](SplineData& s) { s.Degree = 0; }},
      {"degree negative", [](SplineData& s) { s.Degree = -3; }},
      {"degree beyond the highest",
       [](SplineData& s) {
         s.Degree = kMaxSplineDegree + 1;
         s.Control.resize(kMaxSplineDegree + 2, Vec2{1, 1});
         s.Knots.assign(s.Control.size() + s.Degree + 1, 0);
         for (std::size_t i = 0; i < s.Knots.size(); ++i) s.Knots[i] = static_cast<double>(i);
       }},
      {"a knot too few", [](SplineData& s) { s.Knots.pop_back(); }},
      {"a knot too many", [](SplineData& s) { s.Knots.push_back(1); }},
      {"no control points", [](SplineData& s) { s.Control.clear(); }},
      {"no more control points than the degree",
       [](SplineData& s) {
         s.Control.resize(3);
         s.Knots = {0, 0, 0, 1, 1, 1, 1};
       }},
      {"knots decreasing", [](SplineData& s) { s.Knots[5] = 0.5; }},
      {"a knot not a number", [](SplineData& s) { s.Knots[7] = nan; }},
      {"a knot infinite", [](SplineData& s) { s.Knots[7] = inf; }},
      {"an empty range: every knot the same", [](SplineData& s) { s.Knots.assign(8, 2); }},
      {"an empty range: knots[degree] = knots[count]", [](SplineData& s) { s.Knots = {0, 1, 2, 3, 3, 5, 6, 7}; }},
      {"a weight too few",
       [](SplineData& s) {
         s.Weights = {1, 1, 1};
       }},
      {"a weight too many",
       [](SplineData& s) {
         s.Weights = {1, 1, 1, 1, 1};
       }},
      {"a weight of 0",
       [](SplineData& s) {
         s.Weights = {1, 0, 1, 1};
       }},
      {"a negative weight",
       [](SplineData& s) {
         s.Weights = {1, 1, -1, 1};
       }},
      {"a weight not a number",
       [](SplineData& s) {
         s.Weights = {1, nan, 1, 1};
       }},
      {"weights whose ratio is beyond a number",
       [](SplineData& s) {
         s.Weights = {1e-300, 1, 1e300, 1};
       }},
      {"a weight infinite",
       [](SplineData& s) {
         s.Weights = {1, 1, inf, 1};
       }},
      {"a control point not a number", [](SplineData& s) { s.Control[2].Y = nan; }},
      {"a control point infinite", [](SplineData& s) { s.Control[0].X = -inf; }},
  };
  for (const Case& c : cases) {
    SplineData spline = good;
    c.Spoil(spline);
    EXPECT_FALSE(IsValidSpline(spline)) << c.Name;
    std::vector<Vec2> out;
    EXPECT_FALSE(TessellateSpline(spline, 0.01, out)) << c.Name;
    EXPECT_TRUE(out.empty()) << c.Name;
    EXPECT_TRUE(SplineExtents(spline).Empty()) << c.Name;
  }
  // The highest degree itself is accepted.
  SplineData highest{kMaxSplineDegree, {}, std::vector<Vec2>(kMaxSplineDegree + 1, Vec2{1, 2}), {}};
  for (int i = 0; i < 2 * (kMaxSplineDegree + 1); ++i) highest.Knots.push_back(i < kMaxSplineDegree + 1 ? 0 : 1);
  EXPECT_TRUE(IsValidSpline(highest));
}

std::vector<Vec2> OnCircle(int count, double radius, double from, double to) {
  std::vector<Vec2> points;
  for (int i = 0; i < count; ++i) {
    const double angle = from + (to - from) * i / (count - 1);
    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return points;
}

// The parameters of a spline through fit points are where it meets them: its distinct knots.
std::vector<double> DistinctKnots(const SplineData& s) {
  std::vector<double> knots(s.Knots.begin() + s.Degree, s.Knots.end() - s.Degree);
  knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
  return knots;
}

TEST(SplineThroughFitPoints, PassesThroughEveryFitPoint) {
  const Vec2 east{1, 0}, north{0, 1}, west{-1, 0};
  std::vector<Vec2> wave;
  for (int i = 0; i < 2000; ++i) wave.push_back({i * 0.5, 10 * std::sin(i * 0.05)});
  // Spacing from a thousandth to a thousand: the system needs its row interchanges.
  std::vector<Vec2> uneven;
  double x = 0;
  for (int i = 0; i < 40; ++i) {
    x += i % 2 == 0 ? 1e-3 : 1e3;
    uneven.push_back({x, i % 3 == 0 ? 5.0 : -5.0});
  }
  struct Case {
    std::string Name;
    std::vector<Vec2> Fit;
    const Vec2* Start;
    const Vec2* End;
  } cases[] = {
      {"three points, natural ends", {{0, 0}, {5, 5}, {10, 0}}, nullptr, nullptr},
      {"a quarter circle, a start tangent", OnCircle(5, 100, 0, kPi / 2), &north, nullptr},
      {"a quarter circle, both tangents", OnCircle(5, 100, 0, kPi / 2), &north, &west},
      {"two points and a start tangent", {{0, 0}, {10, 0}}, &north, nullptr},
      {"two points and both tangents", {{0, 0}, {10, 0}}, &north, &north},
      {"a closed loop", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, &east, &east},
      {"a long wave", wave, nullptr, nullptr},
      {"uneven spacing", uneven, nullptr, &east},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SplineData s;
    ASSERT_TRUE(SplineThroughFitPoints(c.Fit, c.Start, c.End, &s));
    ASSERT_TRUE(IsValidSpline(s));
    EXPECT_EQ(s.Degree, 3);
    EXPECT_TRUE(s.Weights.empty());
    const std::vector<double> at = DistinctKnots(s);
    ASSERT_EQ(at.size(), c.Fit.size());
    const double close = 1e-9 * std::fmax(Size(c.Fit), 1);
    for (std::size_t i = 0; i < c.Fit.size(); ++i) {
      const Vec2 p = SplinePoint(s, at[i]);
      EXPECT_NEAR(p.X, c.Fit[i].X, close) << "fit point " << i;
      EXPECT_NEAR(p.Y, c.Fit[i].Y, close) << "fit point " << i;
    }
    // A given tangent is the direction in which the curve leaves or arrives.
    if (c.Start != nullptr) {
      const Vec2 d = s.Control[1] - s.Control[0];
      EXPECT_NEAR(Cross(d, *c.Start), 0, close);
      EXPECT_GT(Dot(d, *c.Start), 0);
    }
    if (c.End != nullptr) {
      const Vec2 d = s.Control.back() - s.Control[s.Control.size() - 2];
      EXPECT_NEAR(Cross(d, *c.End), 0, close);
      EXPECT_GT(Dot(d, *c.End), 0);
    }
    // The tessellation passes the fit points within its tolerance too.
    std::vector<Vec2> out;
    const double tolerance = 1e-3 * std::fmax(Size(c.Fit), 1);
    ASSERT_TRUE(TessellateSpline(s, tolerance, out));
    for (Vec2 f : c.Fit) {
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k + 1 < out.size(); ++k)
        nearest = std::fmin(nearest, DistanceToSegment(f, out[k], out[k + 1]));
      EXPECT_LE(nearest, tolerance) << f;
    }
  }
}

// Closed through its fit points: through each of them, back to the first, and as smooth there (the first and second
// derivatives of the last piece's end those of the first piece's start) as everywhere else.
TEST(ClosedSplineThroughFitPoints, ThroughEveryPointAndSmoothWhereItCloses) {
  std::vector<Vec2> uneven;
  for (int i = 0; i < 9; ++i) uneven.push_back({i * i * 1.5, i % 2 == 0 ? 3.0 : -4.0 - i});
  uneven.push_back({40, 60});
  struct Case {
    std::string Name;
    std::vector<Vec2> Fit;
    std::size_t Distinct;
  } cases[] = {
      {"three points", {{0, 0}, {10, 0}, {4, 7}}, 3},
      {"a loop given with its first point again", {{0, 0}, {12, -3}, {20, 6}, {11, 15}, {2, 9}, {0, 0}}, 5},
      {"repeats", {{0, 0}, {0, 0}, {12, -3}, {20, 6}, {20, 6}, {11, 15}}, 4},
      {"points of a circle", OnCircle(24, 10, 0, 2 * kPi * 23 / 24), 24},
      {"uneven spacing", uneven, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SplineData s;
    ASSERT_TRUE(ClosedSplineThroughFitPoints(c.Fit, &s));
    ASSERT_TRUE(IsValidSpline(s));
    const std::vector<double> at = DistinctKnots(s);
    ASSERT_EQ(at.size(), c.Distinct + 1);
    const double close = 1e-9 * std::fmax(Size(c.Fit), 1);
    std::size_t k = 0;
    for (std::size_t i = 0; i < c.Fit.size(); ++i) {
      if (i > 0 && c.Fit[i].X == c.Fit[i - 1].X && c.Fit[i].Y == c.Fit[i - 1].Y) continue;
      const Vec2 p = SplinePoint(s, at[k++]);
      EXPECT_NEAR(p.X, c.Fit[i].X, close) << "fit point " << i;
      EXPECT_NEAR(p.Y, c.Fit[i].Y, close) << "fit point " << i;
    }
    const std::size_t last = s.Control.size() - 1;
    EXPECT_EQ(s.Control[last].X, s.Control[0].X);
    EXPECT_EQ(s.Control[last].Y, s.Control[0].Y);
    // Each piece a cubic Bezier curve over [at[i], at[i + 1]]: its derivatives at the ends from its control points.
    const double first = at[1] - at[0], final = at[at.size() - 1] - at[at.size() - 2];
    const Vec2 d0 = (3 / first) * (s.Control[1] - s.Control[0]);
    const Vec2 d1 = (3 / final) * (s.Control[last] - s.Control[last - 1]);
    const Vec2 dd0 = (6 / (first * first)) * (s.Control[0] - 2 * s.Control[1] + s.Control[2]);
    const Vec2 dd1 = (6 / (final * final)) * (s.Control[last] - 2 * s.Control[last - 1] + s.Control[last - 2]);
    EXPECT_NEAR(d0.X, d1.X, 1e-9 * std::fmax(Length(d0), 1));
    EXPECT_NEAR(d0.Y, d1.Y, 1e-9 * std::fmax(Length(d0), 1));
    EXPECT_NEAR(dd0.X, dd1.X, 1e-7 * std::fmax(Length(dd0), 1));
    EXPECT_NEAR(dd0.Y, dd1.Y, 1e-7 * std::fmax(Length(dd0), 1));
  }
  // Points of a circle, closed, give nearly the circle.
  SplineData circle;
  ASSERT_TRUE(ClosedSplineThroughFitPoints(OnCircle(24, 10, 0, 2 * kPi * 23 / 24), &circle));
  for (int i = 0; i <= 1000; ++i) {
    const double t = circle.Knots.front() + (circle.Knots.back() - circle.Knots.front()) * i / 1000;
    EXPECT_NEAR(Length(SplinePoint(circle, t)), 10, 1e-3);
  }
  // Fewer than three distinct points, or one not finite: none, and the spline untouched.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<Vec2>& fit : std::vector<std::vector<Vec2>>{
           {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}, {0, 0}}, {{1, 1}, {1, 1}, {1, 1}}, {{0, 0}, {5, nan}, {9, 1}}}) {
    SplineData untouched;
    untouched.Degree = 7;
    EXPECT_FALSE(ClosedSplineThroughFitPoints(fit, &untouched));
    EXPECT_EQ(untouched.Degree, 7);
  }
}

// Smooth and faithful: points of a circle give nearly the circle, points of a line the line, a natural end no
// bend, and the ends' tangents, when the circle's, bring the curve closer still.
TEST(SplineThroughFitPoints, ShapeOfTheCurve) {
  const auto worstOffCircle = [](const SplineData& s, double radius) {
    double worst = 0;
    const double t0 = s.Knots.front(), t1 = s.Knots.back();
    for (int i = 0; i <= 10000; ++i) {
      worst = std::fmax(worst, std::fabs(Length(SplinePoint(s, t0 + (t1 - t0) * i / 10000)) - radius));
    }
    return worst;
  };
  const std::vector<Vec2> arc = OnCircle(13, 100, 0, 2 * kPi);
  const Vec2 north{0, 1};
  SplineData natural, tangents;
  ASSERT_TRUE(SplineThroughFitPoints(arc, nullptr, nullptr, &natural));
  ASSERT_TRUE(SplineThroughFitPoints(arc, &north, &north, &tangents));
  EXPECT_LT(worstOffCircle(natural, 100), 2.0);
  EXPECT_LT(worstOffCircle(tangents, 100), 0.1);
  // A natural end does not bend: the second difference there is that of a straight line.
  const double h = 1e-4;
  const Vec2 bend = SplinePoint(natural, 0) - 2 * SplinePoint(natural, h) + SplinePoint(natural, 2 * h);
  EXPECT_LT(Length((1 / (h * h)) * bend), 1e-3) << "the circle's own is 1e-2";
  // Points of a line, unevenly spaced: every control point on it.
  SplineData line;
  ASSERT_TRUE(SplineThroughFitPoints({{0, 0}, {1, 2}, {1.5, 3}, {4, 8}, {10, 20}}, nullptr, nullptr, &line));
  for (Vec2 c : line.Control) EXPECT_NEAR(Cross(c, Vec2{1, 2}), 0, 1e-12) << c;
}

TEST(SplineThroughFitPoints, FewPointsRepeatsAndFaults) {
  // Two points without tangents: the straight line.
  SplineData s;
  ASSERT_TRUE(SplineThroughFitPoints({{1, 2}, {4, 6}}, nullptr, nullptr, &s));
  EXPECT_EQ(s.Degree, 1);
  ASSERT_EQ(s.Control.size(), 2u);
  EXPECT_TRUE(s.Control[0].X == 1 && s.Control[0].Y == 2 && s.Control[1].X == 4 && s.Control[1].Y == 6);
  ASSERT_TRUE(IsValidSpline(s));
  // A zero or infinite tangent is none.
  const Vec2 zero{0, 0}, infinite{std::numeric_limits<double>::infinity(), 0};
  ASSERT_TRUE(SplineThroughFitPoints({{1, 2}, {4, 6}}, &zero, &infinite, &s));
  EXPECT_EQ(s.Degree, 1);
  // Repeated points are dropped: the curve is the one through the distinct points.
  SplineData once, repeated;
  ASSERT_TRUE(SplineThroughFitPoints({{0, 0}, {5, 5}, {10, 0}, {15, 3}}, nullptr, nullptr, &once));
  ASSERT_TRUE(SplineThroughFitPoints({{0, 0}, {0, 0}, {5, 5}, {5, 5}, {5, 5}, {10, 0}, {15, 3}, {15, 3}}, nullptr,
                                     nullptr, &repeated));
  EXPECT_EQ(repeated.Knots, once.Knots);
  ASSERT_EQ(repeated.Control.size(), once.Control.size());
  for (std::size_t i = 0; i < once.Control.size(); ++i) {
    EXPECT_TRUE(repeated.Control[i].X == once.Control[i].X && repeated.Control[i].Y == once.Control[i].Y) << i;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string Name;
    std::vector<Vec2> Fit;
  } rejected[] = {
      {"none", {}},
      {"one", {{1, 1}}},
      {"all the same", {{1, 1}, {1, 1}, {1, 1}}},
      {"one not a number", {{0, 0}, {nan, 1}, {2, 2}}},
      {"one infinite", {{0, 0}, {1, 1}, {2, infinite.X}}},
  };
  for (const Case& c : rejected) {
    SplineData untouched{2, {7}, {}, {}};
    EXPECT_FALSE(SplineThroughFitPoints(c.Fit, nullptr, nullptr, &untouched)) << c.Name;
    EXPECT_EQ(untouched.Degree, 2) << c.Name;
  }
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
    // Drawn as the header says: from a through the middle to b.
    std::vector<Vec2> out;
    const double sense = arc.Clockwise ? -1 : 1;
    TessellateConic(arc.Center, {arc.Radius, 0}, {0, sense * arc.Radius}, sense * arc.StartAngle, sense * arc.EndAngle,
                    1e-3, out);
    EXPECT_NEAR(Length(out.front() - c.A), 0, 4 * close);
    EXPECT_NEAR(Length(out.back() - c.B), 0, 4 * close);
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k + 1 < out.size(); ++k) {
      nearest = std::fmin(nearest, DistanceToSegment(c.Middle, out[k], out[k + 1]));
    }
    EXPECT_LE(nearest, 1e-3 + 4 * close);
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
