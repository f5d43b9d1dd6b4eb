// The picture of a phase envelope laid out as a list of drawing items in picture
// coordinates (pixels, y down), apart from how they are rendered: the SVG and PNG writers
// draw the same items, and a reader of the SVG finds every element by its class.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Envelope.h"
#include "cli/Units.h"

namespace kovax::cli {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

struct FigurePoint {
  double x = 0, y = 0;
};

struct FigureLine {
  std::string role;  // "grid", "line", "legend-key", "end", "leader"
  std::vector<FigurePoint> points;
  Rgb colour;
  double width = 1;
  std::vector<double> dash;  // on, off lengths; empty: solid
};

struct FigureRect {
  std::string role;  // "frame", "legend", "marker ..."
  double x = 0, y = 0, w = 0, h = 0;
  bool filled = false;
  Rgb fill{1, 1, 1};
  Rgb stroke;
  double strokeWidth = 1;
};

struct FigureCircle {
  std::string role;
  FigurePoint centre;
  double radius = 0;
  Rgb fill;
};

enum class Anchor { Start, Middle, End };

struct FigureText {
  std::string role;  // "title", "axis", "tick", "legend-entry", "label ...", "note"
  FigurePoint at;    // the baseline's start, middle or end
  std::string text;
  double size = 13;
  Anchor anchor = Anchor::Start;
  bool vertical = false;  // turned a quarter anticlockwise about `at`
};

using FigureItem = std::variant<FigureLine, FigureRect, FigureCircle, FigureText>;

struct Figure {
  double width = 0, height = 0;
  std::vector<FigureItem> items;  // in drawing order
};

// What the picture shows beside the traced envelope.
struct EnvelopePicture {
  std::string title;                      // wrapped over as many lines as it needs
  const Unit* temperatureUnit = nullptr;  // K where null
  const Unit* pressureUnit = nullptr;     // MPa where null
};

// Width of a text at a font size, as the renderer will draw it.
using TextWidth = std::function<double(const std::string& text, double size)>;

// The axes in the picture's units, every line as traced joined at its critical point, the
// critical point, cricondenbar and cricondentherm marked and labelled with their values,
// the legend in the corner of the frame that no line crosses (with headroom added above
// the lines where no corner is free), and a note for every line that ended early.
Figure layoutEnvelope(const Envelope& envelope, const EnvelopePicture& picture, const TextWidth& width);

}  // namespace kovax::cli
