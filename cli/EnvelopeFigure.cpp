/*
 * Turns a traced envelope into a flat list of drawing items with pixel positions, choosing axes,
 * labels, legend and notes without rendering anything. The Layout constructor does the work that
 * is independent of the axes: it splits the traces into runs of one vapour fraction, composes and
 * wraps the notes and finds the data's extent. build() then calls attempt_(), which sets axes and
 * frame, draws the runs and marks, and places labels and finally the legend. Those steps share
 * drawn_ and placed_, the record of what is already on the picture, so each placement depends on
 * the ones before it. If the legend finds no free corner, the whole layout is repeated with a
 * taller pressure axis.
 */
#include "cli/EnvelopeFigure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>

namespace kovax::cli {

namespace {

constexpr double kWidth = 900, kPlotHeight = 500;
constexpr double kTitleSize = 16, kTickSize = 12, kAxisSize = 14, kLabelSize = 12, kLegendSize = 12, kNoteSize = 11;
constexpr double kMargin = 16;
constexpr int kHeadroomTries = 8;
constexpr double kHeadroomStep = 0.12;  // of the pressure span, added above the lines per try

const Rgb kBlack{0, 0, 0}, kGrid{0.88, 0.88, 0.88}, kLegendFrame{0.55, 0.55, 0.55};

// Pixel box with y growing downwards, so y0 is the top edge. overlaps() is strict, so boxes that
// only touch do not collide, while inside() accepts shared edges.
struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
  Box grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

// Whether the segment a-b passes through the box (Liang-Barsky clipping).
bool crosses(const FigurePoint& a, const FigurePoint& b, const Box& box) {
  // t0 to t1 is the part of the segment still inside the edges tested so far. For a = (0, 5), b =
  // (10, 5) and a box from x 4 to 6 and y 0 to 10, the left edge raises t0 to 0.4 and the right
  // edge lowers t1 to 0.6, so the segment crosses.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so there is no t to divide for: it is either wholly
    // outside or not limited by the edge. With a equal to b all four tests come here and the
    // result is whether the point lies in the box.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

struct Style {
  Rgb colour;
  double width;
  std::vector<double> dash;
};

// Quality lines from dark to light along a ramp whose lightness rises steadily (so that
// they stay apart in grey), each with its own dash.
Rgb ramp(double t) {
  static const Rgb stops[] = {{0.27, 0.00, 0.33}, {0.23, 0.32, 0.55}, {0.13, 0.57, 0.55}, {0.37, 0.79, 0.38}};
  const double s = std::clamp(t, 0.0, 1.0) * 3;
  // Capped at 2 because t = 1 gives s = 3, and stops[i + 1] would then be read past the array.
  // With the cap f becomes 1 and the last stop comes out exactly; t = 0.5 gives s = 1.5, halfway
  // between the second and third stops.
  const int i = std::min(2, static_cast<int>(s));
  const double f = s - i;
  const Rgb& a = stops[i];
  const Rgb& b = stops[i + 1];
  return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
}

// Gives each vapour fraction strictly between 0 and 1 that occurs in the points a rank in
// ascending order, which picks both colour and dash. The ranks are taken over the whole envelope,
// so a fraction looks the same on whichever line it occurs and in the legend.
class StyleBook {
 public:
  explicit StyleBook(const Envelope& e) {
    for (const EnvelopeLine& l : e.lines)
      for (const EnvelopePoint& p : l.points)
        if (p.vapourFraction > 0 && p.vapourFraction < 1) qualities_[p.vapourFraction] = 0;
    int k = 0;
    for (auto& [q, index] : qualities_) index = k++;
  }
  Style of(bool vapourPressureCurve, double vf) const {
    if (vapourPressureCurve) return {{0.10, 0.10, 0.10}, 2.6, {}};
    if (vf == 0) return {{0.08, 0.20, 0.50}, 2.6, {}};  // bubble: dark
    if (vf == 1) return {{0.85, 0.36, 0.10}, 2.6, {}};  // dew: lighter
    static const std::vector<double> dashes[] = {{9, 4}, {2, 3}, {12, 3, 2, 3}, {5, 5}, {14, 3, 3, 3, 3, 3}};
    // The key must be exactly a fraction seen by the constructor, as at() throws otherwise. With
    // fractions 0.2, 0.5 and 0.8, the middle one has k = 1 of n = 3 and is drawn at ramp(0.5); a
    // single fraction would make n - 1 zero and takes the fixed 0.3. The dashes repeat after five
    // fractions, while the colour goes on changing.
    const int k = qualities_.at(vf), n = static_cast<int>(qualities_.size());
    return {ramp(n > 1 ? static_cast<double>(k) / (n - 1) : 0.3), 1.9, dashes[k % 5]};
  }

 private:
  std::map<double, int> qualities_;
};

// Names one run by the fraction its points carry, for the legend, whereas traceName() names a
// whole trace by the fraction asked for.
std::string lineName(const EnvelopeLine& line, double vf) {
  char text[64];
  if (line.vapourPressureCurve) return "vapour-pressure curve";
  if (vf == 0) return "bubble line (VF = 0)";
  if (vf == 1) return "dew line (VF = 1)";
  std::snprintf(text, sizeof text, "VF = %g", vf);
  return text;
}

// Each result must begin with "the ", because the note for a line that did not start cuts off
// those four characters with substr(4).
std::string traceName(const EnvelopeLine& line) {
  if (line.vapourPressureCurve) return "the vapour-pressure curve";
  if (line.vapourFraction == 1) return "the dew and bubble lines";
  char text[64];
  std::snprintf(text, sizeof text, "the VF = %g line", line.vapourFraction);
  return text;
}

std::string unitLabel(const Unit& u) { return std::string(u.name) == "degC" ? "\u00b0C" : u.name; }

// Digits after the point that show a value to a thousandth of the pressure scale.
int decimalsFor(double span) {
  // A pressure axis spanning 12 gives ceil(-1.08 + 3) = 2 decimals; one spanning 12000 gives a
  // negative count, which is clamped to 0. The floor of 1e-12 keeps log10 away from zero.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(std::max(span, 1e-12)) + 3)), 0, 6);
}

struct Axis {
  double lo = 0, hi = 1, step = 1;
  static Axis of(double lo, double hi) {
    Axis a;
    double span = hi - lo;
    // A zero span would send log10 to minus infinity, so a tenth of the value stands in for it, or
    // 1 where the value is itself zero.
    if (!(span > 0)) span = std::fabs(hi) > 0 ? std::fabs(hi) * 0.1 : 1;
    const double raw = span / 7, unit = std::pow(10.0, std::floor(std::log10(raw)));
    // Kept when even 5 times the unit falls short: a raw step of 7 becomes 10.
    a.step = 10 * unit;
    for (double m : {1.0, 2.0, 2.5, 5.0})
      if (m * unit >= raw) {
        a.step = m * unit;
        break;
      }
    // The 1e-9 keeps an end that already sits on a tick, but for rounding, from being pushed out
    // by a whole step.
    a.lo = std::floor(lo / a.step + 1e-9) * a.step;
    a.hi = std::ceil(hi / a.step - 1e-9) * a.step;
    // Both ends on the same tick would leave an axis of no width, and x() and y() divide by that
    // width.
    if (a.hi <= a.lo) a.hi = a.lo + a.step;
    return a;
  }
  std::string tick(double v) const {
    const int digits = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    char text[48];
    // Ticks are reached by repeated addition, so the one at zero may arrive as a tiny residue; it
    // is printed as plain zero rather than as "-0".
    std::snprintf(text, sizeof text, "%.*f", digits, std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return text;
  }
};

// Greedy wrapping at spaces, with runs of spaces collapsed to one. A word wider than the limit is
// not broken but gets a line to itself, and empty text gives no lines at all.
std::vector<std::string> wrap(const std::string& text, double size, double width, const TextWidth& measure) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flushWord = [&] {
    if (word.empty()) return;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (!line.empty() && measure(joined, size) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    word.clear();
  };
  for (char c : text) {
    if (c == ' ')
      flushWord();
    else
      word += c;
  }
  flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A stretch of a trace drawn in one style. The line pointer refers into the caller's envelope, and
// tp stays in K and Pa until it is drawn.
struct Run {
  const EnvelopeLine* line;
  double vapourFraction;
  std::vector<std::pair<double, double>> tp;  // K, Pa
};

// Runs of one vapour fraction; where the fraction changes the trace has passed the
// critical point, which joins the two runs.
std::vector<Run> runsOf(const EnvelopeLine& line) {
  std::vector<Run> runs;
  for (const EnvelopePoint& p : line.points) {
    // The comparison is exact. Points with fractions 1, 1, 0, 0 give two runs, with the critical
    // point closing the first and opening the second so that they meet. If no critical point was
    // found, the runs stay apart with a gap between them. A line at 0.5 keeps its fraction past
    // the critical point and so remains one run.
    if (runs.empty() || runs.back().vapourFraction != p.vapourFraction) {
      if (!runs.empty() && line.critical.found) {
        const std::pair<double, double> c{line.critical.temperature, line.critical.pressure};
        runs.back().tp.push_back(c);
        runs.push_back({&line, p.vapourFraction, {c}});
      } else {
        runs.push_back({&line, p.vapourFraction, {}});
      }
    }
    runs.back().tp.emplace_back(p.temperature, p.pressure);
  }
  return runs;
}

// Members fall into two groups: those the constructor fills and later steps only read, and those
// attempt_() sets anew each time, namely the axes, frame_, drawn_, placed_ and legendClear_. x(),
// y() and value() need the second group, so they cannot be used before attempt_() has set the axes
// and frame. The envelope must have at least one line, since boundary() takes the front one.
class Layout {
 public:
  Layout(const Envelope& e, const EnvelopePicture& picture, const TextWidth& measure)
      : e_(e), measure_(measure), styles_(e) {
    tUnit_ = picture.temperatureUnit ? picture.temperatureUnit : findUnit("K", Dimension::Temperature);
    pUnit_ = picture.pressureUnit ? picture.pressureUnit : findUnit("MPa", Dimension::Pressure);
    titleLines_ = wrap(picture.title, kTitleSize, kWidth - 2 * kMargin, measure);
    std::vector<std::string> notes;  // each said once: every line may carry the same
    for (const EnvelopeLine& l : e.lines) {
      for (const Run& r : runsOf(l)) runs_.push_back(r);
      const bool endedEarly = l.started && !l.backToStartPressure && !l.vapourPressureCurve && !l.points.empty();
      if (endedEarly) ends_.push_back(&l);
      std::string note;
      if (!l.started)
        note = "No " + traceName(l).substr(4) + ": " + l.endReason;
      else if (endedEarly)
        note = "\u00d7 " + capitalised(traceName(l)) + " end: " + l.endReason;
      if (!l.note.empty() && std::find(notes.begin(), notes.end(), l.note) == notes.end()) {
        notes.push_back(l.note);
        if (note.empty() && l.solidAtStart) note = "\u00d7 " + capitalised(traceName(l)) + ":";
        note += note.empty() ? l.note : note.back() == ':' ? " " + l.note : ". " + capitalised(l.note);
      }
      if (!note.empty())
        for (const std::string& w : wrap(note, kNoteSize, kWidth - 2 * kMargin, measure)) noteLines_.push_back(w);
    }
    // This has to come before insertIntoBoundary(), which scales its distances by the extent
    // gathered here.
    for (const Run& r : runs_)
      for (const auto& [T, P] : r.tp) addData(T, P);
    // The cricondenbar and cricondentherm lie between traced points: the drawn line passes
    // through them, not along the chord below.
    for (const EnvelopeSpecialPoint* s : {&e.boundary().cricondenbar, &e.boundary().cricondentherm})
      if (s->found) insertIntoBoundary(*s);
    const EnvelopeLine& b = e.boundary();
    for (const EnvelopeSpecialPoint* s : {&b.critical, &b.cricondenbar, &b.cricondentherm})
      if (s->found) addData(s->temperature, s->pressure);
    // Without data the limits keep their inverted starting values, so this test fails and the
    // engine's reason is passed on instead of an empty picture.
    if (!(tLo_ <= tHi_)) throw std::runtime_error("the envelope has no points to draw: " + b.endReason);
  }

  // Up to nine layouts, with the pressure axis reaching for 1.05, 1.17 and so on up to 2.01 times
  // the highest pressure. The first whose legend covers nothing is returned; if none does, the
  // last one is kept, with the legend in its least crowded corner.
  Figure build() {
    Figure f;
    for (int attempt = 0; attempt <= kHeadroomTries; ++attempt) {
      f = attempt_(attempt * kHeadroomStep);
      if (legendClear_) break;
    }
    return f;
  }

 private:
  static std::string capitalised(std::string s) {
    // The cast is needed because toupper is undefined for negative values, which a plain char may
    // hold for bytes beyond ASCII.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
  }
  // Finds the segment of the boundary's runs nearest to the point and inserts the point between
  // its two ends, so the trace order is kept. A point found first becomes a vertex for the next
  // search.
  void insertIntoBoundary(const EnvelopeSpecialPoint& s) {
    // Temperature is divided by its span and pressure by its maximum, so that neither dominates
    // the distance merely through the size of its unit.
    const double tScale = std::max(tHi_ - tLo_, 1e-9), pScale = std::max(pHi_, 1e-9);
    Run* best = nullptr;
    std::size_t at = 0;
    double nearest = HUGE_VAL;
    for (Run& r : runs_) {
      if (r.line != &e_.boundary()) continue;
      for (std::size_t i = 1; i < r.tp.size(); ++i) {
        // Distance to the segment in the axes' proportions.
        const double ax = fromSi(*tUnit_, r.tp[i - 1].first) / tScale,
                     ay = fromSi(*pUnit_, r.tp[i - 1].second) / pScale;
        const double bx = fromSi(*tUnit_, r.tp[i].first) / tScale, by = fromSi(*pUnit_, r.tp[i].second) / pScale;
        const double px = fromSi(*tUnit_, s.temperature) / tScale, py = fromSi(*pUnit_, s.pressure) / pScale;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0;
        const double d = std::hypot(ax + t * dx - px, ay + t * dy - py);
        // Only segments whose nearest spot lies strictly between their ends qualify. A special
        // point that coincides with a traced point is therefore not added a second time, and one
        // lying beyond the ends of every segment is not added at all.
        if (d < nearest && t > 0 && t < 1) nearest = d, best = &r, at = i;
      }
    }
    if (best) best->tp.insert(best->tp.begin() + static_cast<std::ptrdiff_t>(at), {s.temperature, s.pressure});
  }
  // Only an upper limit is kept for pressure, as its axis always starts at zero.
  void addData(double T, double P) {
    tLo_ = std::min(tLo_, fromSi(*tUnit_, T));
    tHi_ = std::max(tHi_, fromSi(*tUnit_, T));
    pHi_ = std::max(pHi_, fromSi(*pUnit_, P));
  }
  double x(double T) const {
    return frame_.x0 + (fromSi(*tUnit_, T) - tAxis_.lo) / (tAxis_.hi - tAxis_.lo) * (frame_.x1 - frame_.x0);
  }
  // Subtracted from the bottom edge because pixel y grows downwards while pressure is to rise
  // upwards.
  double y(double P) const {
    return frame_.y1 - (fromSi(*pUnit_, P) - pAxis_.lo) / (pAxis_.hi - pAxis_.lo) * (frame_.y1 - frame_.y0);
  }

  // How many drawn segments and placed boxes a box would cover.
  int covered(const Box& box) const {
    int n = 0;
    for (const auto& line : drawn_)
      for (std::size_t i = 1; i < line.size(); ++i) n += crosses(line[i - 1], line[i], box) ? 1 : 0;
    // A box weighs as much as a hundred line segments, so crossing a few lines is preferred to
    // covering another label or mark.
    for (const Box& o : placed_) n += box.overlaps(o) ? 100 : 0;
    return n;
  }

  std::string value(const EnvelopeSpecialPoint& s) const {
    const double pSpan = pAxis_.hi - pAxis_.lo;
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %s, %.*f %s", fromSi(*tUnit_, s.temperature), unitLabel(*tUnit_).c_str(),
                  decimalsFor(pSpan), fromSi(*pUnit_, s.pressure), unitLabel(*pUnit_).c_str());
    return text;
  }

  Figure attempt_(double headroom);
  void placeLabel(Figure& f, const std::string& role, const std::string& text, double px, double py);
  void drawLegend(Figure& f);

  const Envelope& e_;
  const TextWidth& measure_;
  StyleBook styles_;
  const Unit* tUnit_;
  const Unit* pUnit_;
  std::vector<std::string> titleLines_, noteLines_;
  std::vector<Run> runs_;
  std::vector<const EnvelopeLine*> ends_;
  // The limits start inverted so that the first point replaces both.
  double tLo_ = std::numeric_limits<double>::max(), tHi_ = std::numeric_limits<double>::lowest(), pHi_ = 0;
  Axis tAxis_, pAxis_;
  Box frame_{};
  // Pixel polylines and boxes already on the picture in this attempt, against which covered()
  // scores each candidate place.
  std::vector<std::vector<FigurePoint>> drawn_;
  std::vector<Box> placed_;
  // Set by drawLegend() and read by build() to decide whether another attempt is needed.
  bool legendClear_ = false;
};

Figure Layout::attempt_(double headroom) {
  Figure f;
  // Positions from an earlier attempt belong to other axes and would count as obstacles that are
  // no longer there.
  drawn_.clear();
  placed_.clear();
  // Three per cent of the span on each side. The lower bound keeps the range from being empty when
  // every point has the same temperature.
  const double tPad = 0.03 * std::max(tHi_ - tLo_, 1e-6 * std::max(1.0, std::fabs(tHi_)));
  tAxis_ = Axis::of(tLo_ - tPad, tHi_ + tPad);
  pAxis_ = Axis::of(0, pHi_ * (1.05 + headroom));
  // Margins from what they hold: the title's lines above, the tick labels left, the notes below.
  double tickWidth = 0;
  // The small excess over hi lets the last tick through when the repeated addition overshoots it
  // slightly; the tick loops below do the same.
  for (double v = pAxis_.lo; v <= pAxis_.hi + pAxis_.step * 1e-6; v += pAxis_.step)
    tickWidth = std::max(tickWidth, measure_(pAxis_.tick(v), kTickSize));
  const double top = kMargin + titleLines_.size() * (kTitleSize + 5) + 12;
  const double left = kMargin + kAxisSize + 12 + tickWidth + 8;
  frame_ = {left, top, kWidth - 30, top + kPlotHeight};
  f.width = kWidth;
  f.height = frame_.y1 + 58 + noteLines_.size() * (kNoteSize + 5) + kMargin;

  // Items are painted in list order: background, grid and frame first, then lines and marks, with
  // labels, legend and notes on top.
  f.items.push_back(FigureRect{"background", 0, 0, f.width, f.height, true, {1, 1, 1}, {1, 1, 1}, 0});
  double ty = kMargin + kTitleSize;
  for (const std::string& line : titleLines_) {
    f.items.push_back(FigureText{"title", {kMargin, ty}, line, kTitleSize, Anchor::Start, false});
    ty += kTitleSize + 5;
  }
  // Grid and tick labels.
  for (double v = tAxis_.lo; v <= tAxis_.hi + tAxis_.step * 1e-6; v += tAxis_.step) {
    const double px = frame_.x0 + (v - tAxis_.lo) / (tAxis_.hi - tAxis_.lo) * (frame_.x1 - frame_.x0);
    f.items.push_back(FigureLine{"grid", {{px, frame_.y0}, {px, frame_.y1}}, kGrid, 1, {}});
    f.items.push_back(FigureText{"tick", {px, frame_.y1 + 18}, tAxis_.tick(v), kTickSize, Anchor::Middle, false});
  }
  for (double v = pAxis_.lo; v <= pAxis_.hi + pAxis_.step * 1e-6; v += pAxis_.step) {
    const double py = frame_.y1 - (v - pAxis_.lo) / (pAxis_.hi - pAxis_.lo) * (frame_.y1 - frame_.y0);
    f.items.push_back(FigureLine{"grid", {{frame_.x0, py}, {frame_.x1, py}}, kGrid, 1, {}});
    f.items.push_back(FigureText{"tick", {frame_.x0 - 8, py + 4}, pAxis_.tick(v), kTickSize, Anchor::End, false});
  }
  f.items.push_back(FigureRect{
      "frame", frame_.x0, frame_.y0, frame_.x1 - frame_.x0, frame_.y1 - frame_.y0, false, {1, 1, 1}, kBlack, 1});
  f.items.push_back(FigureText{"axis",
                               {(frame_.x0 + frame_.x1) / 2, frame_.y1 + 44},
                               "Temperature (" + unitLabel(*tUnit_) + ")",
                               kAxisSize,
                               Anchor::Middle,
                               false});
  f.items.push_back(FigureText{"axis",
                               {kMargin + kAxisSize, (frame_.y0 + frame_.y1) / 2},
                               "Pressure (" + unitLabel(*pUnit_) + ")",
                               kAxisSize,
                               Anchor::Middle,
                               true});

  // The lines as traced; nothing past where one ended.
  for (const Run& r : runs_) {
    const Style s = styles_.of(r.line->vapourPressureCurve, r.vapourFraction);
    FigureLine line{"line", {}, s.colour, s.width, s.dash};
    for (const auto& [T, P] : r.tp) line.points.push_back({x(T), y(P)});
    // Copied before the line is moved into the items, as the move may leave its points empty.
    drawn_.push_back(line.points);
    f.items.push_back(std::move(line));
  }
  // Where a line ended early, or begins past a stretch where a solid is likely: a cross,
  // explained in the notes.
  std::vector<const EnvelopePoint*> crosses;
  // The local vector hides the function crosses() inside this method; covered(), being a separate
  // member, still calls the function.
  for (const EnvelopeLine* l : ends_) crosses.push_back(&l->points.back());
  for (const EnvelopeLine& l : e_.lines)
    if (l.solidAtStart && !l.points.empty()) crosses.push_back(&l.points.front());
  for (const EnvelopePoint* c : crosses) {
    const EnvelopePoint& p = *c;
    const double px = x(p.temperature), py = y(p.pressure), d = 5;
    f.items.push_back(FigureLine{"end", {{px - d, py - d}, {px + d, py + d}}, kBlack, 1.8, {}});
    f.items.push_back(FigureLine{"end", {{px - d, py + d}, {px + d, py - d}}, kBlack, 1.8, {}});
    placed_.push_back(Box{px - d, py - d, px + d, py + d});
  }
  // The special points of the dew and bubble lines.
  const EnvelopeLine& b = e_.boundary();
  struct Mark {
    const char* role;
    const char* name;
    const EnvelopeSpecialPoint* point;
  };
  // The critical point comes first, so where marks fall within half a pixel of each other its
  // circle and name are the ones kept.
  const Mark marks[] = {{"critical", "critical point", &b.critical},
                        {"cricondenbar", "cricondenbar", &b.cricondenbar},
                        {"cricondentherm", "cricondentherm", &b.cricondentherm}};
  std::vector<std::pair<const Mark*, FigurePoint>> shown;
  for (const Mark& m : marks) {
    if (!m.point->found) continue;
    // One point may be all three (a pure component's critical point): one mark, one label.
    const FigurePoint at{x(m.point->temperature), y(m.point->pressure)};
    bool same = false;
    for (auto& [other, where] : shown) same = same || (std::hypot(where.x - at.x, where.y - at.y) < 0.5);
    if (same) continue;
    shown.emplace_back(&m, at);
    // All marks are recorded before any label is placed, so the first label already avoids the
    // marks of the later ones.
    placed_.push_back(Box{at.x - 6, at.y - 6, at.x + 6, at.y + 6});
  }
  for (const auto& [m, at] : shown) {
    const std::string role = std::string("marker ") + m->role;
    if (m->point == &b.critical)
      f.items.push_back(FigureCircle{role, at, 5.5, kBlack});
    else
      f.items.push_back(FigureRect{role, at.x - 4.5, at.y - 4.5, 9, 9, true, {1, 1, 1}, kBlack, 1.8});
  }
  // The labels go before the legend, which then has to keep clear of them as well as of the lines.
  for (const auto& [m, at] : shown)
    placeLabel(f, std::string("label ") + m->role, std::string(m->name) + " " + value(*m->point), at.x, at.y);
  drawLegend(f);
  double ny = frame_.y1 + 58 + kNoteSize;
  for (const std::string& line : noteLines_) {
    f.items.push_back(FigureText{"note", {kMargin, ny}, line, kNoteSize, Anchor::Start, false});
    ny += kNoteSize + 5;
  }
  return f;
}

void Layout::placeLabel(Figure& f, const std::string& role, const std::string& text, double px, double py) {
  const double w = measure_(text, kLabelSize), h = kLabelSize;
  // Baseline starts beside the mark, then farther above and below it on either side; the
  // first that covers least wins (another label or mark counts far more than a line).
  std::vector<FigurePoint> tries = {{px + 9, py - 7},         {px + 9, py + h + 5},  {px - 9 - w, py - 7},
                                    {px - 9 - w, py + h + 5}, {px - w / 2, py - 10}, {px - w / 2, py + h + 9}};
  // Twenty-four further places in steps of 16 pixels. At k = 1 the baseline is 23 pixels above or
  // 33 below the mark, on its right or its left.
  for (int k = 1; k <= 6; ++k)
    for (double side : {px + 12, px - 12 - w})
      for (double dy : {-7 - k * (h + 4), h + 5 + k * (h + 4)}) tries.push_back({side, py + dy});
  const Box inner = frame_.grown(-2);
  int best = 0, bestScore = std::numeric_limits<int>::max();
  for (int i = 0; i < static_cast<int>(tries.size()); ++i) {
    // The text's position is its baseline, so the box reaches up by the font size and 3 pixels
    // down for descenders.
    const Box box{tries[i].x, tries[i].y - h, tries[i].x + w, tries[i].y + 3};
    // Leaving the frame costs more than anything but a heap of collisions. The strict comparison
    // below keeps the earlier place on a tie, so the order of the tries is the order of
    // preference.
    const int score = covered(box.grown(1)) + (box.inside(inner) ? 0 : 1000);
    if (score < bestScore) best = i, bestScore = score;
  }
  const FigurePoint at = tries[best];
  placed_.push_back(Box{at.x, at.y - h, at.x + w, at.y + 3});
  // The first six tries sit right beside the mark and need no leader; this index must follow any
  // change to that initial list.
  if (best >= 6) {
    // Away from its mark: a thin leader from the mark to the label's nearer end.
    const double ex = std::fabs(at.x - px) < std::fabs(at.x + w - px) ? at.x - 2 : at.x + w + 2;
    f.items.push_back(FigureLine{"leader", {{px, py}, {ex, at.y - h / 2 + 1}}, kLegendFrame, 0.8, {}});
  }
  f.items.push_back(FigureText{role, at, text, kLabelSize, Anchor::Start, false});
}

void Layout::drawLegend(Figure& f) {
  std::vector<std::pair<Style, std::string>> entries;
  std::vector<std::pair<double, bool>> seen;  // fraction, vapour-pressure curve
  for (const Run& r : runs_) {
    // Several runs may share a fraction, which gets one entry. Sorting then puts the bubble line
    // (0) first, the quality lines in rising order and the dew line (1) last.
    const std::pair<double, bool> key{r.vapourFraction, r.line->vapourPressureCurve};
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
  }
  std::sort(seen.begin(), seen.end());
  double textWidth = 0;
  for (const auto& [vf, curve] : seen) {
    // Carries only the flag, which is all that lineName() reads from the line; the fraction is
    // passed separately.
    const EnvelopeLine probe = [&] {
      EnvelopeLine l;
      l.vapourPressureCurve = curve;
      return l;
    }();
    entries.emplace_back(styles_.of(curve, vf), lineName(probe, vf));
    textWidth = std::max(textWidth, measure_(entries.back().second, kLegendSize));
  }
  if (entries.empty()) return;
  const double pad = 8, row = 19, key = 36;
  const double w = pad + key + 8 + textWidth + pad, h = pad + entries.size() * row + pad - 4;
  const double inset = 10;
  const Box corners[] = {{frame_.x0 + inset, frame_.y0 + inset, frame_.x0 + inset + w, frame_.y0 + inset + h},
                         {frame_.x1 - inset - w, frame_.y0 + inset, frame_.x1 - inset, frame_.y0 + inset + h},
                         {frame_.x0 + inset, frame_.y1 - inset - h, frame_.x0 + inset + w, frame_.y1 - inset},
                         {frame_.x1 - inset - w, frame_.y1 - inset - h, frame_.x1 - inset, frame_.y1 - inset}};
  int best = 0, bestScore = std::numeric_limits<int>::max();
  for (int i = 0; i < 4; ++i) {
    // Grown by 3 pixels so that a line just grazing the legend's edge counts too. On a tie the
    // earlier corner wins, in the order top left, top right, bottom left, bottom right.
    const int score = covered(corners[i].grown(3));
    if (score < bestScore) best = i, bestScore = score;
  }
  // Clear means that no label or mark is touched either, so a label in the way can also cause
  // another attempt.
  legendClear_ = bestScore == 0;
  const Box& box = corners[best];
  placed_.push_back(box);
  f.items.push_back(FigureRect{"legend", box.x0, box.y0, w, h, true, {1, 1, 1}, kLegendFrame, 1});
  double ry = box.y0 + pad + row / 2 - 2;
  for (const auto& [style, text] : entries) {
    f.items.push_back(FigureLine{
        "legend-key", {{box.x0 + pad, ry}, {box.x0 + pad + key, ry}}, style.colour, style.width, style.dash});
    f.items.push_back(
        FigureText{"legend-entry", {box.x0 + pad + key + 8, ry + 4}, text, kLegendSize, Anchor::Start, false});
    ry += row;
  }
}

}  // namespace

// Layout holds references to all three arguments and pointers into the envelope, which is sound
// because it lives only for this expression; the returned figure owns copies of its texts and
// points. Throws std::runtime_error when there is no point to draw.
Figure layoutEnvelope(const Envelope& envelope, const EnvelopePicture& picture, const TextWidth& width) {
  return Layout(envelope, picture, width).build();
}

}  // namespace kovax::cli
