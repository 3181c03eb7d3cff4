#include "tools/picture_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

#include "assets/sprite_layout.h"
#include "tools/tool_support.h"

namespace tools {
namespace {

constexpr int kWidth = kPictureWidth;
constexpr int kHeight = kPictureHeight;
constexpr double kPi = 3.14159265358979323846;

// 4 x 4 ordered dither thresholds.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Vec3 {
  double x = 0, y = 0, z = 1;
};

Vec3 Normalize(Vec3 v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 0) return {0, 0, 1};
  return {v.x / length, v.y / length, v.z / length};
}

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Point {
  double x = 0, y = 0;
};

struct Ramp {
  int first = 0;
  int count = 1;
};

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

class EllipseShape final : public Shape {
 public:
  EllipseShape(Point centre, double rx, double ry, double angleDegrees)
      : centre_(centre), rx_(rx), ry_(ry) {
    double angle = angleDegrees * kPi / 180.0;
    cos_ = std::cos(angle);
    sin_ = std::sin(angle);
    double extent = std::max(rx, ry);
    left = centre.x - extent;
    right = centre.x + extent;
    top = centre.y - extent;
    bottom = centre.y + extent;
  }
  bool Cover(double x, double y, Geometry& geometry) const override {
    double dx = x - centre_.x, dy = y - centre_.y;
    double u = (dx * cos_ + dy * sin_) / rx_;
    double v = (-dx * sin_ + dy * cos_) / ry_;
    double r2 = u * u + v * v;
    if (r2 > 1.0) return false;
    geometry.hasNormal = true;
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
    double along = length2 > 0 ? ((x - a_.x) * ex + (y - a_.y) * ey) / length2 : 0;
    along = std::clamp(along, 0.0, 1.0);
    double px = a_.x + ex * along, py = a_.y + ey * along;
    double radius = ra_ + (rb_ - ra_) * along;
    double dx = x - px, dy = y - py;
    double d2 = dx * dx + dy * dy;
    if (d2 > radius * radius) return false;
    double nx = dx / radius, ny = dy / radius;
    geometry.hasNormal = true;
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
    for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {
      const Point& p = points_[i];
      const Point& q = points_[j];
      if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) {
        inside = !inside;
      }
    }
    if (inside) geometry.radial = RadialOf(x, y);
    return inside;
  }

 private:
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
    std::sort(points_.begin(), points_.end(), [](Point a, Point b) { return a.x < b.x; });
    left = points_.front().x;
    right = points_.back().x;
    top = bottomRow;
    for (const Point& p : points_) top = std::min(top, p.y);
    bottom = bottomRow;
  }
  bool Cover(double x, double y, Geometry&) const override {
    if (x < points_.front().x || x > points_.back().x) return false;
    size_t i = 1;
    while (i + 1 < points_.size() && points_[i].x < x) ++i;
    const Point& p = points_[i - 1];
    const Point& q = points_[i];
    double f = q.x > p.x ? (x - p.x) / (q.x - p.x) : 0;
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
    double v = -((y - top) / h_ * 2.25 - 1.25);
    double a = u * u + v * v - 1;
    if (a * a * a - u * u * v * v * v > 0) return false;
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
    return x >= left && x < right && y >= top && y < bottom;
  }
};

enum class ShadeMode { kFlat, kVertical, kHorizontal, kSphere, kPillow, kRadial, kTop };

struct Paint {
  Ramp ramp;
  ShadeMode mode = ShadeMode::kFlat;
  double flatT = 0.5;
  double t0 = 0, t1 = 1;
  double ambient = 0.25;
  double shine = 0;
  double texture = 0;
  double grain = 3;
  double pillowRadius = 6;
  double depth = 12;
  bool dither = true;
  int edgeColour = -1;  // the shape's own boundary pixels, when 0..255
  bool behind = false;  // only where the picture is still 0
  int overFirst = -1, overCount = 0;  // only over pixels of this ramp
  bool ownLight = false;
  Vec3 light;
};

struct Transform {
  Point offset;
  bool mirror = false;
  double mirrorAxis = 0;
  Point Apply(Point p) const {
    if (mirror) p.x = 2 * mirrorAxis - p.x;
    return {p.x + offset.x, p.y + offset.y};
  }
};

struct Figure {
  bool active = false;
  bool sprite = false;
  int number = -1;
  int picture = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the rectangle
  int outline = -2;                    // -2 none, -1 the bordering ramp's darkest, else index
  std::vector<uint8_t> drawn;          // 64000 flags
};

struct Macro {
  std::vector<std::pair<int, std::string>> lines;  // line number, text
};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

double Lattice(int x, int y, uint32_t seed) {
  return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xffff) / 65535.0;
}

double ValueNoise(double x, double y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  double fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Squared Euclidean distance transform in one dimension (Felzenszwalb).
void Distance1D(const std::vector<double>& f, std::vector<double>& d) {
  size_t n = f.size();
  std::vector<size_t> v(n);
  std::vector<double> z(n + 1);
  size_t k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  for (size_t q = 1; q < n; ++q) {
    double s;
    while (true) {
      double qd = static_cast<double>(q), vd = static_cast<double>(v[k]);
      s = ((f[q] + qd * qd) - (f[v[k]] + vd * vd)) / (2 * qd - 2 * vd);
      if (s <= z[k] && k > 0) {
        --k;
      } else {
        break;
      }
    }
    if (s <= z[k]) {
      v[0] = q;
      z[0] = -std::numeric_limits<double>::infinity();
      z[1] = std::numeric_limits<double>::infinity();
      k = 0;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (size_t q = 0; q < n; ++q) {
    double qd = static_cast<double>(q);
    while (z[k + 1] < qd) ++k;
    double diff = qd - static_cast<double>(v[k]);
    d[q] = diff * diff + f[v[k]];
  }
}

// Distance of every inside pixel to the nearest outside pixel, in pixels.
std::vector<double> DistanceToEdge(const std::vector<uint8_t>& inside, int width, int height) {
  const double kFar = 1e12;
  std::vector<double> grid(static_cast<size_t>(width * height));
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = inside[i] ? kFar : 0;
  std::vector<double> f, d;
  f.resize(static_cast<size_t>(std::max(width, height)));
  d.resize(f.size());
  for (int x = 0; x < width; ++x) {
    f.assign(static_cast<size_t>(height), 0);
    d.assign(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) f[static_cast<size_t>(y)] = grid[static_cast<size_t>(y * width + x)];
    Distance1D(f, d);
    for (int y = 0; y < height; ++y) grid[static_cast<size_t>(y * width + x)] = d[static_cast<size_t>(y)];
  }
  for (int y = 0; y < height; ++y) {
    f.assign(grid.begin() + y * width, grid.begin() + (y + 1) * width);
    d.assign(static_cast<size_t>(width), 0);
    Distance1D(f, d);
    for (int x = 0; x < width; ++x) grid[static_cast<size_t>(y * width + x)] = std::sqrt(d[static_cast<size_t>(x)]);
  }
  return grid;
}

class ScriptRunner {
 public:
  explicit ScriptRunner(std::string path) : path_(std::move(path)) {
    rampOf_.fill(-1);
  }

  PictureSet Run() {
    std::vector<std::string> lines = SplitLines(ReadTextFile(path_));
    std::vector<std::pair<int, std::string>> numbered;
    for (size_t i = 0; i < lines.size(); ++i) numbered.emplace_back(static_cast<int>(i + 1), lines[i]);
    Execute(numbered, 0);
    if (figure_.active) Fail(Where(lastLine_) + "the last figure has no 'endfigure'");
    if (defining_) Fail(Where(lastLine_) + "the last 'define' has no 'enddef'");
    return std::move(result_);
  }

 private:
  std::string Where(int line) const { return path_ + ":" + std::to_string(line) + ": "; }
  [[noreturn]] void Error(const std::string& message) const { Fail(Where(line_) + message); }

  void Execute(const std::vector<std::pair<int, std::string>>& lines, int depth) {
    if (depth > 8) Error("macros nest too deeply");
    for (size_t i = 0; i < lines.size(); ++i) {
      line_ = lines[i].first;
      lastLine_ = line_;
      const std::string& text = lines[i].second;
      if (bitmapRows_ >= 0) {
        std::vector<std::string> tokens = Tokenize(text);
        if (!tokens.empty() && tokens[0] == "endbitmap") {
          bitmapRows_ = -1;
        } else {
          DrawBitmapRow(text);
        }
        continue;
      }
      std::vector<std::string> tokens = Tokenize(text);
      if (tokens.empty()) continue;
      if (defining_) {
        if (tokens[0] == "enddef") {
          defining_ = false;
        } else {
          macros_[macroName_].lines.push_back(lines[i]);
        }
        continue;
      }
      Command(tokens, depth);
    }
  }

  // ---- argument parsing ----

  double Number(const std::string& token) const {
    char* end = nullptr;
    double value = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') Error("'" + token + "' is not a number");
    return value;
  }

  int Integer(const std::string& token) const {
    double value = Number(token);
    if (value != std::floor(value)) Error("'" + token + "' is not a whole number");
    return static_cast<int>(value);
  }

  std::vector<double> NumberList(const std::string& token, size_t count) const {
    std::vector<double> values;
    size_t start = 0;
    while (true) {
      size_t comma = token.find(',', start);
      values.push_back(Number(token.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (values.size() != count) {
      Error("'" + token + "' should be " + std::to_string(count) + " numbers joined by commas");
    }
    return values;
  }

  Point RawPoint(const std::string& token) const {
    std::vector<double> v = NumberList(token, 2);
    return {v[0], v[1]};
  }

  Point At(const std::string& token) const {
    Point p = transform_.Apply(RawPoint(token));
    return {p.x + origin_.x, p.y + origin_.y};
  }

  int ColourIndex(const std::string& text) const {
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
      int index = Integer(text);
      if (index < 0 || index > 255) Error("a palette index is 0..255");
      return index;
    }
    const Ramp& ramp = RampNamed(text.substr(0, colon));
    int k = Integer(text.substr(colon + 1));
    if (k < 0) k += ramp.count;
    if (k < 0 || k >= ramp.count) Error("'" + text + "' lies outside its ramp");
    return ramp.first + k;
  }

  const Ramp& RampNamed(const std::string& name) const {
    auto it = ramps_.find(name);
    if (it == ramps_.end()) Error("no ramp is named '" + name + "'");
    return it->second;
  }

  // Splits "key=value" options off the end of a command.
  std::map<std::string, std::string> Options(std::vector<std::string>& tokens) const {
    std::map<std::string, std::string> options;
    while (!tokens.empty()) {
      size_t eq = tokens.back().find('=');
      if (eq == std::string::npos) break;
      options[tokens.back().substr(0, eq)] = tokens.back().substr(eq + 1);
      tokens.pop_back();
    }
    return options;
  }

  Paint PaintFrom(std::map<std::string, std::string>& options) const {
    Paint paint;
    bool hasColour = false;
    auto take = [&](const char* key, std::string& value) {
      auto it = options.find(key);
      if (it == options.end()) return false;
      value = it->second;
      options.erase(it);
      return true;
    };
    std::string value;
    if (take("ramp", value)) {
      paint.ramp = RampNamed(value);
      hasColour = true;
    }
    if (take("colour", value)) {
      paint.ramp = {ColourIndex(value), 1};
      hasColour = true;
    }
    if (!hasColour) Error("a shape needs ramp=NAME or colour=INDEX");
    if (take("shade", value)) {
      static const std::map<std::string, ShadeMode> kModes = {
          {"flat", ShadeMode::kFlat},     {"vertical", ShadeMode::kVertical},
          {"horizontal", ShadeMode::kHorizontal}, {"sphere", ShadeMode::kSphere},
          {"pillow", ShadeMode::kPillow}, {"radial", ShadeMode::kRadial},
          {"top", ShadeMode::kTop}};
      auto it = kModes.find(value);
      if (it == kModes.end()) Error("unknown shade '" + value + "'");
      paint.mode = it->second;
    }
    if (take("t", value)) paint.flatT = Number(value);
    if (take("t0", value)) paint.t0 = Number(value);
    if (take("t1", value)) paint.t1 = Number(value);
    if (take("ambient", value)) paint.ambient = Number(value);
    if (take("shine", value)) paint.shine = Number(value);
    if (take("texture", value)) paint.texture = Number(value);
    if (take("grain", value)) paint.grain = std::max(0.5, Number(value));
    if (take("radius", value)) paint.pillowRadius = std::max(0.5, Number(value));
    if (take("depth", value)) paint.depth = std::max(0.5, Number(value));
    if (take("dither", value)) paint.dither = value != "off";
    if (take("edge", value)) paint.edgeColour = ColourIndex(value);
    if (take("behind", value)) paint.behind = value != "off";
    if (take("light", value)) {
      std::vector<double> v = NumberList(value, 3);
      paint.ownLight = true;
      paint.light = Normalize({v[0], v[1], v[2]});
    }
    if (take("over", value)) {
      const Ramp& over = RampNamed(value);
      paint.overFirst = over.first;
      paint.overCount = over.count;
    }
    return paint;
  }

  void NoOptionsLeft(const std::map<std::string, std::string>& options) const {
    if (!options.empty()) Error("unknown option '" + options.begin()->first + "'");
  }

  void NeedArgs(const std::vector<std::string>& tokens, size_t count) const {
    if (tokens.size() != count + 1) {
      Error("'" + tokens[0] + "' takes " + std::to_string(count) + " arguments");
    }
  }

  // ---- commands ----

  void Command(std::vector<std::string> tokens, int depth) {
    const std::string name = tokens[0];
    if (name == "colour") {
      NeedArgs(tokens, 2);
      int index = Integer(tokens[1]);
      if (index < 0 || index > 255) Error("a palette index is 0..255");
      SetEntry(index, NumberList(tokens[2], 3));
    } else if (name == "ramp") {
      DefineRamp(tokens);
    } else if (name == "light") {
      NeedArgs(tokens, 1);
      std::vector<double> v = NumberList(tokens[1], 3);
      light_ = Normalize({v[0], v[1], v[2]});
    } else if (name == "seed") {
      NeedArgs(tokens, 1);
      seed_ = static_cast<uint32_t>(Integer(tokens[1]));
    } else if (name == "picture") {
      NeedArgs(tokens, 1);
      if (figure_.active) Error("'picture' inside a figure");
      if (tokens[1] == "first") {
        picture_ = 0;
      } else if (tokens[1] == "second") {
        picture_ = 1;
      } else {
        Error("the pictures are 'first' and 'second'");
      }
      origin_ = {0, 0};
    } else if (name == "figure") {
      BeginFigure(tokens);
    } else if (name == "endfigure") {
      EndFigure();
    } else if (name == "origin") {
      NeedArgs(tokens, 1);
      Point p = RawPoint(tokens[1]);
      origin_ = {figureOrigin_.x + p.x, figureOrigin_.y + p.y};
    } else if (name == "define") {
      NeedArgs(tokens, 1);
      if (macros_.count(tokens[1])) Error("'" + tokens[1] + "' is defined twice");
      macros_[tokens[1]] = {};
      macroName_ = tokens[1];
      defining_ = true;
    } else if (name == "use") {
      UseMacro(tokens, depth);
    } else if (name == "key") {
      NeedArgs(tokens, 2);
      if (tokens[1].size() != 1 || tokens[1] == ".") Error("a key is one character other than '.'");
      keys_[static_cast<unsigned char>(tokens[1][0])] = ColourIndex(tokens[2]);
    } else if (name == "bitmap") {
      NeedArgs(tokens, 1);
      bitmapAt_ = At(tokens[1]);
      bitmapRows_ = 0;
    } else if (name == "pixels") {
      if (tokens.size() < 3) Error("'pixels' takes a colour and points");
      int colour = ColourIndex(tokens[1]);
      for (size_t i = 2; i < tokens.size(); ++i) {
        Point p = At(tokens[i]);
        Plot(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), colour);
      }
    } else if (name == "line") {
      DrawLine(tokens);
    } else if (name == "scatter") {
      Scatter(tokens);
    } else {
      DrawShape(tokens);
    }
  }

  void SetEntry(int index, const std::vector<double>& rgb) {
    for (int c = 0; c < 3; ++c) {
      double v = std::round(rgb[static_cast<size_t>(c)]);
      if (v < 0 || v > 63) Error("palette components are 0..63");
      result_.palette[static_cast<size_t>(index * 3 + c)] = static_cast<uint8_t>(v);
    }
  }

  void DefineRamp(const std::vector<std::string>& tokens) {
    if (tokens.size() < 6) Error("'ramp NAME FIRST COUNT R,G,B R,G,B ...' needs two colours");
    const std::string& rampName = tokens[1];
    if (ramps_.count(rampName)) Error("ramp '" + rampName + "' is defined twice");
    int first = Integer(tokens[2]);
    int count = Integer(tokens[3]);
    if (first < 0 || count < 2 || first + count > 256) Error("the ramp does not fit the palette");
    std::vector<std::vector<double>> keys;
    for (size_t i = 4; i < tokens.size(); ++i) keys.push_back(NumberList(tokens[i], 3));
    for (int k = 0; k < count; ++k) {
      if (rampOf_[static_cast<size_t>(first + k)] >= 0) {
        Error("entry " + std::to_string(first + k) + " already belongs to a ramp");
      }
      double position = static_cast<double>(k) / (count - 1) * static_cast<double>(keys.size() - 1);
      size_t segment = std::min(keys.size() - 2, static_cast<size_t>(position));
      double f = position - static_cast<double>(segment);
      std::vector<double> rgb(3);
      for (size_t c = 0; c < 3; ++c) rgb[c] = keys[segment][c] + (keys[segment + 1][c] - keys[segment][c]) * f;
      SetEntry(first + k, rgb);
      rampOf_[static_cast<size_t>(first + k)] = first;
    }
    ramps_[rampName] = {first, count};
  }

  void BeginFigure(std::vector<std::string>& tokens) {
    if (figure_.active) Error("a figure inside a figure");
    std::map<std::string, std::string> options = Options(tokens);
    NeedArgs(tokens, 1);
    Figure figure;
    figure.active = true;
    figure.drawn.assign(64000, 0);
    SpriteRect rect;
    if (tokens[1] == "background") {
      rect = kBackgroundRect;
      figure.picture = 1;
    } else {
      int number = Integer(tokens[1]);
      if (number < 0 || number >= static_cast<int>(std::size(kSpriteLayout))) {
        Error("sprite figures are numbered 0..4");
      }
      rect = kSpriteLayout[number].rect;
      figure.picture = kSpriteLayout[number].picture == SourcePicture::kFirst ? 0 : 1;
      figure.sprite = true;
      figure.number = number;
      figure.outline = -1;
    }
    figure.x1 = rect.x1;
    figure.y1 = rect.y1;
    figure.x2 = rect.x2;
    figure.y2 = rect.y2;
    auto it = options.find("outline");
    if (it != options.end()) {
      figure.outline = it->second == "none" ? -2 : it->second == "auto" ? -1 : ColourIndex(it->second);
      options.erase(it);
    }
    NoOptionsLeft(options);
    if (figure.picture != picture_) {
      Error(std::string("this figure belongs to the ") + (figure.picture ? "second" : "first") +
            " picture");
    }
    figure_ = std::move(figure);
    figureOrigin_ = {static_cast<double>(rect.x1), static_cast<double>(rect.y1)};
    origin_ = figureOrigin_;
  }

  void EndFigure() {
    if (!figure_.active) Error("'endfigure' without a figure");
    std::vector<uint8_t>& pixels = result_.pixels[static_cast<size_t>(picture_)];
    if (figure_.outline != -2) {
      std::vector<std::pair<int, int>> ring;
      for (int y = figure_.y1; y < figure_.y2; ++y) {
        for (int x = figure_.x1; x < figure_.x2; ++x) {
          if (pixels[static_cast<size_t>(y * kWidth + x)] != 0) continue;
          int colour = -1;
          const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
          for (int k = 0; k < 4 && colour < 0; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
            size_t at = static_cast<size_t>(ny * kWidth + nx);
            if (!figure_.drawn[at]) continue;
            int neighbour = pixels[at];
            colour = figure_.outline >= 0 ? figure_.outline
                                          : std::max(1, rampOf_[static_cast<size_t>(neighbour)] >= 0
                                                            ? rampOf_[static_cast<size_t>(neighbour)]
                                                            : neighbour);
          }
          if (colour >= 0) {
            if (x == figure_.x1 || x == figure_.x2 - 1 || y == figure_.y1 || y == figure_.y2 - 1) {
              Error("figure " + std::to_string(figure_.number) +
                    ": its outline reaches the rectangle's edge at " + std::to_string(x) + "," +
                    std::to_string(y));
            }
            ring.emplace_back(y * kWidth + x, colour);
          }
        }
      }
      for (auto [at, colour] : ring) pixels[static_cast<size_t>(at)] = static_cast<uint8_t>(colour);
    }
    figure_ = {};
    origin_ = {0, 0};
    figureOrigin_ = {0, 0};
  }

  void UseMacro(std::vector<std::string>& tokens, int depth) {
    std::map<std::string, std::string> options = Options(tokens);
    if (tokens.size() < 2 || tokens.size() > 3) Error("'use NAME [X,Y]'");
    auto it = macros_.find(tokens[1]);
    if (it == macros_.end()) Error("no macro is named '" + tokens[1] + "'");
    Transform saved = transform_;
    Point shift = tokens.size() == 3 ? RawPoint(tokens[2]) : Point{};
    auto mirror = options.find("mirror");
    if (mirror != options.end()) {
      // Mirror about a column of the macro's own coordinates.
      double axis = Number(mirror->second);
      Transform local;
      local.mirror = true;
      local.mirrorAxis = axis;
      local.offset = shift;
      // Compose: inner(p) = saved(local(p)).
      composed_.push_back(local);
      options.erase(mirror);
    } else {
      Transform local;
      local.offset = shift;
      composed_.push_back(local);
    }
    NoOptionsLeft(options);
    transform_ = ComposeAll(saved);
    int savedLine = line_;
    Execute(it->second.lines, depth + 1);
    line_ = savedLine;
    composed_.pop_back();
    transform_ = saved;
  }

  // The innermost macro's transform is applied first.
  Transform ComposeAll(const Transform& outer) const {
    const Transform& local = composed_.back();
    Transform result;
    // outer(local(p)) where both are mirror-then-offset maps.
    bool mirror = local.mirror != outer.mirror;
    result.mirror = mirror;
    if (!outer.mirror) {
      result.mirrorAxis = local.mirrorAxis;
      result.offset = {local.offset.x + outer.offset.x, local.offset.y + outer.offset.y};
    } else {
      // outer: x -> 2a - x + o; local: x -> m(x) + l
      // outer(local(x)) = 2a - (m(x) + l) + o
      double a = outer.mirrorAxis;
      if (local.mirror) {
        // m(x) = 2b - x: 2a - 2b + x - l + o, no mirror
        result.offset = {2 * a - 2 * local.mirrorAxis - local.offset.x + outer.offset.x,
                         local.offset.y + outer.offset.y};
      } else {
        // 2a - x - l + o: mirror about a, then shift by -l
        result.mirrorAxis = a;
        result.offset = {-local.offset.x + outer.offset.x, local.offset.y + outer.offset.y};
      }
    }
    return result;
  }

  bool Writable(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
    if (!figure_.active) return true;
    if (figure_.sprite) {
      return x > figure_.x1 && x < figure_.x2 - 1 && y > figure_.y1 && y < figure_.y2 - 1;
    }
    return x >= figure_.x1 && x < figure_.x2 && y >= figure_.y1 && y < figure_.y2;
  }

  void Plot(int x, int y, int colour) {
    if (!Writable(x, y)) {
      if (figure_.active && figure_.sprite) {
        Error("figure " + std::to_string(figure_.number) + " is cut by its rectangle at " +
              std::to_string(x) + "," + std::to_string(y));
      }
      return;
    }
    size_t at = static_cast<size_t>(y * kWidth + x);
    result_.pixels[static_cast<size_t>(picture_)][at] = static_cast<uint8_t>(colour);
    if (figure_.active) figure_.drawn[at] = colour != 0;
  }

  void DrawBitmapRow(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '.' || c == ' ') continue;
      auto it = keys_.find(c);
      if (it == keys_.end()) Error(std::string("no key for '") + text[i] + "'");
      Plot(static_cast<int>(std::floor(bitmapAt_.x)) + static_cast<int>(i),
           static_cast<int>(std::floor(bitmapAt_.y)) + bitmapRows_, it->second);
    }
    ++bitmapRows_;
  }

  void DrawLine(std::vector<std::string>& tokens) {
    std::map<std::string, std::string> options = Options(tokens);
    auto colourIt = options.find("colour");
    if (colourIt == options.end() || tokens.size() < 3) Error("'line X,Y X,Y ... colour=C'");
    int colour = ColourIndex(colourIt->second);
    options.erase(colourIt);
    NoOptionsLeft(options);
    for (size_t i = 2; i < tokens.size(); ++i) {
      Point a = At(tokens[i - 1]), b = At(tokens[i]);
      int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
      int x1 = static_cast<int>(std::floor(b.x)), y1 = static_cast<int>(std::floor(b.y));
      int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
      int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
      int error = dx + dy;
      while (true) {
        Plot(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * error;
        if (e2 >= dy) {
          error += dy;
          x0 += sx;
        }
        if (e2 <= dx) {
          error += dx;
          y0 += sy;
        }
      }
    }
  }

  void Scatter(std::vector<std::string>& tokens) {
    std::map<std::string, std::string> options = Options(tokens);
    std::string form = "dot";
    if (auto it = options.find("form"); it != options.end()) {
      form = it->second;
      options.erase(it);
    }
    Paint paint = PaintFrom(options);
    NoOptionsLeft(options);
    NeedArgs(tokens, 3);
    int count = Integer(tokens[1]);
    Point a = At(tokens[2]), b = At(tokens[3]);
    std::vector<uint8_t>& pixels = result_.pixels[static_cast<size_t>(picture_)];
    uint32_t state = seed_ * 2654435761u + static_cast<uint32_t>(line_);
    auto next = [&state]() {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) / 16777216.0;
    };
    for (int n = 0; n < count; ++n) {
      int x = static_cast<int>(std::floor(a.x + (b.x - a.x) * next()));
      int y = static_cast<int>(std::floor(a.y + (b.y - a.y) * next()));
      double t = paint.t0 + (paint.t1 - paint.t0) * next();
      int centre = Quantize(paint, t, x, y, false);
      std::vector<std::pair<int, int>> dots = {{0, 0}};
      if (form == "cross" || (form == "mixed" && next() < 0.25)) {
        dots = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      }
      bool clear = true;
      for (auto [dx, dy] : dots) {
        int px = x + dx, py = y + dy;
        if (!Writable(px, py)) {
          clear = false;
          break;
        }
        for (int oy = -1; oy <= 1 && clear; ++oy) {
          for (int ox = -1; ox <= 1; ++ox) {
            int qx = px + ox, qy = py + oy;
            if (qx < 0 || qy < 0 || qx >= kWidth || qy >= kHeight) continue;
            if (paint.behind && pixels[static_cast<size_t>(qy * kWidth + qx)] != 0) clear = false;
          }
        }
      }
      if (clear && paint.overFirst >= 0) {
        int under = pixels[static_cast<size_t>(y * kWidth + x)];
        clear = under >= paint.overFirst && under < paint.overFirst + paint.overCount;
      }
      if (!clear) continue;
      for (size_t k = 0; k < dots.size(); ++k) {
        int colour = k == 0 ? centre : Quantize(paint, t * 0.45, x, y, false);
        Plot(x + dots[k].first, y + dots[k].second, colour);
      }
    }
  }

  int Quantize(const Paint& paint, double t, int x, int y, bool dither) const {
    t = std::clamp(t, 0.0, 1.0);
    double v = t * (paint.ramp.count - 1);
    int i = static_cast<int>(std::floor(v));
    double f = v - i;
    if (dither) {
      double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
      if (f > threshold) ++i;
    } else if (f >= 0.5) {
      ++i;
    }
    return paint.ramp.first + std::clamp(i, 0, paint.ramp.count - 1);
  }

  std::unique_ptr<Shape> MakeShape(const std::vector<std::string>& tokens) const {
    const std::string& kind = tokens[0];
    auto need = [&](size_t count) { NeedArgs(tokens, count); };
    if (kind == "rect") {
      need(2);
      return std::make_unique<RectShape>(At(tokens[1]), At(tokens[2]));
    }
    if (kind == "ellipse") {
      need(2);
      Point radii = RawPoint(tokens[2]);
      return std::make_unique<EllipseShape>(At(tokens[1]), radii.x, radii.y,
                                            transform_.mirror ? -angle_ : angle_);
    }
    if (kind == "circle") {
      need(2);
      double r = Number(tokens[2]);
      return std::make_unique<EllipseShape>(At(tokens[1]), r, r, 0);
    }
    if (kind == "capsule") {
      if (tokens.size() != 4 && tokens.size() != 5) Error("'capsule X,Y X,Y R [R2]'");
      double ra = Number(tokens[3]);
      double rb = tokens.size() == 5 ? Number(tokens[4]) : ra;
      return std::make_unique<CapsuleShape>(At(tokens[1]), At(tokens[2]), ra, rb);
    }
    if (kind == "poly") {
      if (tokens.size() < 4) Error("a polygon needs three points");
      std::vector<Point> points;
      for (size_t i = 1; i < tokens.size(); ++i) points.push_back(At(tokens[i]));
      return std::make_unique<PolygonShape>(std::move(points));
    }
    if (kind == "ridge") {
      if (tokens.size() < 4) Error("'ridge BOTTOM X,Y X,Y ...'");
      std::vector<Point> points;
      for (size_t i = 2; i < tokens.size(); ++i) points.push_back(At(tokens[i]));
      return std::make_unique<RidgeShape>(std::move(points), Number(tokens[1]) + origin_.y);
    }
    if (kind == "heart") {
      need(2);
      Point size = RawPoint(tokens[2]);
      return std::make_unique<HeartShape>(At(tokens[1]), size.x, size.y);
    }
    if (kind == "crescent") {
      need(4);
      Point offset = RawPoint(tokens[3]);
      if (transform_.mirror) offset.x = -offset.x;
      return std::make_unique<CrescentShape>(At(tokens[1]), Number(tokens[2]), offset,
                                             Number(tokens[4]));
    }
    Error("unknown command '" + kind + "'");
  }

  void DrawShape(std::vector<std::string>& tokens) {
    std::map<std::string, std::string> options = Options(tokens);
    angle_ = 0;
    if (auto it = options.find("angle"); it != options.end()) {
      angle_ = Number(it->second);
      options.erase(it);
    }
    Paint paint = PaintFrom(options);
    NoOptionsLeft(options);
    std::unique_ptr<Shape> shape = MakeShape(tokens);

    // The shape's pixels in its bounding box, with one clear pixel around.
    int bx0 = static_cast<int>(std::floor(shape->left)) - 2;
    int by0 = static_cast<int>(std::floor(shape->top)) - 2;
    int bx1 = static_cast<int>(std::ceil(shape->right)) + 2;
    int by1 = static_cast<int>(std::ceil(shape->bottom)) + 2;
    int width = bx1 - bx0 + 1, height = by1 - by0 + 1;
    if (width <= 0 || height <= 0 || width > 4 * kWidth || height > 4 * kHeight) {
      Error("the shape has no sensible size");
    }
    std::vector<uint8_t> inside(static_cast<size_t>(width * height), 0);
    std::vector<Geometry> geometry(inside.size());
    std::vector<int> columnTop(static_cast<size_t>(width), std::numeric_limits<int>::max());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        size_t at = static_cast<size_t>(y * width + x);
        if (shape->Cover(bx0 + x + 0.5, by0 + y + 0.5, geometry[at])) {
          inside[at] = 1;
          columnTop[static_cast<size_t>(x)] = std::min(columnTop[static_cast<size_t>(x)], y);
        }
      }
    }
    std::vector<double> distance;
    bool pillow = paint.mode == ShadeMode::kPillow;
    if (paint.mode == ShadeMode::kSphere) {
      for (size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] && !geometry[i].hasNormal) pillow = true;
      }
    }
    if (pillow) distance = DistanceToEdge(inside, width, height);
    auto height01 = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
      double d = distance[static_cast<size_t>(y * width + x)] - 0.5;
      double r = paint.pillowRadius;
      double f = std::clamp(d / r, 0.0, 1.0);
      return r * std::sqrt(1 - (1 - f) * (1 - f));
    };
    const Vec3 light = paint.ownLight ? paint.light : light_;
    Vec3 halfway = Normalize({light.x, light.y, light.z + 1});

    std::vector<uint8_t>& pixels = result_.pixels[static_cast<size_t>(picture_)];
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        size_t at = static_cast<size_t>(y * width + x);
        if (!inside[at]) continue;
        int px = bx0 + x, py = by0 + y;
        if (px >= 0 && py >= 0 && px < kWidth && py < kHeight) {
          uint8_t current = pixels[static_cast<size_t>(py * kWidth + px)];
          if (paint.behind && current != 0) continue;
          if (paint.overFirst >= 0 &&
              (current < paint.overFirst || current >= paint.overFirst + paint.overCount)) {
            continue;
          }
        }
        double s = 0;
        switch (paint.mode) {
          case ShadeMode::kFlat:
            s = paint.flatT;
            break;
          case ShadeMode::kVertical:
            s = (py + 0.5 - shape->top) / std::max(1.0, shape->bottom - shape->top);
            break;
          case ShadeMode::kHorizontal:
            s = (px + 0.5 - shape->left) / std::max(1.0, shape->right - shape->left);
            break;
          case ShadeMode::kRadial:
            s = geometry[at].radial;
            break;
          case ShadeMode::kTop:
            s = std::min(1.0, (y - columnTop[static_cast<size_t>(x)]) / paint.depth);
            break;
          case ShadeMode::kSphere:
          case ShadeMode::kPillow: {
            Vec3 normal = geometry[at].normal;
            if (pillow) {
              normal = Normalize({-(height01(x + 1, y) - height01(x - 1, y)) / 2,
                                  -(height01(x, y + 1) - height01(x, y - 1)) / 2, 1});
            }
            double lambert = std::max(0.0, Dot(normal, light));
            s = paint.ambient + (1 - paint.ambient) * lambert;
            if (paint.shine > 0) s += paint.shine * std::pow(std::max(0.0, Dot(normal, halfway)), 24);
            break;
          }
        }
        double t = paint.mode == ShadeMode::kFlat ? s : paint.t0 + (paint.t1 - paint.t0) * s;
        if (paint.texture > 0) {
          double n = 0.6 * ValueNoise(px / paint.grain, py / paint.grain, seed_) +
                     0.4 * ValueNoise(px / (paint.grain * 0.4), py / (paint.grain * 0.4), seed_ + 7);
          t += paint.texture * (n - 0.5) * 2;
        }
        int colour = Quantize(paint, t, px, py, paint.dither);
        if (paint.edgeColour >= 0) {
          const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
          for (int k = 0; k < 4; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (!inside[static_cast<size_t>(ny * width + nx)]) colour = paint.edgeColour;
          }
        }
        Plot(px, py, colour);
      }
    }
  }

  std::string path_;
  PictureSet result_;
  std::map<std::string, Ramp> ramps_;
  std::array<int, 256> rampOf_{};
  std::map<std::string, Macro> macros_;
  std::map<unsigned char, int> keys_;
  std::vector<Transform> composed_;
  Transform transform_;
  Figure figure_;
  Point origin_, figureOrigin_, bitmapAt_;
  Vec3 light_ = Normalize({0.55, -0.65, 0.55});
  uint32_t seed_ = 1;
  double angle_ = 0;
  int picture_ = 0;
  int line_ = 0;
  int lastLine_ = 0;
  int bitmapRows_ = -1;
  bool defining_ = false;
  std::string macroName_;
};

}  // namespace

PictureSet RunPictureScript(const std::string& path) { return ScriptRunner(path).Run(); }

std::vector<uint8_t> EncodeRix(const std::array<uint8_t, 768>& palette,
                               const std::vector<uint8_t>& pixels) {
  static constexpr uint8_t kHeader[10] = {'R', 'I', 'X', '3', 320 & 0xff, 320 >> 8, 200, 0, 0xAF, 0x00};
  std::vector<uint8_t> bytes(10 + palette.size() + pixels.size());
  std::copy(std::begin(kHeader), std::end(kHeader), bytes.begin());
  std::copy(palette.begin(), palette.end(), bytes.begin() + 10);
  std::copy(pixels.begin(), pixels.end(), bytes.begin() + 10 + static_cast<std::ptrdiff_t>(palette.size()));
  return bytes;
}

}  // namespace tools
