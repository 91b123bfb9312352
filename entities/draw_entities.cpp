// Drawing a DXF drawing's model-space entities as coloured vectors in a slide's frame.
//
// Every transform (an entity's object coordinate system, a block's insertion, the nesting of blocks) is one affine
// map of 3D points; the plan view keeps its rows for X and Y alone, composed down the nesting, so that a circle
// under any of them is a conic of other axes. The model space is walked three times: for the exact extents of
// its curves, which give a first scale and with it the chords' tolerance; for the box of the points really drawn,
// which gives the view; and to write the vectors.
#include "entities/draw_entities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/curves.h"
#include "entities/geometry.h"
#include "entities/text_layout.h"

namespace dwg2sld {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180;

// Group codes of the entities drawn.
constexpr int kCodeText = 1;       // a text's value
constexpr int kCodeBlockName = 2;  // the block an INSERT or a DIMENSION draws; an ATTDEF's tag
constexpr int kCodeX = 10;         // first point (second: 11, 21, 31 ...)
constexpr int kCodeY = 20;
constexpr int kCodeZ = 30;
constexpr int kCodeElevation = 38;  // an LWPOLYLINE's
constexpr int kCodeRadius = 40;     // also a text's height, an ellipse's axis ratio, a knot
constexpr int kCodeScaleX = 41;     // also an ellipse's start parameter, a weight
constexpr int kCodeScaleY = 42;     // also an ellipse's end parameter, a bulge
constexpr int kCodeScaleZ = 43;
constexpr int kCodeColumnSpacing = 44;
constexpr int kCodeRowSpacing = 45;
constexpr int kCodeStartAngle = 50;  // degrees; an INSERT's rotation
constexpr int kCodeEndAngle = 51;
constexpr int kCodeFlags = 70;         // an entity's flags; an INSERT's column count
constexpr int kCodeRows = 71;          // an INSERT's row count; a mesh's M count
constexpr int kCodeMeshN = 72;         // a mesh's N count
constexpr int kCodeSurfaceM = 73;      // a smoothed mesh's surface density in M
constexpr int kCodeSurfaceN = 74;      // and in N
constexpr int kCodeMoreText = 3;       // an MTEXT's value before its group 1
constexpr int kCodeFit = 11;           // a spline's fit point
constexpr int kCodeStartTangent = 12;  // a spline's
constexpr int kCodeEndTangent = 13;
constexpr int kCodeLineSpacing = 44;  // an MTEXT's line spacing factor
constexpr int kCodeMirror = 71;       // a text's mirror flags; an MTEXT's attachment point; a spline's degree
constexpr int kCodeHAlign = 72;
constexpr int kCodeTextVAlign = 73;
constexpr int kCodeAttribVAlign = 74;
constexpr int kCodeHatchPaths = 91;    // the number of a hatch's boundary paths
constexpr int kCodePathFlags = 92;     // a boundary path's kind
constexpr int kCodeEdgeCount = 93;     // a path's edges, or a polyline path's vertices
constexpr int kCodeEdgeKind = 72;      // an edge's kind; a polyline path's bulge flag
constexpr int kCodeEdgeFlag = 73;      // an arc's counter-clockwise flag; a polyline path's closed flag; rational
constexpr int kCodeSplineDegree = 94;  // a spline edge's
constexpr int kCodeKnotCount = 95;
constexpr int kCodeControlCount = 96;
constexpr int kCodeFitCount = 97;     // a spline edge's fit points; after a path, its source objects
constexpr int kCodeWeight = 42;       // a spline edge's weight
constexpr int kCodeExtrusionX = 210;  // the extrusion direction: 210, 220, 230
constexpr int kCodeExtrusionY = 220;
constexpr int kCodeExtrusionZ = 230;

// Polyline flags (group 70 of POLYLINE and LWPOLYLINE) and vertex flags (group 70 of VERTEX).
constexpr int kPolylineClosed = 1;
constexpr int kPolylineSplineFit = 4;  // spline-fit vertices added (of a mesh: its smoothed surface)
constexpr int kPolyline3d = 8;
constexpr int kPolygonMesh = 16;
constexpr int kMeshClosedN = 32;
constexpr int kPolyfaceMesh = 64;
constexpr int kVertexFrame = 16;      // a spline frame's control point, not on the curve
constexpr int kVertexMesh = 64;       // a vertex of a mesh
constexpr int kVertexPolyface = 128;  // a polyface mesh's vertex (with kVertexMesh) or face (without)
constexpr int kSplineClosed = 1;      // group 70 of SPLINE
constexpr int kSplinePeriodic = 2;
constexpr int kAttribInvisible = 1;  // group 70 of ATTRIB
constexpr int kTextBackward = 2;     // group 71 of TEXT: mirrored in X
constexpr int kTextUpsideDown = 4;   // mirrored in Y
constexpr int kPathPolyline = 2;     // group 92 of a hatch's path: a polyline path
constexpr int kEdgeLine = 1;         // group 72 of a hatch path's edge
constexpr int kEdgeArc = 2;
constexpr int kEdgeEllipse = 3;
constexpr int kEdgeSpline = 4;

// Colour numbers.
constexpr int kDefaultColor = 7;

// Bounds of the work of one walk, per vector of the bound: entities visited (arrays and nested blocks count each
// copy), points of the chords drawn, and the steps of every loop over what the drawing holds (groups read, bytes of
// text and of block names, cells of arrays, points made, spline pieces worked). A walk that reaches one stops, and
// the rest is not drawn.
constexpr std::uint64_t kVisitsPerVector = 2;
constexpr std::uint64_t kPointsPerVector = 16;
constexpr std::uint64_t kWorkPerVector = 64;
// The most points of one entity's shape (16 bytes each, 64 MiB in all), as many as the vectors a slide may hold:
// an entity that needs more is not drawn.
constexpr std::size_t kMaxShapePoints = std::size_t{1} << 22;

// The rows X and Y of an affine map of 3D points: the plan view of whatever it maps.
struct PlanMap {
  double M[2][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}};

  Vec2 Point(Vec3 p) const {
    return {M[0][0] * p.X + M[0][1] * p.Y + M[0][2] * p.Z + M[0][3],
            M[1][0] * p.X + M[1][1] * p.Y + M[1][2] * p.Z + M[1][3]};
  }
  Vec2 Direction(Vec3 d) const {
    return {M[0][0] * d.X + M[0][1] * d.Y + M[0][2] * d.Z, M[1][0] * d.X + M[1][1] * d.Y + M[1][2] * d.Z};
  }
};

// An affine map of 3D points: rows X, Y, Z; columns x, y, z and the translation.
struct Affine {
  double M[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

// The map a then b: b applied after a (b * a).
Affine Then(const Affine& a, const Affine& b) {
  Affine r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = j == 3 ? b.M[i][3] : 0;
      for (int k = 0; k < 3; ++k) sum += b.M[i][k] * a.M[k][j];
      r.M[i][j] = sum;
    }
  }
  return r;
}

// The plan view of local then outer.
PlanMap Compose(const PlanMap& outer, const Affine& local) {
  PlanMap r;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = j == 3 ? outer.M[i][3] : 0;
      for (int k = 0; k < 3; ++k) sum += outer.M[i][k] * local.M[k][j];
      r.M[i][j] = sum;
    }
  }
  return r;
}

Vec3 Cross3(Vec3 a, Vec3 b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }

Vec3 Normalized(Vec3 a) {
  const double length = std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 1};
  return {a.X / length, a.Y / length, a.Z / length};
}

// The object coordinate system of an extrusion direction by the arbitrary axis rule: its x axis, y axis and the
// direction itself as the columns of the map from object to world coordinates.
Affine ObjectSystem(Vec3 extrusion) {
  const Vec3 n = Normalized(extrusion);
  constexpr double kNearAxis = 1.0 / 64;  // how near the world's Z axis the direction must be for the world's Y
  const Vec3 ax = Normalized(std::fabs(n.X) < kNearAxis && std::fabs(n.Y) < kNearAxis ? Cross3({0, 1, 0}, n)
                                                                                      : Cross3({0, 0, 1}, n));
  const Vec3 ay = Cross3(n, ax);
  Affine r;
  const Vec3 columns[3] = {ax, ay, n};
  for (int j = 0; j < 3; ++j) {
    r.M[0][j] = columns[j].X;
    r.M[1][j] = columns[j].Y;
    r.M[2][j] = columns[j].Z;
  }
  return r;
}

Affine Translation(Vec3 t) {
  Affine r;
  r.M[0][3] = t.X;
  r.M[1][3] = t.Y;
  r.M[2][3] = t.Z;
  return r;
}

Affine Scaling(Vec3 s) {
  Affine r;
  r.M[0][0] = s.X;
  r.M[1][1] = s.Y;
  r.M[2][2] = s.Z;
  return r;
}

Affine RotationZ(double radians) {
  Affine r;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  r.M[0][0] = c;
  r.M[0][1] = -s;
  r.M[1][0] = s;
  r.M[1][1] = c;
  return r;
}

// The groups an entity keeps, looked up by code.
class Groups {
 public:
  Groups(const DxfModel& model, const EntityRecord& entity)
      : codes_(model.Codes.data() + entity.FirstGroup),
        values_(model.Values.data() + entity.FirstGroup),
        count_(entity.GroupCount) {}

  std::uint32_t Count() const { return count_; }
  int Code(std::uint32_t i) const { return codes_[i]; }
  double Value(std::uint32_t i) const { return values_[i]; }

  // The first group of the code, or fallback.
  double Get(int code, double fallback) const {
    for (std::uint32_t i = 0; i < count_; ++i)
      if (codes_[i] == code) return values_[i];
    return fallback;
  }
  bool Has(int code) const {
    for (std::uint32_t i = 0; i < count_; ++i)
      if (codes_[i] == code) return true;
    return false;
  }
  // The point of codes base, base + 10, base + 20.
  Vec3 Point(int base, Vec3 fallback = {}) const {
    return {Get(base, fallback.X), Get(base + 10, fallback.Y), Get(base + 20, fallback.Z)};
  }
  Vec3 Extrusion() const { return {Get(kCodeExtrusionX, 0), Get(kCodeExtrusionY, 0), Get(kCodeExtrusionZ, 1)}; }
  int Int(int code, int fallback) const {
    const double value = Get(code, fallback);
    return value >= -2147483647.0 && value <= 2147483647.0 ? static_cast<int>(value) : fallback;
  }

 private:
  const std::uint8_t* codes_;
  const double* values_;
  std::uint32_t count_;
};

enum class Pass : std::uint8_t {
  Extents,  // the exact extents of the curves
  Points,   // the box of the points drawn
  Emit,     // the vectors
};

// What an entity inherits from the INSERT (or DIMENSION) that draws it.
struct Context {
  PlanMap Map;
  int ByBlockColor = kDefaultColor;
  std::int64_t Layer0 = -1;  // the layer an entity on layer "0" takes; -1 at the top level
};

// A text's points as the extents walk found them, for the walk of the points drawn, whose tolerance changes nothing
// of a text's strokes: their box and count, or that one was out of range.
struct TextBox {
  Box2 Box;
  std::uint64_t Points = 0;
  bool Drawable = true;
};
// At most this many texts' boxes are kept (48 bytes each, 12 MiB in all); the texts after them are laid out again.
constexpr std::size_t kMaxTextBoxes = std::size_t{1} << 18;

struct View {
  double CenterX = 0;
  double CenterY = 0;
  double Scale = 1;
};

// The scale of the view of a box: the larger of its sides fills the frame within the margin.
double ScaleOf(const Box2& box) {
  const double width = box.MaxX - box.MinX;
  const double height = box.MaxY - box.MinY;
  const double sx = (kEntityHighX + 1 - 2 * kEntityMargin - 1) / width;
  const double sy = (kEntityHighY + 1 - 2 * kEntityMargin - 1) / height;
  // A side so small that its scale is not finite is no side.
  const bool wide = width > 0 && std::isfinite(sx);
  const bool high = height > 0 && std::isfinite(sy);
  if (wide && high) return std::min(sx, sy);
  if (wide) return sx;
  if (high) return sy;
  return 1;
}

View ViewOf(const Box2& box) { return {(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2, ScaleOf(box)}; }

class Walker {
 public:
  Walker(const DxfModel& model, ColorMapper mapper, Pass pass, double tolerance, View view, DotVectorOut* out,
         std::vector<TextBox>* texts, std::uint64_t maxVectors)
      : model_(model),
        mapper_(mapper),
        pass_(pass),
        tolerance_(tolerance),
        view_(view),
        out_(out),
        texts_(texts),
        maxVectors_(maxVectors),
        maxVisits_(kVisitsPerVector * maxVectors),
        maxPoints_(kPointsPerVector * maxVectors),
        maxWork_(kWorkPerVector * maxVectors) {}

  Error Walk(EntityDrawingResult* result) {
    const Context top;
    for (const auto& [first, end] : model_.ModelSpace) {
      for (std::uint32_t i = first; i < end && !stop_;) {
        failed_ = false;
        std::uint32_t next = i + 1;
        DWG2SLD_TRY(Draw(i, top, true, &next));
        if (failed_) ++notDrawn_;
        i = next;
      }
    }
    result->Vectors = vectors_;
    result->NotDrawn = notDrawn_;
    result->MoreNotDrawn = more_;
    return kOk;
  }

  const Box2& Box() const { return box_; }

 private:
  // Draws entity i and the entities that belong to it (a POLYLINE's vertices, an INSERT's attributes); *next is
  // the entity after them.
  Error Draw(std::uint32_t i, const Context& context, bool top, std::uint32_t* next) {
    const EntityRecord& entity = model_.Entities[i];
    const auto& entities = model_.Entities;
    *next = i + 1;
    std::uint32_t firstChild = i + 1;
    std::uint32_t endChild = i + 1;
    std::uint64_t childGroups = 0;  // the groups of a polyline's vertices, read with it
    if (entity.Kind == EntityKind::Polyline || entity.Kind == EntityKind::Insert) {
      const EntityKind child = entity.Kind == EntityKind::Polyline ? EntityKind::Vertex : EntityKind::Attrib;
      while (endChild < entities.size() && entities[endChild].Kind == child) {
        if (child == EntityKind::Vertex) childGroups += entities[endChild].GroupCount;
        ++endChild;
      }
      *next = endChild < entities.size() && entities[endChild].Kind == EntityKind::SeqEnd ? endChild + 1 : endChild;
    }
    if (++visits_ > maxVisits_ || !Charge(endChild - i)) {
      Stop();
      return kOk;
    }
    if ((entity.Flags & kEntityInvisible) != 0) return kOk;
    if (top && (entity.Flags & kEntityPaperSpace) != 0) return kOk;
    const std::uint32_t layer = LayerOf(entity, context);
    const LayerRecord& layerRecord = model_.Layers[layer];
    const bool reference = entity.Kind == EntityKind::Insert || entity.Kind == EntityKind::Dimension;
    if (layerRecord.Frozen || (layerRecord.Off && !reference)) return kOk;
    if (entity.Kind == EntityKind::Skipped || entity.Kind == EntityKind::Vertex || entity.Kind == EntityKind::SeqEnd)
      return kOk;
    const Groups groups(model_, entity);
    if (!Charge(entity.GroupCount + childGroups)) return kOk;
    if (entity.Kind == EntityKind::Attrib && (groups.Int(kCodeFlags, 0) & kAttribInvisible) != 0) return kOk;
    if ((entity.Flags & kEntityFaulty) != 0) {
      failed_ = true;
      return kOk;
    }
    const int color = ColorOf(entity, layerRecord, context);
    switch (entity.Kind) {
      case EntityKind::Line:
        return DrawLine(groups, context, color);
      case EntityKind::Point:
        return DrawPoint(groups, context, color);
      case EntityKind::Circle:
      case EntityKind::Arc:
        return DrawArc(groups, context, color, entity.Kind == EntityKind::Circle);
      case EntityKind::Ellipse:
        return DrawEllipse(groups, context, color);
      case EntityKind::LwPolyline:
        return DrawLwPolyline(groups, context, color);
      case EntityKind::Polyline:
        return DrawPolyline(groups, firstChild, endChild, context, color);
      case EntityKind::Solid:
      case EntityKind::Trace:
      case EntityKind::Face3d:
        return DrawFace(groups, context, color, entity.Kind == EntityKind::Face3d);
      case EntityKind::Leader:
        return DrawLeader(groups, context, color);
      case EntityKind::Hatch:
        return DrawHatch(groups, context, color);
      case EntityKind::Insert:
        return DrawInsert(groups, firstChild, endChild, context, color, layer);
      case EntityKind::Dimension:
        return DrawReference(groups, context, color, layer);
      case EntityKind::Spline:
        return DrawSpline(groups, context, color);
      case EntityKind::AttDef:
        if (!top) return kOk;  // an attribute's definition shows only where it stands in the model space
        return DrawText(groups, context, color, kCodeBlockName, kCodeAttribVAlign);
      case EntityKind::Attrib:
        return DrawText(groups, context, color, kCodeText, kCodeAttribVAlign);
      case EntityKind::Text:
        return DrawText(groups, context, color, kCodeText, kCodeTextVAlign);
      case EntityKind::MText:
        return DrawMText(groups, context, color);
      case EntityKind::Other:
        failed_ = true;
        return kOk;
      case EntityKind::Vertex:
      case EntityKind::SeqEnd:
      case EntityKind::Skipped:
        return kOk;
    }
    return kOk;
  }

  std::uint32_t LayerOf(const EntityRecord& entity, const Context& context) const {
    if (entity.Layer == 0 && context.Layer0 >= 0) return static_cast<std::uint32_t>(context.Layer0);
    return entity.Layer;
  }

  int MapTrueColor(std::uint32_t rgb) const {
    return mapper_(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb));
  }

  int ColorOf(const EntityRecord& entity, const LayerRecord& layer, const Context& context) const {
    if ((entity.Flags & kEntityTrueColor) != 0) return MapTrueColor(entity.TrueColor);
    if (entity.Color == kColorByBlock) return context.ByBlockColor;
    if (entity.Color >= 1 && entity.Color <= 255) return entity.Color;
    return layer.HasTrueColor ? MapTrueColor(layer.TrueColor) : layer.Color;
  }

  void Stop() {
    stop_ = true;
    more_ = true;
  }

  // Counts steps of work; past the walk's bound the walk stops, and false says so.
  bool Charge(std::uint64_t steps) {
    work_ += steps;
    if (work_ <= maxWork_) return true;
    Stop();
    return false;
  }

  // The shape of one entity: polylines of world points, and in the extents walk the boxes of its curves.
  void BeginShape() {
    points_.clear();
    starts_.clear();
    shapeBox_ = Box2{};
    overflow_ = false;
  }
  // Whether `more` points may be added to the shape: counted as work, and within the shape's bound (once past it,
  // nothing more is added and the shape is not drawn).
  bool Room(std::size_t more) {
    if (overflow_ || stop_) return false;
    if (more > kMaxShapePoints - points_.size()) {
      overflow_ = true;
      return false;
    }
    return Charge(more);
  }
  void MoveTo(Vec2 p) {
    if (!Room(1)) return;
    starts_.push_back(static_cast<std::uint32_t>(points_.size()));
    points_.push_back(p);
  }
  void LineTo(Vec2 p) {
    if (!Room(1)) return;
    if (starts_.empty()) starts_.push_back(0);
    points_.push_back(p);
  }
  // The conic c + u cos t + v sin t from t0 to t1, on from the latest point when connect.
  void ConicTo(Vec2 c, Vec2 u, Vec2 v, double t0, double t1, bool connect) {
    if (pass_ == Pass::Extents) {
      shapeBox_.Add(ConicExtents(c, u, v, t0, t1));
      const Vec2 start = c + std::cos(t0) * u + std::sin(t0) * v;
      const Vec2 end = c + std::cos(t1) * u + std::sin(t1) * v;
      connect ? LineTo(start) : MoveTo(start);
      LineTo(end);
      return;
    }
    if (overflow_ || stop_) return;
    chord_.clear();
    TessellateConic(c, u, v, t0, t1, tolerance_, chord_);
    if (chord_.empty() || !Room(chord_.size() - 1)) return;
    connect ? LineTo(chord_.front()) : MoveTo(chord_.front());
    points_.insert(points_.end(), chord_.begin() + 1, chord_.end());
  }

  static bool Drawable(Vec2 p) { return std::fabs(p.X) <= kMaxCoordinate && std::fabs(p.Y) <= kMaxCoordinate; }

  // The shape is drawn whole, or not at all when a point of it is not finite or out of range.
  Error EndShape(int color) {
    if (stop_) return kOk;
    if (overflow_) {
      failed_ = true;
      return kOk;
    }
    // The points' box by plain comparisons: once every point is known to be finite, std::fmin's care for NaN is
    // not needed, and it is a call each.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Vec2& p : points_) {
      if (!Drawable(p)) {
        failed_ = true;
        return kOk;
      }
      minX = p.X < minX ? p.X : minX;
      minY = p.Y < minY ? p.Y : minY;
      maxX = p.X > maxX ? p.X : maxX;
      maxY = p.Y > maxY ? p.Y : maxY;
    }
    if (!shapeBox_.Empty() &&
        (!Drawable({shapeBox_.MinX, shapeBox_.MinY}) || !Drawable({shapeBox_.MaxX, shapeBox_.MaxY}))) {
      failed_ = true;
      return kOk;
    }
    if (pass_ != Pass::Extents) {
      pointsSeen_ += points_.size();
      if (pointsSeen_ > maxPoints_) {
        Stop();
        return kOk;
      }
    }
    if (pass_ != Pass::Emit) {
      if (!points_.empty()) {
        box_.Add(Vec2{minX, minY});
        box_.Add(Vec2{maxX, maxY});
      }
      box_.Add(shapeBox_);
      return kOk;
    }
    const auto colorNumber = static_cast<std::uint8_t>(color);
    for (std::size_t k = 0; k < starts_.size() && !stop_; ++k) {
      const std::size_t first = starts_[k];
      const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : points_.size();
      if (first == end) continue;
      int lastX = DotX(points_[first].X);
      int lastY = DotY(points_[first].Y);
      bool drawn = false;
      for (std::size_t j = first + 1; j < end; ++j) {
        const int x = DotX(points_[j].X);
        const int y = DotY(points_[j].Y);
        if (x == lastX && y == lastY) continue;
        DWG2SLD_TRY(Vector(lastX, lastY, x, y, colorNumber));
        drawn = true;
        lastX = x;
        lastY = y;
      }
      if (!drawn) DWG2SLD_TRY(Vector(lastX, lastY, lastX, lastY, colorNumber));
    }
    return kOk;
  }

  Error Vector(int x1, int y1, int x2, int y2, std::uint8_t color) {
    if (stop_) return kOk;
    if (vectors_ == maxVectors_) {
      Stop();
      return kOk;
    }
    ++vectors_;
    return out_->Vector(static_cast<std::uint16_t>(x1), static_cast<std::uint16_t>(y1), static_cast<std::uint16_t>(x2),
                        static_cast<std::uint16_t>(y2), color);
  }

  static int Dot(double center, double half, double value, double scale, int high) {
    // Rounded halves away from zero; only values inside the frame are rounded, so the truncation to an integer is
    // exact and the fraction it leaves too (std::round would be a call each).
    const double dot = half + scale * (value - center);
    if (!(dot > 0)) return 0;  // NaN too
    if (dot >= high) return high;
    const int whole = static_cast<int>(dot);
    return dot - whole >= 0.5 ? whole + 1 : whole;
  }
  int DotX(double x) const { return Dot(view_.CenterX, (kEntityHighX) / 2.0, x, view_.Scale, kEntityHighX); }
  int DotY(double y) const { return Dot(view_.CenterY, (kEntityHighY) / 2.0, y, view_.Scale, kEntityHighY); }

  Error DrawLine(const Groups& g, const Context& context, int color) {
    BeginShape();
    MoveTo(context.Map.Point(g.Point(kCodeX)));
    LineTo(context.Map.Point(g.Point(kCodeX + 1)));
    return EndShape(color);
  }

  Error DrawPoint(const Groups& g, const Context& context, int color) {
    BeginShape();
    MoveTo(context.Map.Point(g.Point(kCodeX)));
    return EndShape(color);
  }

  Error DrawArc(const Groups& g, const Context& context, int color, bool circle) {
    const PlanMap map = Compose(context.Map, ObjectSystem(g.Extrusion()));
    const double radius = std::fabs(g.Get(kCodeRadius, 0));
    const Vec2 c = map.Point(g.Point(kCodeX));
    const Vec2 u = map.Direction({radius, 0, 0});
    const Vec2 v = map.Direction({0, radius, 0});
    double t0 = 0;
    double t1 = 2 * kPi;
    if (!circle) {
      const double start = g.Get(kCodeStartAngle, 0);
      double span = std::fmod(g.Get(kCodeEndAngle, 360) - start, 360.0);
      if (span <= 0) span += 360;
      t0 = std::fmod(start, 360.0) * kRadiansPerDegree;
      t1 = t0 + span * kRadiansPerDegree;
    }
    BeginShape();
    ConicTo(c, u, v, t0, t1, false);
    return EndShape(color);
  }

  Error DrawEllipse(const Groups& g, const Context& context, int color) {
    const Vec3 center = g.Point(kCodeX);
    const Vec3 major = g.Point(kCodeX + 1);
    const Vec3 n = Normalized(g.Extrusion());
    const double ratio = g.Get(kCodeRadius, 1);
    const Vec3 minorDirection = Cross3(n, major);
    const Vec3 minor{ratio * minorDirection.X, ratio * minorDirection.Y, ratio * minorDirection.Z};
    double t0 = g.Get(kCodeScaleX, 0);
    double t1 = g.Get(kCodeScaleY, 2 * kPi);
    double span = std::fmod(t1 - t0, 2 * kPi);
    if (span <= 1e-12) span += 2 * kPi;
    t0 = std::fmod(t0, 2 * kPi);
    t1 = t0 + span;
    BeginShape();
    ConicTo(context.Map.Point(center), context.Map.Direction(major), context.Map.Direction(minor), t0, t1, false);
    return EndShape(color);
  }

  struct PolyVertex {
    Vec3 P;
    double Bulge = 0;
  };

  // A polyline of the object system through the vertices, each bulge making its segment an arc.
  void BulgedPolyline(const PlanMap& map, const std::vector<PolyVertex>& vertices, bool closed) {
    if (vertices.empty()) return;
    MoveTo(map.Point(vertices.front().P));
    const std::size_t n = vertices.size();
    const std::size_t segments = closed && n > 1 ? n : n - 1;
    for (std::size_t k = 0; k < segments; ++k) {
      const PolyVertex& a = vertices[k];
      const PolyVertex& b = vertices[(k + 1) % n];
      BulgeArc arc{};
      if (a.Bulge != 0 && BulgeToArc({a.P.X, a.P.Y}, {b.P.X, b.P.Y}, a.Bulge, &arc)) {
        const Vec2 c = map.Point({arc.Center.X, arc.Center.Y, a.P.Z});
        const Vec2 u = map.Direction({arc.Radius, 0, 0});
        const Vec2 v = map.Direction({0, arc.Radius, 0});
        if (arc.Clockwise) {
          ConicTo(c, u, -1 * v, -arc.StartAngle, -arc.EndAngle, true);
        } else {
          ConicTo(c, u, v, arc.StartAngle, arc.EndAngle, true);
        }
      } else {
        LineTo(map.Point(b.P));
      }
    }
  }

  Error DrawLwPolyline(const Groups& g, const Context& context, int color) {
    const PlanMap map = Compose(context.Map, ObjectSystem(g.Extrusion()));
    const double elevation = g.Get(kCodeElevation, 0);
    vertices_.clear();
    for (std::uint32_t i = 0; i < g.Count(); ++i) {
      const int code = g.Code(i);
      if (code == kCodeX) {
        vertices_.push_back({{g.Value(i), 0, elevation}, 0});
      } else if (vertices_.empty()) {
        continue;
      } else if (code == kCodeY) {
        vertices_.back().P.Y = g.Value(i);
      } else if (code == kCodeScaleY) {
        vertices_.back().Bulge = g.Value(i);
      }
    }
    BeginShape();
    BulgedPolyline(map, vertices_, (g.Int(kCodeFlags, 0) & kPolylineClosed) != 0);
    return EndShape(color);
  }

  Error DrawPolyline(const Groups& g, std::uint32_t first, std::uint32_t end, const Context& context, int color) {
    const int flags = g.Int(kCodeFlags, 0);
    const bool closed = (flags & kPolylineClosed) != 0;
    BeginShape();
    if ((flags & kPolyfaceMesh) != 0) {
      DrawPolyface(first, end, context);
    } else if ((flags & kPolygonMesh) != 0) {
      DrawMesh(g, first, end, context, closed, (flags & kMeshClosedN) != 0, (flags & kPolylineSplineFit) != 0);
    } else {
      const bool is3d = (flags & kPolyline3d) != 0;
      const PlanMap map = is3d ? context.Map : Compose(context.Map, ObjectSystem(g.Extrusion()));
      const double elevation = g.Get(kCodeZ, 0);
      vertices_.clear();
      for (std::uint32_t i = first; i < end; ++i) {
        const EntityRecord& vertex = model_.Entities[i];
        if ((vertex.Flags & kEntityFaulty) != 0) {
          failed_ = true;
          return kOk;
        }
        const Groups v(model_, vertex);
        if ((v.Int(kCodeFlags, 0) & kVertexFrame) != 0) continue;
        Vec3 p = v.Point(kCodeX);
        if (!is3d) p.Z = elevation;
        vertices_.push_back({p, is3d ? 0 : v.Get(kCodeScaleY, 0)});
      }
      BulgedPolyline(map, vertices_, closed);
    }
    return EndShape(color);
  }

  void DrawPolyface(std::uint32_t first, std::uint32_t end, const Context& context) {
    std::vector<Vec2>& points = corners_;
    points.clear();
    for (std::uint32_t i = first; i < end; ++i) {
      const Groups v(model_, model_.Entities[i]);
      const int flags = v.Int(kCodeFlags, 0);
      if ((flags & kVertexPolyface) == 0) continue;
      if ((flags & kVertexMesh) != 0) {
        points.push_back(context.Map.Point(v.Point(kCodeX)));
        continue;
      }
      // A face: up to four vertex numbers from 1, an edge from a negative one not shown.
      int indices[4];
      int count = 0;
      for (int k = 0; k < 4; ++k) {
        const int index = v.Int(kCodeRows + k, 0);
        if (index != 0) indices[count++] = index;
      }
      for (int k = 0; k < count; ++k) {
        const int from = indices[k];
        const int to = indices[(k + 1) % count];
        if (from < 0 || count < 2) continue;
        const auto a = static_cast<std::size_t>(from) - 1;
        const auto b = static_cast<std::size_t>(std::abs(to)) - 1;
        if (a >= points.size() || b >= points.size()) continue;
        MoveTo(points[a]);
        LineTo(points[b]);
      }
    }
  }

  // A polygon mesh's M x N grid; a smoothed one's surface instead when the file holds it: the vertices that are
  // not its control net (flagged as a spline frame), M x N as its densities say.
  void DrawMesh(const Groups& g, std::uint32_t first, std::uint32_t end, const Context& context, bool closedM,
                bool closedN, bool smoothed) {
    std::vector<Vec2>& points = corners_;
    std::size_t m = static_cast<std::size_t>(std::max(0, g.Int(kCodeRows, 0)));
    std::size_t n = static_cast<std::size_t>(std::max(0, g.Int(kCodeMeshN, 0)));
    if (smoothed) {
      points.clear();
      for (std::uint32_t i = first; i < end; ++i) {
        const Groups v(model_, model_.Entities[i]);
        if ((v.Int(kCodeFlags, 0) & kVertexFrame) == 0) points.push_back(context.Map.Point(v.Point(kCodeX)));
      }
      const std::size_t surfaceM = static_cast<std::size_t>(std::max(0, g.Int(kCodeSurfaceM, 0)));
      const std::size_t surfaceN = static_cast<std::size_t>(std::max(0, g.Int(kCodeSurfaceN, 0)));
      smoothed = surfaceM > 0 && surfaceN > 0 && surfaceM <= points.size() / surfaceN;
      if (smoothed) m = surfaceM, n = surfaceN;
    }
    if (!smoothed) {
      points.clear();
      for (std::uint32_t i = first; i < end; ++i) {
        const Groups v(model_, model_.Entities[i]);
        points.push_back(context.Map.Point(v.Point(kCodeX)));
      }
    }
    if (m == 0 || n == 0 || m > points.size() / n) return;
    for (std::size_t row = 0; row < m; ++row) {
      MoveTo(points[row * n]);
      for (std::size_t col = 1; col < n; ++col) LineTo(points[row * n + col]);
      if (closedN && n > 2) LineTo(points[row * n]);
    }
    for (std::size_t col = 0; col < n; ++col) {
      MoveTo(points[col]);
      for (std::size_t row = 1; row < m; ++row) LineTo(points[row * n + col]);
      if (closedM && m > 2) LineTo(points[col]);
    }
  }

  // SOLID and TRACE: their corners in the object system, the third and fourth drawn in the other order; 3DFACE:
  // in the world's, each edge shown unless its flag bit says otherwise.
  Error DrawFace(const Groups& g, const Context& context, int color, bool face) {
    const PlanMap map = face ? context.Map : Compose(context.Map, ObjectSystem(g.Extrusion()));
    Vec3 corners[4];
    for (int k = 0; k < 4; ++k) corners[k] = g.Point(kCodeX + k, k == 3 ? g.Point(kCodeX + 2) : Vec3{});
    Vec2 p[4];
    for (int k = 0; k < 4; ++k) p[k] = map.Point(corners[k]);
    BeginShape();
    if (face) {
      const int hidden = g.Int(kCodeFlags, 0);
      for (int k = 0; k < 4; ++k) {
        if ((hidden & (1 << k)) != 0) continue;
        const Vec2 a = p[k];
        const Vec2 b = p[(k + 1) % 4];
        if (k == 2 && a.X == b.X && a.Y == b.Y) continue;  // a triangle's fourth corner is its third
        MoveTo(a);
        LineTo(b);
      }
    } else {
      MoveTo(p[0]);
      LineTo(p[1]);
      LineTo(p[3]);
      LineTo(p[2]);
      LineTo(p[0]);
    }
    return EndShape(color);
  }

  Error DrawLeader(const Groups& g, const Context& context, int color) {
    BeginShape();
    bool first = true;
    for (std::uint32_t i = 0; i < g.Count(); ++i) {
      if (g.Code(i) != kCodeX) continue;
      Vec3 p{g.Value(i), 0, 0};
      if (i + 1 < g.Count() && g.Code(i + 1) == kCodeY) p.Y = g.Value(i + 1);
      if (i + 2 < g.Count() && g.Code(i + 2) == kCodeZ) p.Z = g.Value(i + 2);
      const Vec2 w = context.Map.Point(p);
      first ? MoveTo(w) : LineTo(w);
      first = false;
    }
    return EndShape(color);
  }

  Error DrawHatch(const Groups& g, const Context& context, int color);

  // A spline from its control points, knots and weights, or from its fit points alone; the affine maps commute
  // with control points, rational ones too.
  Error DrawSpline(const Groups& g, const Context& context, int color) {
    SplineData spline;
    spline.Degree = g.Int(kCodeMirror, 3);
    std::vector<Vec2>& fit = corners_;
    fit.clear();
    Vec3 point;
    int pointCode = 0;
    std::vector<Vec3> control;
    std::vector<Vec3> fit3;
    const auto flush = [&]() {
      if (pointCode == kCodeX) control.push_back(point);
      if (pointCode == kCodeFit) fit3.push_back(point);
      pointCode = 0;
    };
    for (std::uint32_t i = 0; i < g.Count(); ++i) {
      const int code = g.Code(i);
      const double value = g.Value(i);
      if (code == kCodeX || code == kCodeFit) {
        flush();
        pointCode = code;
        point = {value, 0, 0};
      } else if (pointCode != 0 && code == pointCode + 10) {
        point.Y = value;
      } else if (pointCode != 0 && code == pointCode + 20) {
        point.Z = value;
      } else if (code == kCodeRadius) {
        spline.Knots.push_back(value);
      } else if (code == kCodeScaleX) {
        spline.Weights.push_back(value);
      }
    }
    flush();
    for (const Vec3& p : control) spline.Control.push_back(context.Map.Point(p));
    if (spline.Weights.size() != spline.Control.size()) spline.Weights.clear();
    for (const Vec3& p : fit3) fit.push_back(context.Map.Point(p));
    const bool hasStart = g.Has(kCodeStartTangent);
    const bool hasEnd = g.Has(kCodeEndTangent);
    const Vec2 start = context.Map.Direction(g.Point(kCodeStartTangent));
    const Vec2 end = context.Map.Direction(g.Point(kCodeEndTangent));
    // Through fit points alone, a closed spline runs on through the first point again: smooth there when it is
    // periodic too, else as an open one whose ends meet.
    const int flags = g.Int(kCodeFlags, 0);
    const bool closed = (flags & kSplineClosed) != 0;
    const bool periodic = closed && (flags & kSplinePeriodic) != 0;
    if (closed && !periodic && !fit.empty() && (fit.back().X != fit.front().X || fit.back().Y != fit.front().Y))
      fit.push_back(fit.front());
    BeginShape();
    if (!SplineTo(spline, false) &&
        !((periodic ? ClosedSplineThroughFitPoints(fit, &spline)
                    : SplineThroughFitPoints(fit, hasStart ? &start : nullptr, hasEnd ? &end : nullptr, &spline)) &&
          SplineTo(spline, false))) {
      failed_ = true;
      return kOk;
    }
    return EndShape(color);
  }

  // The spline, on from the latest point when connect; false when it is not one.
  // A spline that the work's bound stops is taken as one: the walk ends with it.
  bool SplineTo(const SplineData& spline, bool connect) {
    if (!IsValidSpline(spline)) return false;
    // Each piece of the spline is worked out, and each split of one, in steps of the degree squared.
    const auto order = static_cast<std::uint64_t>(spline.Degree + 1);
    const std::uint64_t pieceSteps = order * order;
    if (!Charge(spline.Control.size() * pieceSteps)) return true;
    if (pass_ == Pass::Extents) {
      if (!Charge(spline.Control.size() * pieceSteps)) return true;
      const std::uint64_t room = (maxWork_ - work_) / pieceSteps;
      int splits = 0;
      shapeBox_.Add(SplineExtents(spline, static_cast<int>(std::min<std::uint64_t>(room, kMaxExtentsPieces)), &splits));
      Charge(static_cast<std::uint64_t>(splits) * pieceSteps);
      return true;
    }
    if (overflow_ || stop_) return true;
    chord_.clear();
    if (!TessellateSpline(spline, tolerance_, chord_) || chord_.empty()) return false;
    if (!Charge(chord_.size() * pieceSteps) || !Room(chord_.size() - 1)) return true;
    connect ? LineTo(chord_.front()) : MoveTo(chord_.front());
    points_.insert(points_.end(), chord_.begin() + 1, chord_.end());
    return true;
  }

  // The map of a text's plane, when its extrusion is along Z; false otherwise.
  static bool TextPlane(const Groups& g, const Context& context, PlanMap* map) {
    const Vec3 n = Normalized(g.Extrusion());
    constexpr double kAlongZ = 1e-9;  // how near the Z axis a text's extrusion must be
    if (std::fabs(n.X) > kAlongZ || std::fabs(n.Y) > kAlongZ) return false;
    *map = Compose(context.Map, ObjectSystem(n));
    return true;
  }

  // Adds the strokes of a text's plane at the elevation.
  StrokeOut Strokes(const PlanMap& map, double elevation) {
    return [this, map, elevation](const Vec2* points, std::size_t count) {
      if (count == 0) return;
      MoveTo(map.Point({points[0].X, points[0].Y, elevation}));
      for (std::size_t k = 1; k < count; ++k) LineTo(map.Point({points[k].X, points[k].Y, elevation}));
    };
  }

  // TEXT, ATTRIB and ATTDEF: the value of valueCode, aligned by 72 and verticalCode.
  Error DrawText(const Groups& g, const Context& context, int color, int valueCode, int verticalCode) {
    PlanMap map;
    if (!TextPlane(g, context, &map)) {
      failed_ = true;
      return kOk;
    }
    TextParams text;
    for (std::uint32_t i = 0; i < g.Count(); ++i) {
      if (g.Code(i) != valueCode) continue;
      const std::string& value = model_.Text(g.Value(i));
      if (!Charge(value.size())) return kOk;
      text.Value = value;
    }
    text.Height = g.Get(kCodeRadius, 1);
    text.WidthFactor = g.Get(kCodeScaleX, 1);
    text.Rotation = g.Get(kCodeStartAngle, 0);
    text.Oblique = g.Get(kCodeEndAngle, 0);
    const int mirror = g.Int(kCodeMirror, 0);
    text.MirrorX = (mirror & kTextBackward) != 0;
    text.MirrorY = (mirror & kTextUpsideDown) != 0;
    text.HAlign = g.Int(kCodeHAlign, 0);
    text.VAlign = g.Int(verticalCode, 0);
    const Vec3 first = g.Point(kCodeX);
    text.First = {first.X, first.Y};
    text.HasSecond = g.Has(kCodeX + 1);
    const Vec3 second = g.Point(kCodeX + 1);
    text.Second = {second.X, second.Y};
    BeginShape();
    if (KnownText()) return kOk;
    LayOutText(text, Strokes(map, first.Z));
    return EndText(color);
  }

  // MTEXT: its insertion point and direction are in the world's coordinates, laid out in its plane.
  Error DrawMText(const Groups& g, const Context& context, int color) {
    PlanMap map;
    if (!TextPlane(g, context, &map)) {
      failed_ = true;
      return kOk;
    }
    const Affine plane = ObjectSystem(Normalized(g.Extrusion()));
    // The object system's axes are its map's columns: a world vector's object coordinates are its dot products.
    const auto inPlane = [&plane](Vec3 p) {
      return Vec3{plane.M[0][0] * p.X + plane.M[1][0] * p.Y + plane.M[2][0] * p.Z,
                  plane.M[0][1] * p.X + plane.M[1][1] * p.Y + plane.M[2][1] * p.Z,
                  plane.M[0][2] * p.X + plane.M[1][2] * p.Y + plane.M[2][2] * p.Z};
    };
    MTextParams text;
    for (std::uint32_t i = 0; i < g.Count(); ++i) {
      if (g.Code(i) != kCodeMoreText && g.Code(i) != kCodeText) continue;
      const std::string& value = model_.Text(g.Value(i));
      if (!Charge(value.size())) return kOk;
      text.Value += value;
    }
    text.Height = g.Get(kCodeRadius, 1);
    const Vec3 insert = inPlane(g.Point(kCodeX));
    text.Insert = {insert.X, insert.Y};
    text.Attachment = g.Int(kCodeMirror, 1);
    text.HasDirection = g.Has(kCodeX + 1);
    const Vec3 direction = inPlane(g.Point(kCodeX + 1));
    text.Direction = {direction.X, direction.Y};
    text.Rotation = g.Get(kCodeStartAngle, 0);
    text.ReferenceWidth = g.Get(kCodeScaleX, 0);
    text.LineSpacingFactor = g.Get(kCodeLineSpacing, 1);
    BeginShape();
    if (KnownText()) return kOk;
    LayOutMText(text, Strokes(map, insert.Z));
    return EndText(color);
  }

  // In the walk of the points drawn, a text the extents walk kept is taken as it found it, without laying it out
  // again: true when it was.
  bool KnownText() {
    const std::size_t index = textIndex_++;
    if (pass_ != Pass::Points || index >= texts_->size()) return false;
    const TextBox& text = (*texts_)[index];
    if (!Charge(text.Points)) return true;  // as the shape's end would count them
    if (!text.Drawable) {
      failed_ = true;
      return true;
    }
    pointsSeen_ += text.Points;
    if (pointsSeen_ > maxPoints_) {
      Stop();
      return true;
    }
    box_.Add(text.Box);
    return true;
  }

  // Ends a text's shape, kept by the extents walk while there is room (and whole: not cut by the bound of the work).
  Error EndText(int color) {
    if (pass_ == Pass::Extents && !stop_ && texts_->size() < kMaxTextBoxes) {
      TextBox text;
      text.Points = points_.size();
      text.Drawable = !overflow_;
      for (const Vec2& p : points_) {
        text.Drawable = text.Drawable && Drawable(p);
        text.Box.MinX = p.X < text.Box.MinX ? p.X : text.Box.MinX;
        text.Box.MinY = p.Y < text.Box.MinY ? p.Y : text.Box.MinY;
        text.Box.MaxX = p.X > text.Box.MaxX ? p.X : text.Box.MaxX;
        text.Box.MaxY = p.Y > text.Box.MaxY ? p.Y : text.Box.MaxY;
      }
      texts_->push_back(text);
    }
    return EndShape(color);
  }

  // An INSERT: its block at every place of its array, then its attributes.
  Error DrawInsert(const Groups& g, std::uint32_t firstAttrib, std::uint32_t endAttrib, const Context& context,
                   int color, std::uint32_t layer) {
    std::int64_t block = 0;
    if (!FindBlock(g, &block)) return kOk;
    const BlockRecord& record = model_.Blocks[static_cast<std::size_t>(block)];
    const bool empty = record.First == record.End;  // its array draws nothing, however large
    const Vec3 scale{g.Get(kCodeScaleX, 1), g.Get(kCodeScaleY, 1), g.Get(kCodeScaleZ, 1)};
    const double rotation = g.Get(kCodeStartAngle, 0) * kRadiansPerDegree;
    const int columns = empty ? 1 : std::max(1, g.Int(kCodeFlags, 1));
    const int rows = empty ? 1 : std::max(1, g.Int(kCodeRows, 1));
    const double columnSpacing = g.Get(kCodeColumnSpacing, 0);
    const double rowSpacing = g.Get(kCodeRowSpacing, 0);
    const Affine place = Then(RotationZ(rotation), Then(Translation(g.Point(kCodeX)), ObjectSystem(g.Extrusion())));
    const Affine shape = Then(Translation({-record.Base.X, -record.Base.Y, -record.Base.Z}), Scaling(scale));
    Context inner;
    inner.ByBlockColor = color;
    inner.Layer0 = layer;
    for (int row = 0; row < rows && !stop_; ++row) {
      for (int column = 0; column < columns && !stop_ && Charge(1); ++column) {
        const Affine cell = Translation({column * columnSpacing, row * rowSpacing, 0});
        inner.Map = Compose(context.Map, Then(Then(shape, cell), place));
        DWG2SLD_TRY(DrawBlock(static_cast<std::uint32_t>(block), inner));
      }
    }
    Context attributes = inner;
    attributes.Map = context.Map;
    for (std::uint32_t i = firstAttrib; i < endAttrib && !stop_; ++i) {
      std::uint32_t next = i + 1;
      DWG2SLD_TRY(Draw(i, attributes, false, &next));
    }
    return kOk;
  }

  // A DIMENSION: its geometry block, drawn where it stands.
  Error DrawReference(const Groups& g, const Context& context, int color, std::uint32_t layer) {
    std::int64_t block = 0;
    if (!FindBlock(g, &block)) return kOk;
    Context inner = context;
    inner.ByBlockColor = color;
    inner.Layer0 = layer;
    return DrawBlock(static_cast<std::uint32_t>(block), inner);
  }

  // The block an INSERT or DIMENSION names, when it may be drawn: it exists, the nesting is not too deep, and it
  // is not being drawn already.
  bool FindBlock(const Groups& g, std::int64_t* block) {
    for (std::uint32_t i = 0; i < g.Count(); ++i) {
      if (g.Code(i) != kCodeBlockName) continue;
      if (!Charge(model_.Text(g.Value(i)).size())) return false;
      const auto found = model_.BlockIndex.find(UpperName(model_.Text(g.Value(i))));
      if (found == model_.BlockIndex.end()) break;
      if (active_.size() >= static_cast<std::size_t>(kMaxBlockNesting) ||
          std::find(active_.begin(), active_.end(), found->second) != active_.end())
        break;
      *block = found->second;
      return true;
    }
    failed_ = true;
    return false;
  }

  Error DrawBlock(std::uint32_t block, const Context& context) {
    const BlockRecord& record = model_.Blocks[block];
    active_.push_back(block);
    for (std::uint32_t i = record.First; i < record.End && !stop_;) {
      std::uint32_t next = i + 1;
      const Error error = Draw(i, context, false, &next);
      if (error) {
        active_.pop_back();
        return error;
      }
      i = next;
    }
    active_.pop_back();
    return kOk;
  }

  const DxfModel& model_;
  ColorMapper mapper_;
  Pass pass_;
  double tolerance_;
  View view_;
  DotVectorOut* out_;

  Box2 box_;
  std::uint64_t vectors_ = 0;
  std::uint64_t notDrawn_ = 0;
  std::uint64_t visits_ = 0;
  std::uint64_t pointsSeen_ = 0;
  bool failed_ = false;    // something of the model-space entity being drawn could not be drawn
  bool overflow_ = false;  // the shape being made has reached its bound of points
  bool stop_ = false;
  bool more_ = false;
  std::vector<std::uint32_t> active_;  // the blocks being drawn, outermost first

  std::vector<Vec2> points_;
  std::vector<std::uint32_t> starts_;
  Box2 shapeBox_;
  std::vector<Vec2> chord_;
  std::vector<PolyVertex> vertices_;
  std::vector<Vec2> corners_;
  std::vector<TextBox>* texts_;
  const std::uint64_t maxVectors_;  // the bound of the vectors written
  const std::uint64_t maxVisits_;
  const std::uint64_t maxPoints_;
  const std::uint64_t maxWork_;
  std::uint64_t work_ = 0;
  std::size_t textIndex_ = 0;  // the texts laid out so far
};

// HATCH: every boundary path, in the object system at the hatch's elevation.
Error Walker::DrawHatch(const Groups& g, const Context& context, int color) {
  const PlanMap map = Compose(context.Map, ObjectSystem(g.Extrusion()));
  const double elevation = g.Get(kCodeZ, 0);
  const std::uint32_t n = g.Count();
  std::uint32_t i = 0;
  // The value of the group at i when it is of the code, taken; the fallback otherwise.
  const auto take = [&](int code, double fallback) {
    if (i < n && g.Code(i) == code) return g.Value(i++);
    return fallback;
  };
  const auto count = [&](int code) {
    const double value = take(code, 0);
    return value >= 0 && value <= n ? static_cast<std::uint32_t>(value) : 0u;
  };
  // A flag or kind taken as an integer; one beyond an int's range is the fallback.
  const auto integer = [&](int code, int fallback) {
    const double value = take(code, fallback);
    return value >= -2147483647.0 && value <= 2147483647.0 ? static_cast<int>(value) : fallback;
  };
  const auto plane = [&](double x, double y) { return map.Point({x, y, elevation}); };
  while (i < n && g.Code(i) != kCodeHatchPaths) ++i;
  const std::uint32_t paths = count(kCodeHatchPaths);
  BeginShape();
  for (std::uint32_t path = 0; path < paths && i < n; ++path) {
    while (i < n && g.Code(i) != kCodePathFlags) ++i;
    const int flags = integer(kCodePathFlags, 0);
    if ((flags & kPathPolyline) != 0) {
      const bool bulges = take(kCodeEdgeKind, 0) != 0;
      const bool closed = take(kCodeEdgeFlag, 0) != 0;
      const std::uint32_t vertices = count(kCodeEdgeCount);
      vertices_.clear();
      for (std::uint32_t k = 0; k < vertices && i < n && g.Code(i) == kCodeX; ++k) {
        const double x = take(kCodeX, 0);
        const double y = take(kCodeY, 0);
        const double bulge = bulges ? take(kCodeWeight, 0) : 0;
        vertices_.push_back({{x, y, elevation}, bulge});
      }
      BulgedPolyline(map, vertices_, closed);
      continue;
    }
    const std::uint32_t edges = count(kCodeEdgeCount);
    for (std::uint32_t k = 0; k < edges && i < n && g.Code(i) == kCodeEdgeKind; ++k) {
      const int kind = integer(kCodeEdgeKind, 0);
      if (kind == kEdgeLine) {
        const double x1 = take(kCodeX, 0), y1 = take(kCodeY, 0);
        const double x2 = take(kCodeX + 1, 0), y2 = take(kCodeY + 1, 0);
        MoveTo(plane(x1, y1));
        LineTo(plane(x2, y2));
      } else if (kind == kEdgeArc || kind == kEdgeEllipse) {
        const double cx = take(kCodeX, 0), cy = take(kCodeY, 0);
        // An arc's radius, or an ellipse's major axis and the ratio of its minor axis.
        Vec3 major;
        double ratio = 1;
        if (kind == kEdgeArc) {
          major = {std::fabs(take(kCodeRadius, 0)), 0, 0};
        } else {
          major.X = take(kCodeX + 1, 0);
          major.Y = take(kCodeY + 1, 0);
          ratio = take(kCodeRadius, 1);
        }
        double start = take(kCodeStartAngle, 0);
        double end = take(kCodeEndAngle, 360);
        // A clockwise edge keeps its angles mirrored: it runs counter-clockwise from -end to -start.
        if (take(kCodeEdgeFlag, 1) == 0) {
          const double mirroredStart = -end;
          end = -start;
          start = mirroredStart;
        }
        double span = std::fmod(end - start, 360.0);
        if (span <= 0) span += 360;
        const double t0 = std::fmod(start, 360.0) * kRadiansPerDegree;
        const Vec2 u = map.Direction(major);
        const Vec2 v = map.Direction({-ratio * major.Y, ratio * major.X, 0});
        ConicTo(plane(cx, cy), u, v, t0, t0 + span * kRadiansPerDegree, false);
      } else if (kind == kEdgeSpline) {
        SplineData spline;
        spline.Degree = integer(kCodeSplineDegree, 3);
        const bool rational = take(kCodeEdgeFlag, 0) != 0;
        take(kCodeAttribVAlign, 0);  // periodic: the knots say it
        const std::uint32_t knots = count(kCodeKnotCount);
        const std::uint32_t controls = count(kCodeControlCount);
        for (std::uint32_t j = 0; j < knots && i < n && g.Code(i) == kCodeRadius; ++j)
          spline.Knots.push_back(take(kCodeRadius, 0));
        for (std::uint32_t j = 0; j < controls && i < n && g.Code(i) == kCodeX; ++j) {
          const double x = take(kCodeX, 0);
          const double y = take(kCodeY, 0);
          spline.Control.push_back(plane(x, y));
          if (rational) spline.Weights.push_back(take(kCodeWeight, 1));
        }
        std::vector<Vec2>& fit = corners_;
        fit.clear();
        if (i < n && g.Code(i) == kCodeFitCount && i + 1 < n && g.Code(i + 1) == kCodeFit) {
          const std::uint32_t fits = count(kCodeFitCount);
          for (std::uint32_t j = 0; j < fits && i < n && g.Code(i) == kCodeFit; ++j) {
            const double x = take(kCodeFit, 0);
            fit.push_back(plane(x, take(kCodeFit + 10, 0)));
          }
        }
        const bool hasStart = i < n && g.Code(i) == kCodeStartTangent;
        const Vec2 startTangent = map.Direction({take(kCodeStartTangent, 0), take(kCodeStartTangent + 10, 0), 0});
        const bool hasEnd = i < n && g.Code(i) == kCodeEndTangent;
        const Vec2 endTangent = map.Direction({take(kCodeEndTangent, 0), take(kCodeEndTangent + 10, 0), 0});
        if (!SplineTo(spline, false) && !(SplineThroughFitPoints(fit, hasStart ? &startTangent : nullptr,
                                                                 hasEnd ? &endTangent : nullptr, &spline) &&
                                          SplineTo(spline, false))) {
          failed_ = true;
        }
      } else {
        failed_ = true;
        break;
      }
    }
  }
  return EndShape(color);
}

}  // namespace

Error DrawModel(const DxfModel& model, ColorMapper mapper, DotVectorOut& out, EntityDrawingResult* result,
                std::uint64_t maxVectors) {
  *result = EntityDrawingResult{};
  EntityDrawingResult counts;
  std::vector<TextBox> texts;
  Walker extents(model, mapper, Pass::Extents, 0, View{}, &out, &texts, maxVectors);
  DWG2SLD_TRY(extents.Walk(&counts));
  // Nothing drawable: the blank slide, with what could not be drawn counted all the same.
  if (extents.Box().Empty()) {
    *result = counts;
    return out.Blank();
  }
  // The chords' tolerance from the scale of the exact extents; the view from the points drawn with it. The box of
  // the points is within the extents, so its scale is at least as large; where it is much larger, the chords are
  // drawn again finer.
  double scale = ScaleOf(extents.Box());
  double tolerance = kChordToleranceDots / scale;
  Box2 box;
  for (int round = 0; round < 4; ++round) {
    tolerance = kChordToleranceDots / scale;
    Walker points(model, mapper, Pass::Points, tolerance, View{}, &out, &texts, maxVectors);
    DWG2SLD_TRY(points.Walk(&counts));
    box = points.Box();
    if (box.Empty()) {
      *result = counts;
      return out.Blank();
    }
    const double drawnScale = ScaleOf(box);
    if (drawnScale <= scale * 1.25) break;
    scale = drawnScale;
  }
  DWG2SLD_TRY(out.Begin(DotFrame{kEntityHighX, kEntityHighY, kEntityAspectRatio}));
  Walker emit(model, mapper, Pass::Emit, tolerance, ViewOf(box), &out, &texts, maxVectors);
  DWG2SLD_TRY(emit.Walk(result));
  return out.Finish();
}

Error DrawEntities(Platform& platform, DrawingReader& drawing, ColorMapper mapper, DotVectorOut& out,
                   EntityDrawingResult* result, std::uint64_t maxVectors) {
  DxfModel model;
  DWG2SLD_TRY(ReadDxfModel(platform, drawing, &model));
  return DrawModel(model, mapper, out, result, maxVectors);
}

}  // namespace dwg2sld
