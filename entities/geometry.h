// Points, boxes and affine maps in the drawing's own units, for drawing a DXF drawing's entities.
#pragma once

#include <cmath>
#include <limits>

namespace dwg2sld {

struct Vec2 {
  double X = 0;
  double Y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.X + b.X, a.Y + b.Y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.X - b.X, a.Y - b.Y}; }
inline Vec2 operator*(double k, Vec2 a) { return {k * a.X, k * a.Y}; }
inline double Dot(Vec2 a, Vec2 b) { return a.X * b.X + a.Y * b.Y; }
inline double Cross(Vec2 a, Vec2 b) { return a.X * b.Y - a.Y * b.X; }
inline double Length(Vec2 a) { return std::hypot(a.X, a.Y); }

struct Vec3 {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

// The smallest box holding every point added; empty until the first.
struct Box2 {
  double MinX = std::numeric_limits<double>::infinity();
  double MinY = std::numeric_limits<double>::infinity();
  double MaxX = -std::numeric_limits<double>::infinity();
  double MaxY = -std::numeric_limits<double>::infinity();

  bool Empty() const { return MinX > MaxX; }
  void Add(Vec2 p) {
    MinX = std::fmin(MinX, p.X);
    MinY = std::fmin(MinY, p.Y);
    MaxX = std::fmax(MaxX, p.X);
    MaxY = std::fmax(MaxY, p.Y);
  }
  void Add(const Box2& other) {
    if (other.Empty()) return;
    Add(Vec2{other.MinX, other.MinY});
    Add(Vec2{other.MaxX, other.MaxY});
  }
};

}  // namespace dwg2sld
