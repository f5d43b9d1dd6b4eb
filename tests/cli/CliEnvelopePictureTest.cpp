// The envelope's picture, read back from its SVG by element class: for each kind of envelope
// (a mixture with quality lines, a pure component's curve, lines that end early) the special
// points are marked on the drawn line and labelled with their values in the units asked, the
// title holds the whole composition, and the legend lies inside the frame with no line
// through it. PNG is the same layout drawn by cairo: only that it is written is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliRunner.h"

namespace {

const char* const kNaturalGas =
    "--components nitrogen,124-38-9,methane,ethane,propane,isobutane,n-butane,isopentane,n-pentane,n-hexane "
    "--fractions 0.01,0.015,0.85,0.06,0.03,0.008,0.01,0.005,0.004,0.008 --pmin 2MPa";
const char* const kCarbonDioxideRich =
    "--components \"carbon dioxide,methane,nitrogen,ethane\" --fractions 0.85,0.1,0.03,0.02";

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

struct Element {
  std::string tag, role;
  std::string attributes, text;
  double number(const std::string& name) const {
    std::smatch m;
    if (!std::regex_search(attributes, m, std::regex(" " + name + "=\"([-0-9.e+]+)\""))) return NAN;
    return std::stod(m[1]);
  }
  std::vector<std::pair<double, double>> points() const {
    std::vector<std::pair<double, double>> out;
    std::smatch m;
    if (!std::regex_search(attributes, m, std::regex(" points=\"([^\"]*)\""))) return out;
    std::istringstream in(m[1].str());
    std::string pair;
    while (in >> pair) {
      const std::size_t comma = pair.find(',');
      out.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return out;
  }
  Box box() const { return {number("x"), number("y"), number("width"), number("height")}; }
};

struct Svg {
  std::vector<Element> elements;
  std::vector<const Element*> all(const std::string& role) const {
    std::vector<const Element*> out;
    for (const Element& e : elements)
      if (e.role == role) out.push_back(&e);
    return out;
  }
  const Element* one(const std::string& role) const {
    const auto found = all(role);
    return found.size() == 1 ? found.front() : nullptr;
  }
};

Svg readSvg(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  Svg svg;
  const std::regex element("<(polyline|rect|circle|text) class=\"([^\"]*)\"([^>]*?)(/>|>([^<]*)</text>)");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), element); it != std::sregex_iterator(); ++it)
    svg.elements.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[5]});
  return svg;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What every picture must hold: the legend inside the frame with no drawn line through it,
// and each mark on a drawn line and beside a label of its own.
void expectSoundLayout(const Svg& svg) {
  const Element* frame = svg.one("frame");
  const Element* legend = svg.one("legend");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(legend, nullptr);
  const Box f = frame->box(), l = legend->box();
  EXPECT_TRUE(f.contains(l.x, l.y) && f.contains(l.x + l.w, l.y + l.h))
      << "legend " << l.x << "," << l.y << " " << l.w << "x" << l.h << " outside the frame";
  const auto lines = svg.all("line");
  ASSERT_FALSE(lines.empty());
  int through = 0;
  for (const Element* line : lines) {
    const auto p = line->points();
    for (std::size_t i = 1; i < p.size(); ++i)
      for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        if (l.contains(p[i - 1].first + t * (p[i].first - p[i - 1].first),
                       p[i - 1].second + t * (p[i].second - p[i - 1].second))) {
          ++through;
          break;
        }
      }
  }
  EXPECT_EQ(through, 0) << "segments of drawn lines through the legend";
  for (const char* name : {"critical", "cricondenbar", "cricondentherm"}) {
    const Element* mark = svg.one(std::string("marker ") + name);
    if (!mark) continue;
    const double cx = mark->tag == "circle" ? mark->number("cx") : mark->number("x") + mark->number("width") / 2;
    const double cy = mark->tag == "circle" ? mark->number("cy") : mark->number("y") + mark->number("height") / 2;
    double nearest = HUGE_VAL;
    for (const Element* line : lines) {
      const auto p = line->points();
      for (std::size_t i = 1; i < p.size(); ++i) {
        // Distance from the mark to the segment.
        const double dx = p[i].first - p[i - 1].first, dy = p[i].second - p[i - 1].second;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((cx - p[i - 1].first) * dx + (cy - p[i - 1].second) * dy) / len2 : 0;
        t = std::fmax(0, std::fmin(1, t));
        nearest = std::fmin(nearest, std::hypot(p[i - 1].first + t * dx - cx, p[i - 1].second + t * dy - cy));
      }
    }
    EXPECT_LT(nearest, 1.0) << name << " mark off the drawn lines";
    EXPECT_NE(svg.one(std::string("label ") + name), nullptr) << name << " has no label";
  }
}

std::string labelOf(const Svg& svg, const std::string& name) {
  const Element* e = svg.one("label " + name);
  return e ? e->text : "";
}

std::string formatted(const char* format, double v) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The special point's T and P from the CSV the same command writes.
bool specialPoint(const std::string& csv, const std::string& kind, double& T, double& P) {
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kind + ",", 0) != 0) continue;
    std::vector<std::string> f;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) f.push_back(cell);
    T = std::stod(f[3]);
    P = std::stod(f[4]);
    return true;
  }
  return false;
}

TEST(CliEnvelopePicture, MixtureWithQualityLinesInTheUnitsAsked) {
  const std::string svgPath = temporaryPath("envelope-ng.svg"), pngPath = temporaryPath("envelope-ng.png");
  CliRun run = runKovax(std::string("envelope ") + kNaturalGas + " --tunit degC --punit bar --csv - --out " + svgPath);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Svg svg = readSvg(svgPath);
  expectSoundLayout(svg);
  // Each special point marked and labelled with its value in degC and bar.
  const std::pair<const char*, const char*> names[] = {{"critical", "critical point"},
                                                       {"cricondenbar", "cricondenbar"},
                                                       {"cricondentherm", "cricondentherm"}};
  for (const auto& [kind, name] : names) {
    double T = 0, P = 0;
    ASSERT_TRUE(specialPoint(run.out, kind, T, P)) << kind;
    EXPECT_NE(svg.one(std::string("marker ") + kind), nullptr) << kind;
    // Each value to the digits the label shows.
    const std::string label = labelOf(svg, kind);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(label, m, std::regex(std::string(name) + " (-?[0-9.]+) \u00b0C, ([0-9.]+) bar")))
        << label;
    for (const auto& [shown, value] : {std::pair{m[1].str(), T - 273.15}, std::pair{m[2].str(), P / 1e5}}) {
      const std::size_t point = shown.find('.');
      const int digits = point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
      EXPECT_EQ(shown, formatted(("%." + std::to_string(digits) + "f").c_str(), value)) << label;
    }
  }
  std::vector<std::string> axes;
  for (const Element* e : svg.all("axis")) axes.push_back(e->text);
  EXPECT_EQ(axes, (std::vector<std::string>{"Temperature (\u00b0C)", "Pressure (bar)"}));
  // The legend names the bubble and dew lines and every quality fraction, each once.
  std::vector<std::string> legend;
  for (const Element* e : svg.all("legend-entry")) legend.push_back(e->text);
  EXPECT_EQ(legend, (std::vector<std::string>{"bubble line (VF = 0)", "VF = 0.25", "VF = 0.5", "VF = 0.75",
                                              "dew line (VF = 1)"}));
  // Quality lines apart also in grey: each fraction has its own dash.
  std::vector<std::string> dashes;
  for (const Element* e : svg.all("legend-key")) {
    std::smatch m;
    const std::string a = e->attributes;
    dashes.push_back(std::regex_search(a, m, std::regex("stroke-dasharray=\"([^\"]*)\"")) ? m[1].str() : "solid");
  }
  for (std::size_t i = 1; i + 1 < dashes.size(); ++i)
    for (std::size_t j = i + 1; j + 1 < dashes.size(); ++j) EXPECT_NE(dashes[i], dashes[j]);
  // The title carries the package and the whole composition over more than one line.
  const auto titles = svg.all("title");
  EXPECT_GT(titles.size(), 1u);
  std::string title;
  for (const Element* t : titles) title += (title.empty() ? "" : " ") + t->text;
  EXPECT_EQ(
      title,
      "Phase envelope, PR: nitrogen 0.01, carbon dioxide 0.015, methane 0.85, ethane 0.06, propane 0.03, isobutane "
      "0.008, n-butane 0.01, isopentane 0.005, n-pentane 0.004, n-hexane 0.008");
  EXPECT_TRUE(svg.all("end").empty());  // every line came back to its start pressure
  run = runKovax(std::string("envelope ") + kNaturalGas + " --out " + pngPath);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readAll(pngPath).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::remove(svgPath.c_str());
  std::remove(pngPath.c_str());
}

TEST(CliEnvelopePicture, PureComponentCurveHasOneMarkAtItsCriticalPoint) {
  const std::string path = temporaryPath("envelope-propane.svg");
  CliRun run = runKovax("envelope --components propane --fractions 1 --punit kPa --out " + path);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Svg svg = readSvg(path);
  expectSoundLayout(svg);
  EXPECT_NE(svg.one("marker critical"), nullptr);
  EXPECT_EQ(svg.one("marker cricondenbar"), nullptr);  // the same point: marked once
  EXPECT_NE(labelOf(svg, "critical").find(" kPa"), std::string::npos) << labelOf(svg, "critical");
  const Element* legend = svg.one("legend-entry");
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->text, "vapour-pressure curve");
  std::remove(path.c_str());
}

TEST(CliEnvelopePicture, LinesThatEndEarlyAreCrossedAndExplained) {
  const std::string path = temporaryPath("envelope-co2.svg");
  CliRun run = runKovax(std::string("envelope ") + kCarbonDioxideRich + " --out " + path);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Svg svg = readSvg(path);
  expectSoundLayout(svg);
  // Each of the three lines begins past, and stops at, a stretch where solid carbon dioxide
  // is likely: a cross (two strokes) at both and a note that says why.
  EXPECT_EQ(svg.all("end").size(), 12u);
  std::string notes;
  for (const Element* e : svg.all("note")) notes += e->text + " ";
  EXPECT_NE(notes.find("solid carbon dioxide (triple point 216.59 K) is likely beyond"), std::string::npos) << notes;
  EXPECT_NE(notes.find("traced from there"), std::string::npos) << notes;
  std::remove(path.c_str());
}

}  // namespace
