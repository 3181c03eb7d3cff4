// The shapes of the drawing language. A shape answers whether a point lies
// inside it and, where it can, the surface normal and how far from its centre
// the point lies, which the shading turns into a palette entry.
#pragma once

#include <memory>
#include <vector>

namespace tools {

inline constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x = 0, y = 0;
};

struct Vec3 {
  double x = 0, y = 0, z = 1;
};

Vec3 Normalize(Vec3 v);
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// What a shape knows of the pixel at (x, y) beyond being inside.
struct Geometry {
  bool hasNormal = false;
  Vec3 normal;
  double radial = 0;  // 0 at the centre, 1 at the edge
};

class Shape {
 public:
  virtual ~Shape() = default;
  virtual bool Cover(double x, double y, Geometry& geometry) const = 0;
  // Bounding box, inclusive of every covered pixel centre.
  double left = 0, top = 0, right = 0, bottom = 0;
};

std::unique_ptr<Shape> MakeEllipse(Point centre, double rx, double ry, double angleDegrees);
// A stroke from a to b whose radius changes from ra to rb along it.
std::unique_ptr<Shape> MakeCapsule(Point a, Point b, double ra, double rb);
std::unique_ptr<Shape> MakePolygon(std::vector<Point> points);
// A smooth ridge line through the points, filled down to a bottom row.
std::unique_ptr<Shape> MakeRidge(std::vector<Point> points, double bottomRow);
// The classic heart curve, fitted to width x height around its centre.
std::unique_ptr<Shape> MakeHeart(Point centre, double width, double height);
// A disk with a second, offset disk taken out of it.
std::unique_ptr<Shape> MakeCrescent(Point centre, double r, Point offset, double cutRadius);
std::unique_ptr<Shape> MakeRect(Point a, Point b);

}  // namespace tools
