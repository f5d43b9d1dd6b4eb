/*
 * Draws a laid-out envelope figure to disk as SVG text or as a PNG rendered by cairo. drawEnvelope
 * checks the name, has layoutEnvelope place the items using cairo's text widths, then picks a
 * writer by ending. Both writers visit the figure's items in order, so a later item covers an
 * earlier one, and SvgWriter and CairoWriter must each handle every item type. The two formats
 * share the font family and the coordinates, so a change to how one draws an item needs its
 * counterpart in the other.
 */
#include "cli/EnvelopePlot.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "cli/CliError.h"

namespace kovax::cli {

namespace {

constexpr const char* kFont = "sans-serif";

// The size test comes first because compare throws when its start lies past the end. The match is
// case-sensitive, so a name ending in .PNG is not taken for .png.
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Text widths as cairo draws them; the SVG names the same font family.
class TextMeasure {
 public:
  // Cairo measures text only through a context, and a context needs a surface, so a 1 by 1 image
  // serves; nothing is drawn on it.
  TextMeasure()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), cairo_surface_destroy),
        cr_(cairo_create(surface_.get()), cairo_destroy) {
    cairo_select_font_face(cr_.get(), kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  double operator()(const std::string& text, double size) const {
    cairo_set_font_size(cr_.get(), size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_.get(), text.c_str(), &e);
    // The advance, unlike the ink width, counts leading and trailing spaces, so it is the distance
    // the pen moves.
    return e.x_advance;
  }

 private:
  // Must be declared before cr_: members are built in this order, and the context is created from
  // the surface. Destruction runs the other way, context first.
  Surface surface_;
  Context cr_;
};

std::string colour(const Rgb& c) {
  // Exactly enough for a hash sign, six hex digits and the terminating zero.
  char text[8];
  // Clamping to 0..1 keeps each channel at two hex digits. For example 0.5 gives 127.5, rounds to
  // 128 and prints as 80; 1.3 is cut to 1 and prints as ff.
  auto byte = [](double v) { return static_cast<int>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Works byte by byte; the four replaced characters are ASCII, so multi-byte UTF-8 sequences pass
// through unchanged.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

struct SvgWriter {
  std::ostream& out;
  void operator()(const FigureLine& l) const {
    out << "<polyline class=\"" << l.role << "\" fill=\"none\" stroke=\"" << colour(l.colour) << "\" stroke-width=\""
        << num(l.width) << '"';
    if (!l.dash.empty()) {
      out << " stroke-dasharray=\"";
      // The separator goes before every entry but the first, so dashes 4 and 2 become 4.00,2.00.
      // The points below are joined the same way, with spaces.
      for (std::size_t i = 0; i < l.dash.size(); ++i) out << (i ? "," : "") << num(l.dash[i]);
      out << '"';
    }
    out << " points=\"";
    for (std::size_t i = 0; i < l.points.size(); ++i)
      out << (i ? " " : "") << num(l.points[i].x) << ',' << num(l.points[i].y);
    out << "\"/>\n";
  }
  void operator()(const FigureRect& r) const {
    out << "<rect class=\"" << r.role << "\" x=\"" << num(r.x) << "\" y=\"" << num(r.y) << "\" width=\"" << num(r.w)
        << "\" height=\"" << num(r.h) << "\" fill=\"" << (r.filled ? colour(r.fill) : "none") << '"';
    if (r.strokeWidth > 0) out << " stroke=\"" << colour(r.stroke) << "\" stroke-width=\"" << num(r.strokeWidth) << '"';
    out << "/>\n";
  }
  void operator()(const FigureCircle& c) const {
    out << "<circle class=\"" << c.role << "\" cx=\"" << num(c.centre.x) << "\" cy=\"" << num(c.centre.y) << "\" r=\""
        << num(c.radius) << "\" fill=\"" << colour(c.fill) << "\"/>\n";
  }
  void operator()(const FigureText& t) const {
    // Indexed by the numeric value of Anchor, so the order here must follow the order of that
    // enum.
    static const char* const anchors[] = {"start", "middle", "end"};
    out << "<text class=\"" << t.role << "\" x=\"" << num(t.at.x) << "\" y=\"" << num(t.at.y) << "\" font-family=\""
        << kFont << "\" font-size=\"" << num(t.size) << "\" text-anchor=\"" << anchors[static_cast<int>(t.anchor)]
        << '"';
    // Turning about the text's own anchor point leaves it in place and makes the text read
    // upwards.
    if (t.vertical) out << " transform=\"rotate(-90 " << num(t.at.x) << ' ' << num(t.at.y) << ")\"";
    out << '>' << escaped(t.text) << "</text>\n";
  }
};

struct CairoWriter {
  cairo_t* cr;
  const TextMeasure& measure;
  void source(const Rgb& c) const { cairo_set_source_rgb(cr, c.r, c.g, c.b); }
  void operator()(const FigureLine& l) const {
    // The first point is read below without a further check.
    if (l.points.empty()) return;
    source(l.colour);
    cairo_set_line_width(cr, l.width);
    // A count of zero switches dashing off, so a solid line takes the same path as a dashed one.
    cairo_set_dash(cr, l.dash.data(), static_cast<int>(l.dash.size()), 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, l.points[0].x, l.points[0].y);
    for (const FigurePoint& p : l.points) cairo_line_to(cr, p.x, p.y);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  void operator()(const FigureRect& r) const {
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    if (r.filled) {
      source(r.fill);
      // Keeps the rectangle as the current path, because the stroke below outlines the same path.
      cairo_fill_preserve(cr);
    }
    if (r.strokeWidth > 0) {
      source(r.stroke);
      cairo_set_line_width(cr, r.strokeWidth);
      cairo_stroke(cr);
    }
    // After a fill without a stroke the rectangle is still the current path; left there, the next
    // fill would paint it again in another colour.
    cairo_new_path(cr);
  }
  void operator()(const FigureCircle& c) const {
    source(c.fill);
    cairo_arc(cr, c.centre.x, c.centre.y, c.radius, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  void operator()(const FigureText& t) const {
    // Confines the colour, font size, translation and rotation to this text; otherwise the next
    // item would be drawn in the moved and turned axes.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, t.size);
    const double w = measure(t.text, t.size);
    // Cairo starts text at the current point and has no anchor setting, so the start is moved back
    // by part of the width: for a width of 60, by 30 for Middle and 60 for End.
    const double shift = t.anchor == Anchor::Start ? 0 : t.anchor == Anchor::Middle ? w / 2 : w;
    cairo_translate(cr, t.at.x, t.at.y);
    if (t.vertical) cairo_rotate(cr, -M_PI / 2);
    // The origin is already the anchor and the axes may be turned, so the shift runs along the
    // text whether it is level or vertical.
    cairo_move_to(cr, -shift, 0);
    cairo_show_text(cr, t.text.c_str());
    cairo_restore(cr);
  }
};

void writeSvg(const std::string& path, const Figure& f) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
      << num(f.width) << "\" height=\"" << num(f.height) << "\" viewBox=\"0 0 " << num(f.width) << ' ' << num(f.height)
      << "\">\n";
  const SvgWriter w{out};
  for (const FigureItem& item : f.items) std::visit(w, item);
  out << "</svg>\n";
  std::ofstream file(path, std::ios::binary);
  file << out.str();
  // A failed open or write leaves the stream in a failed state, which flush does not clear, so
  // this one test covers them too.
  if (!file.flush()) throw BadInput("--out: cannot write '" + path + "': check the folder exists and is writable");
}

void writePng(const std::string& path, const Figure& f, const TextMeasure& measure) {
  // Rounded up so that a fractional size loses no edge: a width of 640.5 gives 641 pixels. A new
  // surface is transparent, so a background shows only if an item paints it.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(f.width)),
                                             static_cast<int>(std::ceil(f.height))),
                  cairo_surface_destroy);
  {
    // The inner scope releases the context before the surface is flushed and written.
    Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_select_font_face(cr.get(), kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const CairoWriter w{cr.get(), measure};
    for (const FigureItem& item : f.items) std::visit(w, item);
  }
  cairo_surface_flush(surface.get());
  // Also returns an error the surface already carries, such as one from its creation, so that is
  // reported here as well.
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    throw BadInput("--out: cannot write '" + path + "': " + cairo_status_to_string(status) +
                   "; check the folder exists and is writable");
}

}  // namespace

void checkPictureName(const std::string& option, const std::string& path) {
  if (!endsWith(path, ".svg") && !endsWith(path, ".png"))
    throw BadInput(option + ": '" + path + "' must end in .png or .svg");
}

void drawEnvelope(const std::string& path, const Envelope& envelope, const EnvelopePicture& picture) {
  // Checked before any layout work; past this point a path that does not end in .svg must end in
  // .png, which the else branch below relies on.
  checkPictureName("--out", path);
  const TextMeasure measure;
  const Figure figure = layoutEnvelope(envelope, picture,
                                       [&](const std::string& text, double size) { return measure(text, size); });
  if (endsWith(path, ".svg"))
    writeSvg(path, figure);
  else
    writePng(path, figure, measure);
}

}  // namespace kovax::cli
