// Curves of a drawing's entities drawn as chords within a tolerance: conics and polyline bulges.
#pragma once

#include <vector>

#include "entities/geometry.h"

namespace dwg2sld {

// The most points one curve adds to `out`: no input can hang the tessellation or exhaust memory; a curve that
// needs more is drawn coarser than its tolerance.
inline constexpr int kMaxCurvePoints = 65536;

// P(t) = c + u cos t + v sin t, t from t0 to t1 (t0 < t1, any span up to a whole turn): the affine image of a
// circle, so it is also any ellipse, or a circle under any affine map (u, v need not be perpendicular). Appends
// the points from P(t0) to P(t1), both exactly as that formula gives them, every chord within `tolerance` of the
// curve. A span that is not positive gives P(t0) and P(t1) alone.
void TessellateConic(Vec2 c, Vec2 u, Vec2 v, double t0, double t1, double tolerance, std::vector<Vec2>& out);
// The exact box of that curve over [t0, t1].
Box2 ConicExtents(Vec2 c, Vec2 u, Vec2 v, double t0, double t1);

// A polyline's bulge segment from a to b (bulge = tan(included angle / 4), positive counter-clockwise) as a
// circular arc: a is at StartAngle, b at EndAngle, and EndAngle - StartAngle is the signed included angle
// (negative when Clockwise), so that a caller may sweep from one to the other.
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
