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
    cairo_set_source_rgb(cr, 0.30 + 0.4 * vf, 0.55, 0.30);
}

void draw(cairo_t* cr, const Envelope& e, const std::string& title) {
  Range t, p;
  for (const auto& l : e.lines)
    for (const auto& pt : l.points) {
      t.add(pt.temperature);
      p.add(pt.pressure / 1e6);
    }
  if (e.hasCriticalRegion) p.add(std::max(e.bubbleEnd.pressure, e.dewEnd.pressure) / 1e6 * 1.12);
  if (t.lo > t.hi) throw std::runtime_error("the envelope has no points: no P-VF flash converged");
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
  char label[64];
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

  // The lines, each with a legend entry.
  cairo_set_line_width(cr, 2.2);
  double legendY = kTop + 20;
  for (const auto& l : e.lines) {
    if (l.points.empty()) continue;
    std::vector<EnvelopePoint> pts = l.points;
    std::sort(pts.begin(), pts.end(), [](const EnvelopePoint& a, const EnvelopePoint& b) { return a.pressure < b.pressure; });
    colourOf(cr, l.vapourFraction);
    cairo_move_to(cr, x(pts[0].temperature), y(pts[0].pressure / 1e6));
    for (const auto& pt : pts) cairo_line_to(cr, x(pt.temperature), y(pt.pressure / 1e6));
    cairo_stroke(cr);
    cairo_move_to(cr, kWidth - kRight - 170, legendY);
    cairo_line_to(cr, kWidth - kRight - 140, legendY);
    cairo_stroke(cr);
    cairo_set_font_size(cr, 13);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (l.vapourFraction == 0.0)
      std::snprintf(label, sizeof label, "bubble line (VF = 0)");
    else if (l.vapourFraction == 1.0)
      std::snprintf(label, sizeof label, "dew line (VF = 1)");
    else
      std::snprintf(label, sizeof label, "VF = %g", l.vapourFraction);
    cairo_move_to(cr, kWidth - kRight - 132, legendY + 4);
    cairo_show_text(cr, label);
    legendY += 20;
  }
  if (e.hasCriticalRegion) {
    // The lines are not traced through the critical point: a dashed closure joins their ends.
    cairo_set_source_rgb(cr, 0.45, 0.1, 0.55);
    cairo_set_line_width(cr, 1.6);
    const double dash[] = {6.0, 4.0};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_new_path(cr);
    cairo_move_to(cr, x(e.bubbleEnd.temperature), y(e.bubbleEnd.pressure / 1e6));
    cairo_curve_to(cr, x(e.bubbleEnd.temperature), y(e.dewEnd.pressure / 1e6 * 1.08),
                   x(e.dewEnd.temperature), y(e.dewEnd.pressure / 1e6 * 1.04), x(e.dewEnd.temperature),
                   y(e.dewEnd.pressure / 1e6));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, x(e.critical.temperature) - 45, y(e.dewEnd.pressure / 1e6 * 1.08) - 8);
    cairo_show_text(cr, "critical region");
  }
}

}  // namespace

void drawEnvelope(const std::string& path, const Envelope& envelope, const std::string& title) {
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
