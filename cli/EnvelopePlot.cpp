#include "cli/EnvelopePlot.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "cli/CliError.h"

namespace kovax::cli {

namespace {

constexpr double kWidth = 900, kHeight = 640;
constexpr double kLeft = 90, kRight = 40, kTop = 60, kBottom = 70;

struct Range {
  double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Widened to round tick steps.
  double step() const {
    double span = hi - lo;
    if (span <= 0) span = std::fabs(hi) > 0 ? std::fabs(hi) : 1;
    double raw = span / 6, unit = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
      if (m * unit >= raw) return m * unit;
    return 10 * unit;
  }
  void round() {
    double s = step();
    lo = std::floor(lo / s) * s;
    hi = std::ceil(hi / s) * s;
    if (hi <= lo) hi = lo + s;
  }
};

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void colourOf(cairo_t* cr, double vf) {
  if (vf == 0.0)
    cairo_set_source_rgb(cr, 0.10, 0.35, 0.80);  // bubble
  else if (vf == 1.0)
    cairo_set_source_rgb(cr, 0.85, 0.25, 0.10);  // dew
  else
    cairo_set_source_rgb(cr, 0.10 + 0.60 * vf, 0.60 - 0.45 * vf, 0.15 + 0.55 * vf);  // green to purple
}

std::string lineLabel(const EnvelopeLine& line, double vf) {
  char label[64];
  if (line.vapourPressureCurve)
    std::snprintf(label, sizeof label, "vapour-pressure curve");
  else if (vf == 0.0)
    std::snprintf(label, sizeof label, "bubble line (VF = 0)");
  else if (vf == 1.0)
    std::snprintf(label, sizeof label, "dew line (VF = 1)");
  else
    std::snprintf(label, sizeof label, "VF = %g", vf);
  return label;
}

// A run of one vapour fraction: where the fraction changes between two traced points the
// trace has passed the critical point, which joins the two runs.
struct Run {
  double vapourFraction;
  std::vector<std::pair<double, double>> tp;  // K, MPa
};

std::vector<Run> runsOf(const EnvelopeLine& line) {
  std::vector<Run> runs;
  for (const EnvelopePoint& p : line.points) {
    if (runs.empty() || runs.back().vapourFraction != p.vapourFraction) {
      if (!runs.empty() && line.critical.found) {
        const std::pair<double, double> c{line.critical.temperature, line.critical.pressure / 1e6};
        runs.back().tp.push_back(c);
        runs.push_back({p.vapourFraction, {c}});
      } else {
        runs.push_back({p.vapourFraction, {}});
      }
    }
    runs.back().tp.emplace_back(p.temperature, p.pressure / 1e6);
  }
  return runs;
}

void draw(cairo_t* cr, const Envelope& e, const std::string& title) {
  Range t, p;
  for (const auto& l : e.lines)
    for (const auto& pt : l.points) {
      t.add(pt.temperature);
      p.add(pt.pressure / 1e6 * 1.05);
    }
  if (t.lo > t.hi) throw std::runtime_error("the envelope has no points: " + e.boundary().endReason);
  t.round();
  p.lo = 0;
  p.round();
  auto x = [&](double v) { return kLeft + (v - t.lo) / (t.hi - t.lo) * (kWidth - kLeft - kRight); };
  auto y = [&](double v) { return kHeight - kBottom - (v - p.lo) / (p.hi - p.lo) * (kHeight - kTop - kBottom); };

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_line_width(cr, 1);

  // Grid, ticks and tick labels.
  char label[96];
  cairo_set_font_size(cr, 13);
  for (double v = t.lo; v <= t.hi + 1e-9; v += t.step()) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, x(v), y(p.lo));
    cairo_line_to(cr, x(v), y(p.hi));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::snprintf(label, sizeof label, "%g", v);
    cairo_move_to(cr, x(v) - 12, y(p.lo) + 20);
    cairo_show_text(cr, label);
  }
  for (double v = p.lo; v <= p.hi + 1e-9; v += p.step()) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, x(t.lo), y(v));
    cairo_line_to(cr, x(t.hi), y(v));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::snprintf(label, sizeof label, "%g", v);
    cairo_move_to(cr, kLeft - 45, y(v) + 5);
    cairo_show_text(cr, label);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, x(t.lo), y(p.hi), x(t.hi) - x(t.lo), y(p.lo) - y(p.hi));
  cairo_stroke(cr);

  // Axis labels and title.
  cairo_set_font_size(cr, 15);
  cairo_move_to(cr, (kLeft + kWidth - kRight) / 2 - 60, kHeight - 22);
  cairo_show_text(cr, "Temperature (K)");
  cairo_save(cr);
  cairo_move_to(cr, 28, (kTop + kHeight - kBottom) / 2 + 50);
  cairo_rotate(cr, -M_PI / 2);
  cairo_show_text(cr, "Pressure (MPa)");
  cairo_restore(cr);
  cairo_set_font_size(cr, 17);
  cairo_move_to(cr, kLeft, 36);
  cairo_show_text(cr, title.c_str());

  // The lines as traced (nothing past where a line ended), each fraction once in the legend.
  std::vector<std::pair<double, std::string>> legend;
  for (const auto& l : e.lines)
    for (const Run& r : runsOf(l)) {
      colourOf(cr, r.vapourFraction);
      cairo_set_line_width(cr, r.vapourFraction == 0 || r.vapourFraction == 1 ? 2.4 : 1.5);
      cairo_move_to(cr, x(r.tp[0].first), y(r.tp[0].second));
      for (const auto& pt : r.tp) cairo_line_to(cr, x(pt.first), y(pt.second));
      cairo_stroke(cr);
      const bool listed = std::any_of(legend.begin(), legend.end(), [&](const auto& e) { return e.first == r.vapourFraction; });
      if (!listed) legend.emplace_back(r.vapourFraction, lineLabel(l, r.vapourFraction));
    }
  std::sort(legend.begin(), legend.end());
  double legendY = kTop + 20;
  cairo_set_font_size(cr, 13);
  for (const auto& [vf, text] : legend) {
    colourOf(cr, vf);
    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, kLeft + 15, legendY);
    cairo_line_to(cr, kLeft + 45, legendY);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, kLeft + 53, legendY + 4);
    cairo_show_text(cr, text.c_str());
    legendY += 20;
  }

  // The special points of the dew and bubble lines, each marked and labelled with its values.
  const EnvelopeLine& b = e.boundary();
  struct Mark {
    const char* name;
    const EnvelopeSpecialPoint* point;
    double dx, dy;  // label offset
  };
  const Mark marks[] = {{"critical point", &b.critical, -150, -14},
                        {"cricondenbar", &b.cricondenbar, 10, -14},
                        {"cricondentherm", &b.cricondentherm, 10, 18}};
  for (const Mark& m : marks) {
    if (!m.point->found) continue;
    const double px = x(m.point->temperature), py = y(m.point->pressure / 1e6);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (m.point == &b.critical) {
      cairo_arc(cr, px, py, 5.5, 0, 2 * M_PI);
      cairo_fill(cr);
    } else {
      cairo_rectangle(cr, px - 4.5, py - 4.5, 9, 9);
      cairo_set_line_width(cr, 1.8);
      cairo_stroke(cr);
    }
    std::snprintf(label, sizeof label, "%s %.1f K, %.3f MPa", m.name, m.point->temperature, m.point->pressure / 1e6);
    cairo_text_extents_t size;
    cairo_text_extents(cr, label, &size);
    // Kept inside the frame: a label that would cross its right edge goes left of the mark.
    const double lx = px + m.dx + size.width > x(t.hi) - 4 ? px - 10 - size.width : px + m.dx;
    cairo_move_to(cr, lx, py + m.dy);
    cairo_show_text(cr, label);
  }
}

}  // namespace

void checkPictureName(const std::string& option, const std::string& path) {
  if (!endsWith(path, ".svg") && !endsWith(path, ".png"))
    throw BadInput(option + ": '" + path + "' must end in .png or .svg");
}

void drawEnvelope(const std::string& path, const Envelope& envelope, const std::string& title) {
  checkPictureName("--out", path);
  cairo_surface_t* surface = nullptr;
  const bool svg = endsWith(path, ".svg");
  if (svg)
    surface = cairo_svg_surface_create(path.c_str(), kWidth, kHeight);
  else if (endsWith(path, ".png"))
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth), static_cast<int>(kHeight));
  else
    throw BadInput("--out: '" + path + "' must end in .png or .svg");
  cairo_t* cr = cairo_create(surface);
  try {
    draw(cr, envelope, title);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_status_t status = svg ? cairo_surface_status(surface) : cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
}

}  // namespace kovax::cli
