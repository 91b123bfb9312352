// Curves of a drawing's entities drawn as chords within a tolerance: conics, B-splines and polyline bulges.
#include "entities/curves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

namespace dwg2sld {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Every this many points of a conic its cosine and sine are computed afresh rather than by the rotation that
// steps from one point to the next, so that rounding cannot build up.
constexpr int kConicResync = 64;

Vec2 ConicPoint(Vec2 c, Vec2 u, Vec2 v, double t) { return c + std::cos(t) * u + std::sin(t) * v; }

// The larger semi-axis of the conic: the larger singular value of the map whose columns are u and v.
double LargerSemiAxis(Vec2 u, Vec2 v) {
  // Scaled to the largest coordinate first, so that no square overflows or underflows.
  const double scale = std::fmax(std::fmax(std::fabs(u.X), std::fabs(u.Y)), std::fmax(std::fabs(v.X), std::fabs(v.Y)));
  if (!(scale > 0)) return scale;
  u = (1 / scale) * u;
  v = (1 / scale) * v;
  const double p = Dot(u, u);
  const double q = Dot(v, v);
  const double r = Dot(u, v);
  const double half = (p - q) / 2;
  return scale * std::sqrt((p + q) / 2 + std::sqrt(half * half + r * r));
}

}  // namespace

void TessellateConic(Vec2 c, Vec2 u, Vec2 v, double t0, double t1, double tolerance, std::vector<Vec2>& out) {
  double cosT = std::cos(t0);
  double sinT = std::sin(t0);
  out.push_back(c + cosT * u + sinT * v);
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
  // No step (a tolerance or a conic not a number): the chord alone.
  const int segments = std::isnan(step)                          ? 1
                       : wanted >= 1 && wanted < kMaxCurvePoints ? static_cast<int>(wanted)
                                                                 : kMaxCurvePoints - 1;
  const double h = span / segments;
  const double cosH = std::cos(h);
  const double sinH = std::sin(h);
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

namespace {

// A control point in homogeneous form (w x, w y, w): a rational curve is the projection of a polynomial one.
// Left uninitialised when declared: the arrays of pieces are filled before they are read.
struct Weighted {
  double X;
  double Y;
  double W;
};

// In this form, for f in [0, 1], no mix of finite points overflows and f = 0 and f = 1 give a and b exactly.
Weighted Mix(Weighted a, Weighted b, double f) {
  const double g = 1 - f;
  return {g * a.X + f * b.X, g * a.Y + f * b.Y, g * a.W + f * b.W};
}
Vec2 Project(Weighted p) { return {p.X / p.W, p.Y / p.W}; }

// One polynomial (or rational) piece of a spline in Bezier form: Degree + 1 control points.
struct Bezier {
  int Degree = 0;
  Weighted P[kMaxSplineDegree + 1];
};

// Subdivisions of one knot span past which a piece is taken as flat: 2^40 pieces is beyond any drawing.
constexpr int kMaxSubdivisionDepth = 40;

// Splits a piece at its parameter's middle (de Casteljau).
void Split(const Bezier& piece, Bezier& left, Bezier& right) {
  const int p = piece.Degree;
  Weighted row[kMaxSplineDegree + 1];
  std::copy(piece.P, piece.P + p + 1, row);
  left.Degree = right.Degree = p;
  left.P[0] = row[0];
  right.P[p] = row[p];
  for (int level = 1; level <= p; ++level) {
    for (int i = 0; i + level <= p; ++i) row[i] = Mix(row[i], row[i + 1], 0.5);
    left.P[level] = row[0];
    right.P[p - level] = row[p - level];
  }
}

// The factor of the weights: 0 for a polynomial spline (no weights, or all equal: the same curve), else one over
// the largest (the same curve again), so that no weighted point overflows.
double WeightScale(const SplineData& spline) {
  double largest = 0;
  bool equal = true;
  for (double w : spline.Weights) {
    largest = std::fmax(largest, w);
    equal = equal && w == spline.Weights.front();
  }
  return equal ? 0 : 1 / largest;
}

// The piece of the spline over knot span `span` (Knots[span] < Knots[span + 1]) in Bezier form: its i-th control
// point is the blossom at a (Degree - i times) and b (i times), the span's two knots, each by de Boor's triangle.
void SpanPiece(const SplineData& spline, int span, double weightScale, Bezier& piece) {
  const int p = spline.Degree;
  const double* knots = spline.Knots.data();
  const double a = knots[span];
  const double b = knots[span + 1];
  piece.Degree = p;
  for (int index = 0; index <= p; ++index) {
    Weighted d[kMaxSplineDegree + 1];
    for (int i = 0; i <= p; ++i) {
      const int k = span - p + i;
      const double w = weightScale == 0 ? 1.0 : spline.Weights[k] * weightScale;
      d[i] = {w * spline.Control[k].X, w * spline.Control[k].Y, w};
    }
    for (int level = 1; level <= p; ++level) {
      const double at = level <= p - index ? a : b;
      for (int i = p; i >= level; --i) {
        const int k = span - p + i;
        // Never zero: knots[k + p + 1 - level] >= b > a >= knots[k].
        const double f = (at - knots[k]) / (knots[k + p + 1 - level] - knots[k]);
        d[i] = Mix(d[i - 1], d[i], f);
      }
    }
    piece.P[index] = d[p];
  }
}

// Whether p is farther than the root of `limitSquared` from the segment from a to b (without a division).
bool Beyond(Vec2 p, Vec2 a, Vec2 b, double limitSquared) {
  const Vec2 ab = b - a;
  const Vec2 ap = p - a;
  const double along = Dot(ap, ab);
  const double lengthSquared = Dot(ab, ab);
  if (along <= 0) return Dot(ap, ap) > limitSquared;
  if (along >= lengthSquared) return Dot(p - b, p - b) > limitSquared;
  const double across = Cross(ab, ap);
  return across * across > limitSquared * lengthSquared;
}

// The most share the inner control points can have in a point of the piece: the curve is a mix of its control
// points, the ends weigh w0 B0(t) and wp Bp(t), and B0 + Bp is least at the middle, m = 2^(1 - p). With the
// largest inner weight W and the smaller end weight e, the inner share is at most W (1 - m) / (e m + W (1 - m)).
double InnerShare(const Bezier& piece) {
  const int p = piece.Degree;
  const double m = 1.0 / (1 << (p - 1));
  double inner = 0;
  for (int i = 1; i < p; ++i) inner = piece.P[i].W > inner ? piece.P[i].W : inner;
  const double ends = piece.P[0].W < piece.P[p].W ? piece.P[0].W : piece.P[p].W;
  return inner * (1 - m) / (ends * m + inner * (1 - m));
}

// Appends a rational piece's points after its start: its end once it is within the tolerance of its chord, else
// the points of its two halves. The distance to the chord is convex, so a point of the curve is no further from
// it than the inner share times the farthest inner control point; then the chord is as near the curve too. Each
// split adds one point and takes one from `splits`; an end that repeats the point before it is left out.
void Flatten(const Bezier& piece, double tolerance, int depth, int& splits, std::vector<Vec2>& out) {
  const Vec2 end = Project(piece.P[piece.Degree]);
  bool split = false;
  if (depth < kMaxSubdivisionDepth && splits > 0 && piece.Degree > 1) {
    const Vec2 start = Project(piece.P[0]);
    const double reach = tolerance / InnerShare(piece);
    for (int i = 1; i < piece.Degree && !split; ++i) split = Beyond(Project(piece.P[i]), start, end, reach * reach);
  }
  if (split) {
    Bezier left, right;
    Split(piece, left, right);
    --splits;
    Flatten(left, tolerance, depth + 1, splits, out);
    Flatten(right, tolerance, depth + 1, splits, out);
    return;
  }
  if (end.X != out.back().X || end.Y != out.back().Y) out.push_back(end);
}

// A control point of a polynomial piece, left uninitialised when declared like Weighted.
struct Plain {
  double X;
  double Y;
};
Plain Middle(Plain a, Plain b) { return {0.5 * (a.X + b.X), 0.5 * (a.Y + b.Y)}; }
Vec2 PointOf(Plain p) { return {p.X, p.Y}; }

// A polynomial piece in Bezier form: its control points alone.
struct PlainBezier {
  int Degree;
  Plain P[kMaxSplineDegree + 1];
};

// Appends a polynomial piece's points after its start: its end once it is within the tolerance of its chord, else
// the points of its two halves. Within the tolerance when either of two bounds says so: the distance to the chord
// is convex, so no point of the curve is further from it than 1 - 2^(1 - p) (the most the inner control points
// weigh at any point) times the farthest inner control point; and no further than max |C''| / 8, with
// |C''| <= p (p - 1) max |P(i + 2) - 2 P(i + 1) + P(i)| over the piece's parameter [0, 1]. Either way the chord is
// as near the curve too. Each split adds one point and takes one from `splits`; an end that repeats the point
// before it is left out.
void FlattenPolynomial(const PlainBezier& piece, double tolerance, int depth, int& splits, std::vector<Vec2>& out) {
  const int p = piece.Degree;
  const Vec2 start = PointOf(piece.P[0]);
  const Vec2 end = PointOf(piece.P[p]);
  bool split = false;
  if (depth < kMaxSubdivisionDepth && splits > 0 && p > 1) {
    const double share = 1 - 1.0 / (1 << (p - 1));
    const double reach = tolerance / share;
    for (int i = 1; i < p && !split; ++i) split = Beyond(PointOf(piece.P[i]), start, end, reach * reach);
    if (split) {
      double bend = 0;
      for (int i = 0; i + 2 <= p; ++i) {
        const Vec2 d = PointOf(piece.P[i + 2]) - 2 * PointOf(piece.P[i + 1]) + PointOf(piece.P[i]);
        bend = std::fmax(bend, Dot(d, d));
      }
      const double most = p * (p - 1) / 8.0 / tolerance;
      split = bend * most * most > 1;
    }
  }
  if (!split) {
    if (end.X != out.back().X || end.Y != out.back().Y) out.push_back(end);
    return;
  }
  PlainBezier left, right;
  left.Degree = right.Degree = p;
  Plain row[kMaxSplineDegree + 1];
  std::copy(piece.P, piece.P + p + 1, row);
  left.P[0] = row[0];
  right.P[p] = row[p];
  for (int level = 1; level <= p; ++level) {
    for (int i = 0; i + level <= p; ++i) row[i] = Middle(row[i], row[i + 1]);
    left.P[level] = row[0];
    right.P[p - level] = row[p - level];
  }
  --splits;
  FlattenPolynomial(left, tolerance, depth + 1, splits, out);
  FlattenPolynomial(right, tolerance, depth + 1, splits, out);
}

Box2 HullBox(const Bezier& piece) {
  Box2 box;
  for (int i = 0; i <= piece.Degree; ++i) box.Add(Project(piece.P[i]));
  return box;
}

bool Holds(const Box2& outer, const Box2& inner) {
  return inner.MinX >= outer.MinX && inner.MaxX <= outer.MaxX && inner.MinY >= outer.MinY && inner.MaxY <= outer.MaxY;
}

double LargerSide(const Box2& box) { return std::fmax(box.MaxX - box.MinX, box.MaxY - box.MinY); }

// Grows `box` (which holds points of the curve) to hold the piece: a piece whose hull is inside adds nothing;
// one whose hull is no larger than `fine` adds its hull; any other is split and its middle point added.
void GrowToPiece(const Bezier& piece, double fine, int depth, int& budget, Box2& box) {
  const Box2 hull = HullBox(piece);
  if (Holds(box, hull)) return;
  if (LargerSide(hull) <= fine || depth >= kMaxSubdivisionDepth || budget <= 0) {
    box.Add(hull);
    return;
  }
  --budget;
  Bezier left, right;
  Split(piece, left, right);
  box.Add(Project(left.P[piece.Degree]));
  GrowToPiece(left, fine, depth + 1, budget, box);
  GrowToPiece(right, fine, depth + 1, budget, box);
}

// How much tighter than the curve's size the box of SplineExtents is.
constexpr double kExtentsFraction = 1e-7;

}  // namespace

bool IsValidSpline(const SplineData& spline) {
  const int p = spline.Degree;
  if (p < 1 || p > kMaxSplineDegree) return false;
  const std::size_t count = spline.Control.size();
  if (count <= static_cast<std::size_t>(p) || spline.Knots.size() != count + p + 1) return false;
  if (!spline.Weights.empty() && spline.Weights.size() != count) return false;
  for (std::size_t i = 0; i < spline.Knots.size(); ++i) {
    if (!std::isfinite(spline.Knots[i]) || (i > 0 && spline.Knots[i] < spline.Knots[i - 1])) return false;
  }
  if (!(spline.Knots[p] < spline.Knots[count])) return false;
  for (Vec2 c : spline.Control) {
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return false;
  }
  double least = std::numeric_limits<double>::infinity();
  double largest = 0;
  for (double w : spline.Weights) {
    if (!std::isfinite(w) || !(w > 0)) return false;
    least = std::fmin(least, w);
    largest = std::fmax(largest, w);
  }
  // Weights so unequal that their ratio is not a number are none that a drawing holds.
  return spline.Weights.empty() || std::isfinite(largest / least);
}

bool TessellateSpline(const SplineData& spline, double tolerance, std::vector<Vec2>& out) {
  if (!IsValidSpline(spline)) return false;
  const int last = static_cast<int>(spline.Control.size());
  int spans = 0;
  for (int span = spline.Degree; span < last; ++span) spans += spline.Knots[span] < spline.Knots[span + 1];
  // The start, one point per span and one per split: at most kMaxCurvePoints unless the spans alone are more.
  int splits = std::max(0, kMaxCurvePoints - 1 - spans);
  const std::size_t first = out.size();
  const double weightScale = WeightScale(spline);
  const bool rational = weightScale != 0;
  Bezier piece;
  for (int span = spline.Degree; span < last; ++span) {
    if (!(spline.Knots[span] < spline.Knots[span + 1])) continue;
    SpanPiece(spline, span, weightScale, piece);
    if (out.size() == first) out.push_back(Project(piece.P[0]));
    if (rational) {
      Flatten(piece, tolerance, 0, splits, out);
    } else {
      PlainBezier plain;
      plain.Degree = piece.Degree;
      for (int i = 0; i <= piece.Degree; ++i) plain.P[i] = {piece.P[i].X, piece.P[i].Y};
      FlattenPolynomial(plain, tolerance, 0, splits, out);
    }
  }
  // A spline that is one point: its start and its end.
  if (out.size() == first + 1) out.push_back(out.back());
  return true;
}

Box2 SplineExtents(const SplineData& spline, int maxSplits, int* splits) {
  if (splits != nullptr) *splits = 0;
  Box2 box;
  if (!IsValidSpline(spline)) return box;
  const int last = static_cast<int>(spline.Control.size());
  // First the ends of every piece, points of the curve, whose box gives the scale of "tight"; then each piece.
  Box2 hulls;
  const double weightScale = WeightScale(spline);
  Bezier piece;
  for (int span = spline.Degree; span < last; ++span) {
    if (!(spline.Knots[span] < spline.Knots[span + 1])) continue;
    SpanPiece(spline, span, weightScale, piece);
    box.Add(Project(piece.P[0]));
    box.Add(Project(piece.P[piece.Degree]));
    hulls.Add(HullBox(piece));
  }
  const double size = LargerSide(box) > 0 ? LargerSide(box) : LargerSide(hulls);
  const double fine = kExtentsFraction * size;
  const int allowed = std::clamp(maxSplits, 0, kMaxExtentsPieces);
  int budget = allowed;
  for (int span = spline.Degree; span < last; ++span) {
    if (!(spline.Knots[span] < spline.Knots[span + 1])) continue;
    SpanPiece(spline, span, weightScale, piece);
    GrowToPiece(piece, fine, 0, budget, box);
  }
  if (splits != nullptr) *splits = allowed - budget;
  return box;
}

namespace {

// Solves a tridiagonal system by Gaussian elimination with partial pivoting (LAPACK's dgtsv): row i is
// sub[i - 1] x[i - 1] + diag[i] x[i] + super[i] x[i + 1] = rhs[i]; the solution replaces rhs. False when singular.
bool SolveTridiagonal(std::vector<double>& sub, std::vector<double>& diag, std::vector<double>& super,
                      std::vector<Vec2>& rhs) {
  const std::size_t n = diag.size();
  // After elimination sub[i] holds the second superdiagonal that a row interchange brings in.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (std::fabs(diag[i]) >= std::fabs(sub[i])) {
      if (diag[i] == 0) return false;
      const double f = sub[i] / diag[i];
      diag[i + 1] -= f * super[i];
      rhs[i + 1] = rhs[i + 1] - f * rhs[i];
      sub[i] = 0;
    } else {
      const double f = diag[i] / sub[i];
      diag[i] = sub[i];
      const double below = diag[i + 1];
      diag[i + 1] = super[i] - f * below;
      if (i + 2 < n) {
        sub[i] = super[i + 1];
        super[i + 1] = -f * sub[i];
      } else {
        sub[i] = 0;
      }
      super[i] = below;
      const Vec2 upper = rhs[i];
      rhs[i] = rhs[i + 1];
      rhs[i + 1] = upper - f * rhs[i + 1];
    }
  }
  if (diag[n - 1] == 0) return false;
  rhs[n - 1] = (1 / diag[n - 1]) * rhs[n - 1];
  if (n > 1) rhs[n - 2] = (1 / diag[n - 2]) * (rhs[n - 2] - super[n - 2] * rhs[n - 1]);
  for (std::size_t i = n - 2; i-- > 0;) {
    rhs[i] = (1 / diag[i]) * (rhs[i] - super[i] * rhs[i + 1] - sub[i] * rhs[i + 2]);
  }
  return true;
}

// The cubic B-spline basis functions that do not vanish at knot knots[span] < knots[span + 1]:
// values[r] is that of basis function span - 3 + r (the last, span's own, is zero there).
void CubicBasisAtKnot(const std::vector<double>& knots, std::size_t span, double values[4]) {
  const double u = knots[span];
  double left[4], right[4];
  values[0] = 1;
  for (int j = 1; j <= 3; ++j) {
    left[j] = u - knots[span + 1 - j];
    right[j] = knots[span + j] - u;
    double saved = 0;
    for (int r = 0; r < j; ++r) {
      const double share = values[r] / (right[r + 1] + left[j - r]);
      values[r] = saved + right[r + 1] * share;
      saved = left[j - r] * share;
    }
    values[j] = saved;
  }
}

// The unit direction of a given tangent, or null when there is none (absent, zero or not finite).
const Vec2* Direction(const Vec2* tangent, Vec2& unit) {
  if (tangent == nullptr) return nullptr;
  const double length = Length(*tangent);
  if (!(length > 0) || !std::isfinite(length)) return nullptr;
  unit = (1 / length) * *tangent;
  return &unit;
}

// The fit points kept and their chord-length parameters: a point that would not advance the parameter is a
// repeat. False when one is not finite.
bool ChordParameters(const std::vector<Vec2>& fit, std::vector<Vec2>& q, std::vector<double>& u) {
  for (Vec2 p : fit) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    if (q.empty()) {
      q.push_back(p);
      u.push_back(0);
      continue;
    }
    const double next = u.back() + Length(p - q.back());
    if (!(next > u.back()) || !std::isfinite(next)) continue;
    q.push_back(p);
    u.push_back(next);
  }
  return true;
}

}  // namespace

bool SplineThroughFitPoints(const std::vector<Vec2>& fit, const Vec2* startTangent, const Vec2* endTangent,
                            SplineData* out) {
  std::vector<Vec2> q;
  std::vector<double> u;
  if (!ChordParameters(fit, q, u) || q.size() < 2) return false;
  Vec2 startUnit, endUnit;
  const Vec2* d0 = Direction(startTangent, startUnit);
  const Vec2* d1 = Direction(endTangent, endUnit);
  const std::size_t m = q.size() - 1;
  SplineData spline;
  if (m == 1 && d0 == nullptr && d1 == nullptr) {
    spline.Degree = 1;
    spline.Knots = {u[0], u[0], u[1], u[1]};
    spline.Control = {q[0], q[1]};
    *out = std::move(spline);
    return true;
  }
  // Knots u0 four times, the inner parameters once, um four times; control points P0 = Q0 and P(m+2) = Qm, the
  // unknown P1 .. P(m+1) from the end conditions and the curve passing through Q1 .. Q(m-1) at u1 .. u(m-1).
  spline.Degree = 3;
  spline.Knots.reserve(m + 7);
  spline.Knots.insert(spline.Knots.end(), 3, u[0]);
  spline.Knots.insert(spline.Knots.end(), u.begin(), u.end());
  spline.Knots.insert(spline.Knots.end(), 3, u[m]);
  const std::vector<double>& t = spline.Knots;
  const std::size_t n = m + 1;
  std::vector<double> sub(n, 0), diag(n, 0), super(n, 0);
  std::vector<Vec2> rhs(n);
  // The start: the first derivative 3 (P1 - P0) / (u1 - u0) along the tangent, with the magnitude of the
  // parameter (chord length), or else no second derivative: (P2 - P1) / (t5 - t2) = (P1 - P0) / (t4 - t1).
  if (d0 != nullptr) {
    diag[0] = 1;
    rhs[0] = q[0] + ((u[1] - u[0]) / 3) * *d0;
  } else {
    const double a = t[4] - t[1];
    const double b = t[5] - t[2];
    diag[0] = -(a + b);
    super[0] = a;
    rhs[0] = -b * q[0];
  }
  for (std::size_t k = 1; k < m; ++k) {
    double basis[4];
    CubicBasisAtKnot(t, k + 3, basis);
    sub[k - 1] = basis[0];
    diag[k] = basis[1];
    super[k] = basis[2];
    rhs[k] = q[k];
  }
  // The end, the same mirrored.
  if (d1 != nullptr) {
    diag[m] = 1;
    rhs[m] = q[m] - ((u[m] - u[m - 1]) / 3) * *d1;
  } else {
    const double a = t[m + 5] - t[m + 2];
    const double b = t[m + 4] - t[m + 1];
    diag[m] = -(a + b);
    sub[m - 1] = a;
    rhs[m] = -b * q[m];
  }
  if (!SolveTridiagonal(sub, diag, super, rhs)) return false;
  spline.Control.reserve(m + 3);
  spline.Control.push_back(q[0]);
  spline.Control.insert(spline.Control.end(), rhs.begin(), rhs.end());
  spline.Control.push_back(q[m]);
  for (Vec2 c : spline.Control) {
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return false;
  }
  *out = std::move(spline);
  return true;
}

bool ClosedSplineThroughFitPoints(const std::vector<Vec2>& fit, SplineData* out) {
  std::vector<Vec2> q;
  std::vector<double> u;
  if (!ChordParameters(fit, q, u)) return false;
  // The first point again at the end closes the loop and is not a point of its own.
  if (q.size() > 1 && q.back().X == q.front().X && q.back().Y == q.front().Y) q.pop_back(), u.pop_back();
  const std::size_t n = q.size();
  if (n < 3) return false;
  // h[i]: the chord from point i to the next, the last back to the first.
  std::vector<double> h(n);
  for (std::size_t i = 0; i < n; ++i) h[i] = Length(q[(i + 1) % n] - q[i]);
  if (!std::isfinite(u[n - 1] + h[n - 1])) return false;
  // The derivatives D[i] at the points of the C2 cubic through them, the rows cyclic: h[i] D[i - 1] +
  // 2 (h[i - 1] + h[i]) D[i] + h[i - 1] D[i + 1] = 3 (h[i] / h[i - 1] (Q[i] - Q[i - 1]) + h[i - 1] / h[i] (Q[i + 1] -
  // Q[i])). Solved as a tridiagonal system and a correction for its two corners (Sherman and Morrison).
  std::vector<double> sub(n, 0), diag(n), super(n, 0);
  std::vector<Vec2> d(n), z(n, Vec2{0, 0});
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
    const double left = h[before], right = h[i];
    diag[i] = 2 * (left + right);
    if (i > 0) sub[i - 1] = right;
    if (i + 1 < n) super[i] = left;
    d[i] = 3 * ((right / left) * (q[i] - q[before]) + (left / right) * (q[after] - q[i]));
  }
  const double corner = h[0];          // row 0's term of D[n - 1]
  const double lastCorner = h[n - 2];  // row n - 1's term of D[0]
  const double gamma = -diag[0];
  diag[0] -= gamma;
  diag[n - 1] -= corner * lastCorner / gamma;
  z[0].X = gamma;
  z[n - 1].X = lastCorner;
  std::vector<double> sub2 = sub, diag2 = diag, super2 = super;
  if (!SolveTridiagonal(sub, diag, super, d) || !SolveTridiagonal(sub2, diag2, super2, z)) return false;
  const double share = 1 + z[0].X + corner * z[n - 1].X / gamma;
  if (share == 0) return false;
  const Vec2 fix = (1 / share) * (d[0] + (corner / gamma) * d[n - 1]);
  for (std::size_t i = 0; i < n; ++i) d[i] = d[i] - z[i].X * fix;
  // One cubic Bezier piece from each point to the next: knots at the parameters three times, four at the ends.
  SplineData spline;
  spline.Degree = 3;
  spline.Knots.insert(spline.Knots.end(), 4, 0.0);
  double at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 next = q[(i + 1) % n];
    spline.Control.push_back(q[i]);
    spline.Control.push_back(q[i] + (h[i] / 3) * d[i]);
    spline.Control.push_back(next - (h[i] / 3) * d[(i + 1) % n]);
    at += h[i];
    spline.Knots.insert(spline.Knots.end(), i + 1 == n ? 4 : 3, at);
  }
  spline.Control.push_back(q[0]);
  for (Vec2 c : spline.Control) {
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return false;
  }
  *out = std::move(spline);
  return true;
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
