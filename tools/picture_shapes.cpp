/*
 * Decides which points a shape covers and, where the shape can tell, which way its surface faces
 * there and how far out the point lies. Each constructor fills the bounding box inherited from
 * Shape, and Cover then answers for single points without changing the shape. Ellipses and
 * capsules report a normal and a radial value, polygons and hearts the radial value alone, ridges
 * and rectangles neither. The classes are hidden in this file; callers get them through the Make
 * functions, as owning pointers.
 */
#include "tools/picture_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tools {

// A vector without length becomes (0, 0, 1), so that nothing is divided by 0.
Vec3 Normalize(Vec3 v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 0) return {0, 0, 1};
  return {v.x / length, v.y / length, v.z / length};
}

namespace {

class EllipseShape final : public Shape {
 public:
  EllipseShape(Point centre, double rx, double ry, double angleDegrees)
      : centre_(centre), rx_(rx), ry_(ry) {
    double angle = angleDegrees * kPi / 180.0;
    cos_ = std::cos(angle);
    sin_ = std::sin(angle);
    // The larger radius bounds the ellipse at every angle: radii 10 and 4 give a 20 x 20 box, even
    // unrotated.
    double extent = std::max(rx, ry);
    left = centre.x - extent;
    right = centre.x + extent;
    top = centre.y - extent;
    bottom = centre.y + extent;
  }
  bool Cover(double x, double y, Geometry& geometry) const override {
    double dx = x - centre_.x, dy = y - centre_.y;
    // Turning the offset into the ellipse's own axes and dividing by the radii makes the edge a
    // unit circle. Neither radius may be 0.
    double u = (dx * cos_ + dy * sin_) / rx_;
    double v = (-dx * sin_ + dy * cos_) / ry_;
    double r2 = u * u + v * v;
    if (r2 > 1.0) return false;
    geometry.hasNormal = true;
    // The surface is lit as a unit sphere: u and v are turned back to screen directions and z
    // fills up the length. Unrotated, u = 0.6 and v = 0 give the normal (0.6, 0, 0.8). The root is
    // real because r2 above 1 has already returned.
    geometry.normal = Normalize({u * cos_ - v * sin_, u * sin_ + v * cos_, std::sqrt(1.0 - r2)});
    geometry.radial = std::sqrt(r2);
    return true;
  }

 private:
  Point centre_;
  double rx_, ry_, cos_, sin_;
};

class CapsuleShape final : public Shape {
 public:
  CapsuleShape(Point a, Point b, double ra, double rb) : a_(a), b_(b), ra_(ra), rb_(rb) {
    double extent = std::max(ra, rb);
    left = std::min(a.x, b.x) - extent;
    right = std::max(a.x, b.x) + extent;
    top = std::min(a.y, b.y) - extent;
    bottom = std::max(a.y, b.y) + extent;
  }
  bool Cover(double x, double y, Geometry& geometry) const override {
    double ex = b_.x - a_.x, ey = b_.y - a_.y;
    double length2 = ex * ex + ey * ey;
    // Projects the point onto the line from a to b, 0 at a and 1 at b. When both ends coincide it
    // stays 0, and the shape is a disk of radius ra.
    double along = length2 > 0 ? ((x - a_.x) * ex + (y - a_.y) * ey) / length2 : 0;
    // Holding the foot point between the ends is what rounds them off.
    along = std::clamp(along, 0.0, 1.0);
    double px = a_.x + ex * along, py = a_.y + ey * along;
    // With radii 2 and 4, a point beside the middle of the stroke is tested against 3.
    double radius = ra_ + (rb_ - ra_) * along;
    double dx = x - px, dy = y - py;
    double d2 = dx * dx + dy * dy;
    if (d2 > radius * radius) return false;
    double nx = dx / radius, ny = dy / radius;
    geometry.hasNormal = true;
    // Rounding can bring nx * nx + ny * ny slightly above 1 at the edge; the maximum keeps the
    // root from becoming NaN.
    geometry.normal = Normalize({nx, ny, std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny))});
    geometry.radial = std::sqrt(d2) / radius;
    return true;
  }

 private:
  Point a_, b_;
  double ra_, rb_;
};

class PolygonShape final : public Shape {
 public:
  explicit PolygonShape(std::vector<Point> points) : points_(std::move(points)) {
    // The extremes give way to the first point. With no points the box stays inside out, and Cover
    // finds nothing.
    left = top = std::numeric_limits<double>::max();
    right = bottom = std::numeric_limits<double>::lowest();
    for (const Point& p : points_) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  bool Cover(double x, double y, Geometry& geometry) const override {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too.
    for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {
      const Point& p = points_[i];
      const Point& q = points_[j];
      // Even-odd rule: each edge crossed to the right of the point flips the answer. Comparing
      // both ends with the same strict test counts a corner shared by two edges once, and skips
      // level edges, which would divide by 0.
      if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
        inside = !inside;
      }
    }
    if (inside) geometry.radial = RadialOf(x, y);
    return inside;
  }

 private:
  // Distance from the box's centre in half box sizes, not from the outline. In a 20 x 10 box, 5 to
  // the right gives 0.5; a corner would give 1.41 and is cut to 1. Half sizes below 1 count as 1,
  // so a thin polygon does not divide by 0.
  double RadialOf(double x, double y) const {
    double cx = (left + right) / 2, cy = (top + bottom) / 2;
    double u = (x - cx) / std::max(1.0, (right - left) / 2);
    double v = (y - cy) / std::max(1.0, (bottom - top) / 2);
    return std::min(1.0, std::sqrt(u * u + v * v));
  }
  std::vector<Point> points_;
};

// A smooth ridge line through the points, filled down to a bottom row.
class RidgeShape final : public Shape {
 public:
  RidgeShape(std::vector<Point> points, double bottomRow)
      : points_(std::move(points)), bottomRow_(bottomRow) {
    // Cover walks the segments from left to right, so the points must be in order of x. At least
    // two are needed, since it reads a point on either side.
    std::sort(points_.begin(), points_.end(), [](Point a, Point b) { return a.x < b.x; });
    left = points_.front().x;
    right = points_.back().x;
    top = bottomRow;
    for (const Point& p : points_) top = std::min(top, p.y);
    bottom = bottomRow;
  }
  bool Cover(double x, double y, Geometry&) const override {
    if (x < points_.front().x || x > points_.back().x) return false;
    // Finds the segment that ends at the first point not left of x, or else the last one.
    size_t i = 1;
    while (i + 1 < points_.size() && points_[i].x < x) ++i;
    const Point& p = points_[i - 1];
    const Point& q = points_[i];
    double f = q.x > p.x ? (x - p.x) / (q.x - p.x) : 0;
    // Half a cosine wave eases between the heights and levels out at every point: a quarter of the
    // way along, only 0.146 of the difference is reached.
    double smooth = (1 - std::cos(f * kPi)) / 2;
    double ridge = p.y + (q.y - p.y) * smooth;
    return y >= ridge && y <= bottomRow_;
  }

 private:
  std::vector<Point> points_;
  double bottomRow_;
};

// The classic heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, fitted to w x h.
class HeartShape final : public Shape {
 public:
  HeartShape(Point centre, double width, double height) : centre_(centre), w_(width), h_(height) {
    left = centre.x - width / 2;
    right = centre.x + width / 2;
    top = centre.y - height / 2;
    bottom = centre.y + height / 2;
  }
  bool Cover(double x, double y, Geometry& geometry) const override {
    // The curve spans x -1.14..1.14 and y -1.0..1.25 (y up).
    double u = (x - centre_.x) / (w_ / 2) * 1.14;
    // Flips the rows, which grow downwards: the top edge becomes 1.25 and the bottom edge -1.
    double v = -((y - top) / h_ * 2.25 - 1.25);
    double a = u * u + v * v - 1;
    if (a * a * a - u * u * v * v * v > 0) return false;
    // An estimate measured from (0, 0.1), not the true distance to the curve: the lower tip at (0,
    // -1) gives about 0.96.
    geometry.radial = std::min(1.0, std::sqrt(u * u / 1.3 + (v - 0.1) * (v - 0.1) / 1.3));
    return true;
  }

 private:
  Point centre_;
  double w_, h_;
};

// A disk with a second, offset disk taken out of it.
class CrescentShape final : public Shape {
 public:
  CrescentShape(Point centre, double r, Point offset, double cutRadius)
      : disk_(centre, r, r, 0), cut_({centre.x + offset.x, centre.y + offset.y}, cutRadius,
                                     cutRadius, 0) {
    left = disk_.left;
    right = disk_.right;
    top = disk_.top;
    bottom = disk_.bottom;
  }
  bool Cover(double x, double y, Geometry& geometry) const override {
    // The cut only removes points. What remains keeps the full disk's normal and radial value, as
    // if nothing were missing.
    Geometry ignored;
    if (cut_.Cover(x, y, ignored)) return false;
    return disk_.Cover(x, y, geometry);
  }

 private:
  EllipseShape disk_;
  EllipseShape cut_;
};

class RectShape final : public Shape {
 public:
  RectShape(Point a, Point b) {
    left = std::min(a.x, b.x);
    right = std::max(a.x, b.x);
    top = std::min(a.y, b.y);
    bottom = std::max(a.y, b.y);
  }
  bool Cover(double x, double y, Geometry&) const override {
    // The right and bottom edges are left out, so rectangles sharing an edge do not overlap: from
    // 10 to 12 covers 10 and 11. Equal corners cover nothing.
    return x >= left && x < right && y >= top && y < bottom;
  }
};
}  // namespace

std::unique_ptr<Shape> MakeEllipse(Point centre, double rx, double ry, double angleDegrees) {
  return std::make_unique<EllipseShape>(centre, rx, ry, angleDegrees);
}

std::unique_ptr<Shape> MakeCapsule(Point a, Point b, double ra, double rb) {
  return std::make_unique<CapsuleShape>(a, b, ra, rb);
}

std::unique_ptr<Shape> MakePolygon(std::vector<Point> points) {
  return std::make_unique<PolygonShape>(std::move(points));
}

std::unique_ptr<Shape> MakeRidge(std::vector<Point> points, double bottomRow) {
  return std::make_unique<RidgeShape>(std::move(points), bottomRow);
}

std::unique_ptr<Shape> MakeHeart(Point centre, double width, double height) {
  return std::make_unique<HeartShape>(centre, width, height);
}

std::unique_ptr<Shape> MakeCrescent(Point centre, double r, Point offset, double cutRadius) {
  return std::make_unique<CrescentShape>(centre, r, offset, cutRadius);
}

std::unique_ptr<Shape> MakeRect(Point a, Point b) { return std::make_unique<RectShape>(a, b); }

}  // namespace tools
