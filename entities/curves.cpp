// Curves of a drawing's entities drawn as chords within a tolerance: conics and polyline bulges.
#include "entities/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dwg2sld {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Every this many points of a conic its cosine and sine are computed afresh rather than by the rotation that
// steps from one point to the next, so that rounding cannot build up.
constexpr int kConicResync = 64;

Vec2 ConicPoint(Vec2 c, Vec2 u, Vec2 v, double t) { return c + std::cos(t) * u + std::sin(t) * v; }

// The larger semi-axis of the conic: the larger singular value of the map whose columns are u and v.
double LargerSemiAxis(Vec2 u, Vec2 v) {
  const double p = Dot(u, u);
  const double q = Dot(v, v);
  const double r = Dot(u, v);
  const double half = (p - q) / 2;
  return std::sqrt((p + q) / 2 + std::hypot(half, r));
}

}  // namespace

void TessellateConic(Vec2 c, Vec2 u, Vec2 v, double t0, double t1, double tolerance, std::vector<Vec2>& out) {
  out.push_back(ConicPoint(c, u, v, t0));
  const double span = t1 - t0;
  if (!(span > 0) || !std::isfinite(span)) {
    out.push_back(ConicPoint(c, u, v, t1));
    return;
  }
  // A chord of a circle of radius a over the angle h stays within a(1 - cos(h/2)) of it; the conic is the image
  // of the unit circle under a map that stretches no distance by more than its larger semi-axis a.
  const double a = LargerSemiAxis(u, v);
  const double ratio = a > 0 ? tolerance / a : 2;
  const double step = 2 * std::acos(std::clamp(1 - ratio, -1.0, 1.0));
  const double wanted = std::ceil(span / step);
  const int segments = wanted >= 1 && wanted < kMaxCurvePoints ? static_cast<int>(wanted) : kMaxCurvePoints - 1;
  const double h = span / segments;
  const double cosH = std::cos(h);
  const double sinH = std::sin(h);
  double cosT = std::cos(t0);
  double sinT = std::sin(t0);
  for (int i = 1; i < segments; ++i) {
    if (i % kConicResync == 0) {
      const double t = t0 + i * h;
      cosT = std::cos(t);
      sinT = std::sin(t);
    } else {
      const double next = cosT * cosH - sinT * sinH;
      sinT = sinT * cosH + cosT * sinH;
      cosT = next;
    }
    out.push_back(c + cosT * u + sinT * v);
  }
  out.push_back(ConicPoint(c, u, v, t1));
}

Box2 ConicExtents(Vec2 c, Vec2 u, Vec2 v, double t0, double t1) {
  Box2 box;
  box.Add(ConicPoint(c, u, v, t0));
  box.Add(ConicPoint(c, u, v, t1));
  const double span = t1 - t0;
  if (!(span > 0)) return box;
  // x(t) = c.X + Rx cos(t - phi), with Rx = |(u.X, v.X)| and phi its angle: the extremes are at phi and phi + pi.
  const auto reaches = [&](double angle) {
    if (span >= kTwoPi) return true;
    const double turns = std::ceil((t0 - angle) / kTwoPi);
    return angle + turns * kTwoPi <= t1;
  };
  const auto extremes = [&](double centre, double cosPart, double sinPart, double& low, double& high) {
    const double radius = std::hypot(cosPart, sinPart);
    const double phi = std::atan2(sinPart, cosPart);
    if (reaches(phi)) high = std::fmax(high, centre + radius);
    if (reaches(phi + std::numbers::pi)) low = std::fmin(low, centre - radius);
  };
  extremes(c.X, u.X, v.X, box.MinX, box.MaxX);
  extremes(c.Y, u.Y, v.Y, box.MinY, box.MaxY);
  return box;
}

bool BulgeToArc(Vec2 a, Vec2 b, double bulge, BulgeArc* arc) {
  // Below this bulge the arc's sagitta (bulge / 2 chord lengths) is no slide's concern: the segment is straight.
  constexpr double kStraightBulge = 2e-10;
  if (!std::isfinite(bulge) || std::fabs(bulge) < kStraightBulge) return false;
  const Vec2 chord = b - a;
  const double length = Length(chord);
  if (!(length > 0) || !std::isfinite(length)) return false;
  // The centre lies on the chord's perpendicular bisector, (1 - bulge^2) / (4 bulge) chord lengths to the left.
  const double offset = (1 / bulge - bulge) / 4;
  const Vec2 left{-chord.Y, chord.X};
  const Vec2 centre = 0.5 * (a + b) + offset * left;
  const double radius = length * (1 / std::fabs(bulge) + std::fabs(bulge)) / 4;
  if (!std::isfinite(radius) || !std::isfinite(centre.X) || !std::isfinite(centre.Y)) return false;
  const Vec2 fromCentre = a - centre;
  arc->Center = centre;
  arc->Radius = radius;
  arc->StartAngle = std::atan2(fromCentre.Y, fromCentre.X);
  arc->EndAngle = arc->StartAngle + 4 * std::atan(bulge);
  arc->Clockwise = bulge < 0;
  return true;
}

}  // namespace dwg2sld
