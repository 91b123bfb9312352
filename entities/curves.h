// Curves of a drawing's entities drawn as chords within a tolerance: conics, B-splines and polyline bulges.
#pragma once

#include <vector>

#include "entities/geometry.h"

namespace dwg2sld {

// The most points one curve adds to `out` (unless a spline's knot spans alone are more: then one point each and its
// start): no input can hang the tessellation or exhaust memory; a curve that needs more is drawn coarser.
inline constexpr int kMaxCurvePoints = 65536;
// The highest spline degree accepted.
inline constexpr int kMaxSplineDegree = 11;

// P(t) = c + u cos t + v sin t, t from t0 to t1 (t0 < t1, any span up to a whole turn): the affine image of a
// circle, so it is also any ellipse, or a circle under any affine map (u, v need not be perpendicular). Appends
// the points from P(t0) to P(t1), both exactly as that formula gives them, every chord within `tolerance` of the
// curve. A span that is not positive gives P(t0) and P(t1) alone.
void TessellateConic(Vec2 c, Vec2 u, Vec2 v, double t0, double t1, double tolerance, std::vector<Vec2>& out);
// The exact box of that curve over [t0, t1].
Box2 ConicExtents(Vec2 c, Vec2 u, Vec2 v, double t0, double t1);

// A (rational) B-spline: Control.size() + Degree + 1 knots; the curve runs over [Knots[Degree],
// Knots[Control.size()]], clamped or not. Weights: one per control point, or empty for all 1.
struct SplineData {
  int Degree = 3;
  std::vector<double> Knots;
  std::vector<Vec2> Control;
  std::vector<double> Weights;
};

// Whether `spline` is one: degree 1 to kMaxSplineDegree, more control points than the degree, the knot count,
// knots finite and non-decreasing over a non-empty range, finite control points, weights finite and positive (and
// the largest over the least a finite number).
bool IsValidSpline(const SplineData& spline);
// Appends the spline's points from its start to its end, every chord within `tolerance` of the curve, a point that
// repeats the one before it left out (a spline that is one point gives it twice); false (and nothing appended)
// when it is not a valid spline.
bool TessellateSpline(const SplineData& spline, double tolerance, std::vector<Vec2>& out);
// The most pieces SplineExtents splits over one spline: past them a piece's hull is taken whole.
inline constexpr int kMaxExtentsPieces = 1 << 20;
// A box that holds the whole curve and exceeds it by a small fraction of its size (more, when it may split no more
// than maxSplits pieces: *splits says how many it did); empty when not a valid spline.
Box2 SplineExtents(const SplineData& spline, int maxSplits = kMaxExtentsPieces, int* splits = nullptr);
// A cubic through the fit points (consecutive repeats dropped), parameterised by chord length, with the given end
// tangents (directions; either may be null, or zero for none) and natural ends otherwise; two points without
// tangents give the straight line. False (and `out` untouched) when there are fewer than two distinct points, one
// is not finite, or the curve through them would not be.
bool SplineThroughFitPoints(const std::vector<Vec2>& fit, const Vec2* startTangent, const Vec2* endTangent,
                            SplineData* out);

// The closed curve through the fit points (consecutive repeats dropped, and the first again at the end), smooth
// through the first as through the others: the cubic with continuous second derivatives, parameterised by chord
// length. False (and `out` untouched) when there are fewer than three distinct points, one is not finite, or the
// curve through them would not be.
bool ClosedSplineThroughFitPoints(const std::vector<Vec2>& fit, SplineData* out);

// A polyline's bulge segment from a to b (bulge = tan(included angle / 4), positive counter-clockwise) as a
// circular arc: a is at StartAngle, b at EndAngle, and EndAngle - StartAngle is the signed included angle
// (negative when Clockwise): drawn by TessellateConic(Center, {Radius, 0}, {0, Radius}, StartAngle, EndAngle), or
// when Clockwise with v = {0, -Radius} and both angles negated.
struct BulgeArc {
  Vec2 Center;
  double Radius;
  double StartAngle;
  double EndAngle;
  bool Clockwise;
};
// False when the segment is straight: a bulge of 0 (or so small that the arc is within 1e-10 chord lengths of
// its chord), not finite, or too large for a finite circle, or a and b the same point.
bool BulgeToArc(Vec2 a, Vec2 b, double bulge, BulgeArc* arc);

}  // namespace dwg2sld
