/*
 * Interprets a text script that fills a palette and draws two pictures of palette indices.
 * RunPictureScript hands the path to a ScriptRunner, whose Execute sends each line to an open
 * bitmap, to a macro being defined, or to Command. Commands either change shared state (ramps,
 * keys, origin, transform, light, the open figure) or draw with the state as it stands, so a name
 * must be defined above the line that uses it. Drawn pixels pass through Plot, which applies the
 * figure's limits; only the outline that EndFigure adds is written directly. An error stops the
 * run with the script's path and line.
 */
#include "tools/picture_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "assets/sprite_layout.h"
#include "tools/picture_shading.h"
#include "tools/picture_shapes.h"
#include "tools/tool_support.h"

namespace tools {
namespace {

constexpr int kWidth = kPictureWidth;
constexpr int kHeight = kPictureHeight;

// A macro's placement: mirror first, then shift. With the axis at 10 and an offset of 5, x = 12
// becomes 8 and then 13. ComposeAll relies on this order.
struct Transform {
  Point offset;
  bool mirror = false;
  double mirrorAxis = 0;
  Point Apply(Point p) const {
    if (mirror) p.x = 2 * mirrorAxis - p.x;
    return {p.x + offset.x, p.y + offset.y};
  }
};

// The figure being drawn between 'figure' and 'endfigure'. A default-made one is inactive and
// stands for no figure at all, which is how EndFigure clears it.
struct Figure {
  bool active = false;
  bool sprite = false;
  // Stays -1 for the background, which has no number in the sprite layout.
  int number = -1;
  int picture = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the rectangle
  int outline = -2;                    // -2 none, -1 the bordering ramp's darkest, else index
  // Marks what this figure itself has drawn, so that its outline does not run round pixels that
  // were in the picture before.
  std::vector<uint8_t> drawn;          // 64000 flags
};

// The body is kept as text and run anew at each use. Its lines keep their numbers from the script,
// so an error inside a macro points at the definition.
struct Macro {
  std::vector<std::pair<int, std::string>> lines;  // line number, text
};

// Runs one script once: Run moves the finished pictures out, and definitions and drawing state
// stay in the object from line to line.
class ScriptRunner {
 public:
  explicit ScriptRunner(std::string path) : path_(std::move(path)) {
    // The array must not stay at its initial zeros, because 0 would say that every entry belongs
    // to a ramp starting at entry 0.
    rampOf_.fill(-1);
  }

  PictureSet Run() {
    std::vector<std::string> lines = SplitLines(ReadTextFile(path_));
    std::vector<std::pair<int, std::string>> numbered;
    for (size_t i = 0; i < lines.size(); ++i) numbered.emplace_back(static_cast<int>(i + 1), lines[i]);
    Execute(numbered, 0);
    // A figure left open would never get its outline, so the end of the script is checked for it,
    // as for an open macro.
    if (figure_.active) Fail(Where(lastLine_) + "the last figure has no 'endfigure'");
    if (defining_) Fail(Where(lastLine_) + "the last 'define' has no 'enddef'");
    return std::move(result_);
  }

 private:
  std::string Where(int line) const { return path_ + ":" + std::to_string(line) + ": "; }
  // Does not return, so callers go on with the checked value straight after the test, without an
  // else branch.
  [[noreturn]] void Error(const std::string& message) const { Fail(Where(line_) + message); }

  // Runs the script itself at depth 0 and each macro body one level deeper, so a body may hold any
  // command. The checks go in a fixed order: an open bitmap takes the line first, then an open
  // definition, and only then is it a command.
  void Execute(const std::vector<std::pair<int, std::string>>& lines, int depth) {
    // Eight levels of macros may run inside one another. The limit also ends a macro that uses
    // itself, which would otherwise recurse until the stack ran out.
    if (depth > 8) Error("macros nest too deeply");
    for (size_t i = 0; i < lines.size(); ++i) {
      line_ = lines[i].first;
      lastLine_ = line_;
      const std::string& text = lines[i].second;
      // Comes before the test for empty lines, because a blank line inside a bitmap is a row of
      // its own.
      if (bitmapRows_ >= 0) {
        std::vector<std::string> tokens = Tokenize(text);
        if (!tokens.empty() && tokens[0] == "endbitmap") {
          bitmapRows_ = -1;
        } else {
          // Gets the raw text and not the tokens, since spaces hold their columns in a row.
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
          // Stored without being run or checked; mistakes in a body show up when it is used.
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
    // The whole token has to be consumed: "12px" stops at the p and is refused, as is an empty
    // token.
    if (end == token.c_str() || *end != '\0') Error("'" + token + "' is not a number");
    return value;
  }

  // Goes by value and not by spelling: "3.0" is accepted as 3, while "3.5" is an error.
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
      // At the last number comma is npos and the length runs past the end, which substr cuts to
      // what is left. A trailing comma leaves an empty piece, which Number refuses.
      values.push_back(Number(token.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (values.size() != count) {
      Error("'" + token + "' should be " + std::to_string(count) + " numbers joined by commas");
    }
    return values;
  }

  // The numbers as written, without transform, origin or aspect; used for sizes and shifts as well
  // as for points.
  Point RawPoint(const std::string& token) const {
    std::vector<double> v = NumberList(token, 2);
    return {v[0], v[1]};
  }

  // The pixel that a point names. Points are measured on the screen, in pixel
  // widths both ways, from the origin, which is a pixel: with tall pixels a
  // drawing keeps its proportions as it is shown.
  Point At(const std::string& token) const {
    Point p = transform_.Apply(RawPoint(token));
    // Only the distance from the origin is divided by the aspect, as the origin is already a
    // pixel. With aspect 1.2 and the origin in row 50, y = 12 lands 10 rows lower, in row 60.
    return {p.x + origin_.x, p.y / aspect_ + origin_.y};
  }

  // A point of a shape: the same pixel, on the screen's scale (see Canvas).
  Point ScreenAt(const std::string& token) const {
    Point p = At(token);
    // Scales the whole row number back, the origin's share included: row 60 at aspect 1.2 becomes
    // 72.
    return {p.x, p.y * aspect_};
  }

  // Reads either a plain index or NAME:K, the K-th entry of a ramp.
  int ColourIndex(const std::string& text) const {
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
      int index = Integer(text);
      if (index < 0 || index > 255) Error("a palette index is 0..255");
      return index;
    }
    const Ramp& ramp = RampNamed(text.substr(0, colon));
    int k = Integer(text.substr(colon + 1));
    // Negative positions count from the ramp's end: in a ramp of 8 entries, -1 is entry 7. The
    // range is checked afterwards, so -9 is still refused.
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
    // Works from the end and stops at the first token without '=', so options have to follow all
    // arguments. The tokens are removed, which lets NeedArgs count only what remains. Where a key
    // is given twice the leftmost one stays, as it is stored last.
    while (!tokens.empty()) {
      size_t eq = tokens.back().find('=');
      if (eq == std::string::npos) break;
      options[tokens.back().substr(0, eq)] = tokens.back().substr(eq + 1);
      tokens.pop_back();
    }
    return options;
  }

  // Takes the options it knows out of the map and leaves the others. Callers pass the rest to
  // NoOptionsLeft, so a misspelt option is an error instead of being ignored.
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
      // A single colour is a ramp of one entry, so the shading needs no separate case. It is read
      // after ramp= and replaces it where both are given.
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
    // The lower bound of 0.5, here and for the next two, keeps zero and negative sizes out of the
    // paint.
    if (take("grain", value)) paint.grain = std::max(0.5, Number(value));
    if (take("radius", value)) paint.pillowRadius = std::max(0.5, Number(value));
    if (take("depth", value)) paint.depth = std::max(0.5, Number(value));
    if (take("dither", value)) {
      if (value == "on") {
        paint.ditherWidth = 1;
      } else if (value == "off") {
        paint.ditherWidth = 0;
      } else {
        paint.ditherWidth = Number(value);
        if (paint.ditherWidth < 0 || paint.ditherWidth > 1) Error("dither= is on, off or a share 0..1");
      }
    }
    if (take("edge", value)) paint.edgeColour = ColourIndex(value);
    // Any value other than "off" turns this on.
    if (take("behind", value)) paint.behind = value != "off";
    if (take("light", value)) {
      std::vector<double> v = NumberList(value, 3);
      paint.ownLight = true;
      // Only the direction counts, not the length of the three numbers.
      paint.light = Normalize({v[0], v[1], v[2]});
    }
    if (take("over", value)) {
      const Ramp& over = RampNamed(value);
      // Kept as a range of palette entries, so that a pixel can be tested by its index alone.
      paint.overFirst = over.first;
      paint.overCount = over.count;
    }
    return paint;
  }

  void NoOptionsLeft(const std::map<std::string, std::string>& options) const {
    if (!options.empty()) Error("unknown option '" + options.begin()->first + "'");
  }

  // The name in tokens[0] is not an argument, hence the 1. Commands with options must take them
  // off first, or they would be counted.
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
      // Sets the entry without claiming it for a ramp, so automatic outlines treat it as a colour
      // of its own unless a ramp holds it.
      SetEntry(index, NumberList(tokens[2], 3));
    } else if (name == "ramp") {
      DefineRamp(tokens);
    } else if (name == "light") {
      NeedArgs(tokens, 1);
      std::vector<double> v = NumberList(tokens[1], 3);
      light_ = Normalize({v[0], v[1], v[2]});
    } else if (name == "aspect") {
      NeedArgs(tokens, 1);
      aspect_ = Number(tokens[1]);
      // The lower limit also keeps At from dividing by zero.
      if (aspect_ < 0.25 || aspect_ > 4) Error("a pixel's aspect is 0.25..4");
    } else if (name == "seed") {
      NeedArgs(tokens, 1);
      seed_ = static_cast<uint32_t>(Integer(tokens[1]));
    } else if (name == "picture") {
      NeedArgs(tokens, 1);
      // The figure's rectangle, its flags and the outline to come all refer to the current
      // picture, so it must not change before 'endfigure'.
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
      // Counted from the figure's corner and not from the previous origin, so repeated commands do
      // not add up. The numbers are pixels and rows, not corrected for the aspect.
      origin_ = {figureOrigin_.x + p.x, figureOrigin_.y + p.y};
    } else if (name == "define") {
      NeedArgs(tokens, 1);
      if (macros_.count(tokens[1])) Error("'" + tokens[1] + "' is defined twice");
      // Makes the entry at once, so a macro with an empty body exists too.
      macros_[tokens[1]] = {};
      macroName_ = tokens[1];
      defining_ = true;
    } else if (name == "use") {
      UseMacro(tokens, depth);
    } else if (name == "key") {
      NeedArgs(tokens, 2);
      // The dot is reserved: in a bitmap it leaves the pixel as it is.
      if (tokens[1].size() != 1 || tokens[1] == ".") Error("a key is one character other than '.'");
      keys_[static_cast<unsigned char>(tokens[1][0])] = ColourIndex(tokens[2]);
    } else if (name == "bitmap") {
      NeedArgs(tokens, 1);
      bitmapAt_ = At(tokens[1]);
      // From the next line on, Execute treats the script as bitmap rows. The corner has been
      // worked out above with the present transform and origin.
      bitmapRows_ = 0;
    } else if (name == "pixels") {
      if (tokens.size() < 3) Error("'pixels' takes a colour and points");
      int colour = ColourIndex(tokens[1]);
      for (size_t i = 2; i < tokens.size(); ++i) {
        Point p = At(tokens[i]);
        // floor rounds down on both sides of zero; a plain cast would move -0.5 to pixel 0 and
        // draw what lies outside the picture.
        Plot(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), colour);
      }
    } else if (name == "line") {
      DrawLine(tokens);
    } else if (name == "scatter") {
      Scatter(tokens);
    } else {
      // Every other word is taken for a shape; MakeShape reports it if it is none.
      DrawShape(tokens);
    }
  }

  void SetEntry(int index, const std::vector<double>& rgb) {
    for (int c = 0; c < 3; ++c) {
      double v = std::round(rgb[static_cast<size_t>(c)]);
      // Tested after rounding, so 63.4 is stored as 63 and 63.5 is refused. The limit is that of
      // the VGA palette's 6-bit components.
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
    // At least two entries, because the position below is divided by count - 1.
    if (first < 0 || count < 2 || first + count > 256) Error("the ramp does not fit the palette");
    std::vector<std::vector<double>> keys;
    for (size_t i = 4; i < tokens.size(); ++i) keys.push_back(NumberList(tokens[i], 3));
    for (int k = 0; k < count; ++k) {
      // An entry may have only one ramp, since rampOf_ can name just one for the outline.
      if (rampOf_[static_cast<size_t>(first + k)] >= 0) {
        Error("entry " + std::to_string(first + k) + " already belongs to a ramp");
      }
      // Spreads the given colours evenly over the entries. With 5 entries and 3 colours, entry 1
      // lies at 1/4 * 2 = 0.5, halfway between the first two.
      double position = static_cast<double>(k) / (count - 1) * static_cast<double>(keys.size() - 1);
      // The last entry lies exactly on the last colour; the limit keeps it in the final segment
      // with f = 1 and so avoids reading past the list. In the example entry 4 has position 2 and
      // uses segment 1.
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
    // Filled and checked as a local first; the runner's figure changes only when everything fits.
    Figure figure;
    figure.active = true;
    figure.drawn.assign(64000, 0);
    SpriteRect rect;
    if (tokens[1] == "background") {
      // The background is clipped at its rectangle without an error and has no outline unless one
      // is asked for; a sprite gets the automatic outline by default and must not be cut.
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
    // The script has to select the matching picture beforehand; without a 'picture' command the
    // first one is current.
    if (figure.picture != picture_) {
      Error(std::string("this figure belongs to the ") + (figure.picture ? "second" : "first") +
            " picture");
    }
    figure_ = std::move(figure);
    figureOrigin_ = {static_cast<double>(rect.x1), static_cast<double>(rect.y1)};
    // Coordinates in the figure start at its rectangle's corner, so the drawing commands need not
    // know where the sprite lies in the picture.
    origin_ = figureOrigin_;
  }

  // Adds the outline to the clear pixels that touch the figure, then returns to drawing on the
  // whole picture. The ring is not flagged as drawn, so it stays one pixel wide.
  void EndFigure() {
    if (!figure_.active) Error("'endfigure' without a figure");
    std::vector<uint8_t>& pixels = result_.pixels[static_cast<size_t>(picture_)];
    if (figure_.outline != -2) {
      std::vector<std::pair<int, int>> ring;
      for (int y = figure_.y1; y < figure_.y2; ++y) {
        for (int x = figure_.x1; x < figure_.x2; ++x) {
          // Only clear pixels take the outline; anything already painted is left alone.
          if (pixels[static_cast<size_t>(y * kWidth + x)] != 0) continue;
          int colour = -1;
          // Four direct neighbours, no diagonals. The first drawn one in the order left, right,
          // up, down decides the colour.
          const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
          for (int k = 0; k < 4 && colour < 0; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
            size_t at = static_cast<size_t>(ny * kWidth + nx);
            if (!figure_.drawn[at]) continue;
            int neighbour = pixels[at];
            // The automatic outline takes the first entry of the neighbour's ramp: beside entry 20
            // of a ramp starting at 16 it is 16. A colour without a ramp outlines itself. The
            // maximum with 1 keeps the ring visible, as index 0 is clear.
            colour = figure_.outline >= 0 ? figure_.outline
                                          : std::max(1, rampOf_[static_cast<size_t>(neighbour)] >= 0
                                                            ? rampOf_[static_cast<size_t>(neighbour)]
                                                            : neighbour);
          }
          if (colour >= 0) {
            // The ring may not lie on the rectangle's outermost pixels. With x1 = 100, a pixel
            // drawn in column 101 asks for an outline in column 100 and fails; one in column 102
            // passes.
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
    // The transform of all macros around this one, already composed into a single map.
    Transform saved = transform_;
    Point shift = tokens.size() == 3 ? RawPoint(tokens[2]) : Point{};
    auto mirror = options.find("mirror");
    if (mirror != options.end()) {
      // Mirror about a column of the macro's own coordinates.
      double axis = Number(mirror->second);
      Transform local;
      local.mirror = true;
      // The axis is in the macro's own coordinates because mirroring comes before the shift.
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
    // ComposeAll reads the top of composed_, so the local transform must have been pushed before
    // this call.
    transform_ = ComposeAll(saved);
    int savedLine = line_;
    Execute(it->second.lines, depth + 1);
    line_ = savedLine;
    composed_.pop_back();
    // Only the transform is put back. An origin, seed, light or aspect set in the body stays in
    // force after the macro.
    transform_ = saved;
  }

  // The innermost macro's transform is applied first.
  Transform ComposeAll(const Transform& outer) const {
    // The newest entry is enough: outer already contains the levels below it.
    const Transform& local = composed_.back();
    Transform result;
    // outer(local(p)) where both are mirror-then-offset maps.
    bool mirror = local.mirror != outer.mirror;
    // Two mirrors cancel out, so the result mirrors only if exactly one of the two does.
    result.mirror = mirror;
    if (!outer.mirror) {
      // The local axis can stay as it is, because both offsets are added after mirroring.
      result.mirrorAxis = local.mirrorAxis;
      result.offset = {local.offset.x + outer.offset.x, local.offset.y + outer.offset.y};
    } else {
      // outer: x -> 2a - x + o; local: x -> m(x) + l
      // outer(local(x)) = 2a - (m(x) + l) + o
      double a = outer.mirrorAxis;
      // For example, with outer axis 50, local axis 20 and no offsets, x = 5 goes to 35 and then
      // 65; the combined shift of 100 - 40 = 60 gives the same.
      if (local.mirror) {
        // m(x) = 2b - x: 2a - 2b + x - l + o, no mirror
        result.offset = {2 * a - 2 * local.mirrorAxis - local.offset.x + outer.offset.x,
                         local.offset.y + outer.offset.y};
      } else {
        // 2a - x - l + o: mirror about a, then shift by -l
        result.mirrorAxis = a;
        // The mirror turns the local shift round. With axis 50 and a local shift of 10, x = 5 goes
        // to 15 and then 85, which is also 95 - 10.
        result.offset = {-local.offset.x + outer.offset.x, local.offset.y + outer.offset.y};
      }
    }
    return result;
  }

  // Tells whether a pixel may be drawn now. Without a figure that is the whole picture, for the
  // background its full rectangle, and for a sprite the rectangle less its border pixels: columns
  // 101 to 108 where x1 = 100 and x2 = 110.
  bool Writable(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
    if (!figure_.active) return true;
    if (figure_.sprite) {
      return x > figure_.x1 && x < figure_.x2 - 1 && y > figure_.y1 && y < figure_.y2 - 1;
    }
    return x >= figure_.x1 && x < figure_.x2 && y >= figure_.y1 && y < figure_.y2;
  }

  void Plot(int x, int y, int colour) {
    // A sprite that leaves its rectangle stops the script, as it would be shown cut off; elsewhere
    // pixels outside are dropped.
    if (!Writable(x, y)) {
      if (figure_.active && figure_.sprite) {
        Error("figure " + std::to_string(figure_.number) + " is cut by its rectangle at " +
              std::to_string(x) + "," + std::to_string(y));
      }
      return;
    }
    size_t at = static_cast<size_t>(y * kWidth + x);
    result_.pixels[static_cast<size_t>(picture_)][at] = static_cast<uint8_t>(colour);
    // Drawing with index 0 erases: the flag is cleared too, so no outline forms round the hole.
    if (figure_.active) figure_.drawn[at] = colour != 0;
  }

  void DrawBitmapRow(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Dots and spaces leave the pixel untouched but still count as a column.
      if (c == '.' || c == ' ') continue;
      auto it = keys_.find(c);
      if (it == keys_.end()) Error(std::string("no key for '") + text[i] + "'");
      Plot(static_cast<int>(std::floor(bitmapAt_.x)) + static_cast<int>(i),
           static_cast<int>(std::floor(bitmapAt_.y)) + bitmapRows_, it->second);
    }
    // Counted after every row, blank ones included, so the rows below keep their place.
    ++bitmapRows_;
  }

  void DrawLine(std::vector<std::string>& tokens) {
    std::map<std::string, std::string> options = Options(tokens);
    auto colourIt = options.find("colour");
    if (colourIt == options.end() || tokens.size() < 3) Error("'line X,Y X,Y ... colour=C'");
    int colour = ColourIndex(colourIt->second);
    options.erase(colourIt);
    NoOptionsLeft(options);
    // Joins each point to the one before it, so any number of points gives one connected line.
    for (size_t i = 2; i < tokens.size(); ++i) {
      Point a = At(tokens[i - 1]), b = At(tokens[i]);
      int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
      int x1 = static_cast<int>(std::floor(b.x)), y1 = static_cast<int>(std::floor(b.y));
      int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
      int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
      // Bresenham's method in whole numbers; dy is kept negative. From 0,0 to 3,1 the error starts
      // at 3 - 1 = 2, and the pixels are 0,0, 1,0, 2,1 and 3,1.
      int error = dx + dy;
      while (true) {
        Plot(x0, y0, colour);
        // Tested after plotting, so the end pixel is drawn and a line whose two points fall in one
        // pixel still leaves a dot.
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
    // The line number goes into the start value, so two scatter lines with the same seed differ,
    // and moving a line in the script changes its dots. A macro's line keeps its number and
    // repeats its random sequence at each use.
    uint32_t state = seed_ * 2654435761u + static_cast<uint32_t>(line_);
    auto next = [&state]() {
      state = state * 1664525u + 1013904223u;
      // Takes the upper 24 bits and divides by 2 to the 24th, which gives at least 0 and less than
      // 1. The multiplication above wraps at 32 bits by design of such a generator.
      return (state >> 8) / 16777216.0;
    };
    // The count is the number of tries: a place that turns out not to be free is skipped and not
    // replaced.
    for (int n = 0; n < count; ++n) {
      int x = static_cast<int>(std::floor(a.x + (b.x - a.x) * next()));
      int y = static_cast<int>(std::floor(a.y + (b.y - a.y) * next()));
      double t = paint.t0 + (paint.t1 - paint.t0) * next();
      int centre = Quantize(paint, t, x, y, 0);
      std::vector<std::pair<int, int>> dots = {{0, 0}};
      // A mixed scatter makes about one cross in four. The extra random number is drawn for that
      // form alone, so changing the form also changes the places that follow.
      if (form == "cross" || (form == "mixed" && next() < 0.25)) {
        dots = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      }
      bool clear = true;
      for (auto [dx, dy] : dots) {
        int px = x + dx, py = y + dy;
        // Tested for every dot before any is drawn, so a scatter in a sprite leaves out what does
        // not fit instead of ending in Plot's error.
        if (!Writable(px, py)) {
          clear = false;
          break;
        }
        for (int oy = -1; oy <= 1 && clear; ++oy) {
          for (int ox = -1; ox <= 1; ++ox) {
            int qx = px + ox, qy = py + oy;
            if (qx < 0 || qy < 0 || qx >= kWidth || qy >= kHeight) continue;
            // With behind= on, the eight pixels round each dot must be clear as well as its own.
            // Dots placed earlier by this command count too, which keeps them apart.
            if (paint.behind && pixels[static_cast<size_t>(qy * kWidth + qx)] != 0) clear = false;
          }
        }
      }
      if (clear && paint.overFirst >= 0) {
        // Tests the centre only. It surely lies in the picture, as clear is still true and the
        // centre was among the dots checked.
        int under = pixels[static_cast<size_t>(y * kWidth + x)];
        clear = under >= paint.overFirst && under < paint.overFirst + paint.overCount;
      }
      if (!clear) continue;
      for (size_t k = 0; k < dots.size(); ++k) {
        // The centre is the first in the list; the arms of a cross use a smaller t, for instance
        // 0.36 beside a centre of 0.8.
        int colour = k == 0 ? centre : Quantize(paint, t * 0.45, x, y, 0);
        Plot(x + dots[k].first, y + dots[k].second, colour);
      }
    }
  }

  // Builds the shape that the first token names. Positions go through ScreenAt and so follow
  // transform and origin; sizes are taken as written, since a mirror and a shift do not change
  // them.
  std::unique_ptr<Shape> MakeShape(const std::vector<std::string>& tokens) const {
    const std::string& kind = tokens[0];
    auto need = [&](size_t count) { NeedArgs(tokens, count); };
    if (kind == "rect") {
      need(2);
      return MakeRect(ScreenAt(tokens[1]), ScreenAt(tokens[2]));
    }
    if (kind == "ellipse") {
      need(2);
      Point radii = RawPoint(tokens[2]);
      // A mirror image turns the other way, so the angle changes sign.
      return MakeEllipse(ScreenAt(tokens[1]), radii.x, radii.y,
                                            transform_.mirror ? -angle_ : angle_);
    }
    if (kind == "circle") {
      need(2);
      double r = Number(tokens[2]);
      return MakeEllipse(ScreenAt(tokens[1]), r, r, 0);
    }
    if (kind == "capsule") {
      if (tokens.size() != 4 && tokens.size() != 5) Error("'capsule X,Y X,Y R [R2]'");
      double ra = Number(tokens[3]);
      // With one radius both ends are equally thick.
      double rb = tokens.size() == 5 ? Number(tokens[4]) : ra;
      return MakeCapsule(ScreenAt(tokens[1]), ScreenAt(tokens[2]), ra, rb);
    }
    if (kind == "poly") {
      if (tokens.size() < 4) Error("a polygon needs three points");
      std::vector<Point> points;
      for (size_t i = 1; i < tokens.size(); ++i) points.push_back(ScreenAt(tokens[i]));
      return MakePolygon(std::move(points));
    }
    if (kind == "ridge") {
      if (tokens.size() < 4) Error("'ridge BOTTOM X,Y X,Y ...'");
      std::vector<Point> points;
      for (size_t i = 2; i < tokens.size(); ++i) points.push_back(ScreenAt(tokens[i]));
      // The bottom is a single y without an x, so it is put on the screen's scale here: with the
      // origin in row 50 and aspect 1.2, 30 becomes 90.
      return MakeRidge(std::move(points), Number(tokens[1]) + origin_.y * aspect_);
    }
    if (kind == "heart") {
      need(2);
      Point size = RawPoint(tokens[2]);
      return MakeHeart(ScreenAt(tokens[1]), size.x, size.y);
    }
    if (kind == "crescent") {
      need(4);
      Point offset = RawPoint(tokens[3]);
      // The offset is a direction and not a place, so a mirror only reverses its x; adding the
      // transform's shift would move it twice.
      if (transform_.mirror) offset.x = -offset.x;
      return MakeCrescent(ScreenAt(tokens[1]), Number(tokens[2]), offset,
                                             Number(tokens[4]));
    }
    Error("unknown command '" + kind + "'");
  }

  void DrawShape(std::vector<std::string>& tokens) {
    std::map<std::string, std::string> options = Options(tokens);
    // Reset for each shape, or an angle would carry over to the next one. It is taken out before
    // PaintFrom, which does not know the option, and must be set before MakeShape reads it.
    angle_ = 0;
    if (auto it = options.find("angle"); it != options.end()) {
      angle_ = Number(it->second);
      options.erase(it);
    }
    Paint paint = PaintFrom(options);
    NoOptionsLeft(options);
    std::unique_ptr<Shape> shape = MakeShape(tokens);

    std::vector<uint8_t>& pixels = result_.pixels[static_cast<size_t>(picture_)];
    // The canvas draws by calling back into Plot, so shapes obey the same limits and set the same
    // flags as single pixels.
    Canvas canvas{pixels, kWidth, kHeight, aspect_, [this](int x, int y, int colour) { Plot(x, y, colour); }};
    if (!ShadeShape(*shape, paint, light_, seed_, canvas)) Error("the shape has no sensible size");
  }


  std::string path_;
  PictureSet result_;
  std::map<std::string, Ramp> ramps_;
  // For each palette entry the first entry of the ramp that holds it, or -1; written by DefineRamp
  // and read for automatic outlines.
  std::array<int, 256> rampOf_{};
  std::map<std::string, Macro> macros_;
  std::map<unsigned char, int> keys_;
  // One entry for each macro now running, the innermost last.
  std::vector<Transform> composed_;
  Transform transform_;
  Figure figure_;
  // All three are in picture pixels; figureOrigin_ is the corner that 'origin' counts from and is
  // 0,0 outside a figure.
  Point origin_, figureOrigin_, bitmapAt_;
  Vec3 light_ = Normalize({0.55, -0.65, 0.55});
  uint32_t seed_ = 1;
  double angle_ = 0;
  double aspect_ = 1;  // a pixel's height over its width where the picture is shown
  int picture_ = 0;
  int line_ = 0;
  // Used for the errors found after the last line, when no command is being run.
  int lastLine_ = 0;
  // The row that the next bitmap line fills, or -1 when no bitmap is open.
  int bitmapRows_ = -1;
  bool defining_ = false;
  std::string macroName_;
};

}  // namespace

PictureSet RunPictureScript(const std::string& path) { return ScriptRunner(path).Run(); }

}  // namespace tools
