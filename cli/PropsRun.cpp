/*
 * Turns a stream and a request into the pointer arguments of the plug-in's property routines, and
 * formats the answers as JSON or text. runTavbre asks for one property of the whole stream,
 * runBreidl for ideal-gas values of each component by itself. Both number components from 1 in the
 * stream's order, so the host's component list must already hold them in that order. The results
 * are passed on in the host's units; only the temperature and pressure in printProperty's header
 * are converted.
 */
#include "cli/PropsRun.h"

#include "cli/NamedProperties.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace kovax::cli {

namespace {

// The host's 8-character, blank-padded package name.
struct PackageName {
  explicit PackageName(const std::string& name) {
    // The field has no terminating zero: "PR" becomes PR and six blanks, and a name longer than
    // eight characters is cut.
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, name.data(), name.size() < 8 ? name.size() : 8);
  }
  char text[8];
};

// These three codes give one value per component; with a single component the answer has one place
// either way.
bool perComponent(int32_t code, std::size_t n) { return n != 1 && (code == 1 || code == 9 || code == 22); }

}  // namespace

PropertyOutcome runTavbre(PluginSession& plugin, const StreamInput& stream, const PropertyRequest& request) {
  PropertyOutcome out;
  int32_t ready = 0;
  plugin.getCas(&ready);
  // Zero from getCas ends the request with status 1 and empty vectors, so the printing below shows
  // a header and no rows.
  if (!ready) {
    out.status = 1;
    return out;
  }
  const auto n = static_cast<int32_t>(stream.flows.size());
  std::vector<int32_t> list(static_cast<std::size_t>(n));
  // Component numbers count from 1: three components give 1, 2, 3.
  for (int32_t i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = i + 1;
  std::vector<double> x = stream.fractions();
  std::size_t results = perComponent(request.code, stream.flows.size()) ? stream.flows.size() : 1;
  // The routine writes through bare pointers, so both vectors need their full length before the
  // call. With three components, code 9 needs three places and code 3 one; a place left unwritten
  // reads 0.
  out.values.assign(results, 0.0);
  out.derivatives.assign(results, 0.0);
  PackageName name(request.package);
  const int32_t flag = 0;
  plugin.tavbre(name.text, &request.code, &request.phase, &flag, list.data(), &n, &request.temperature,
                &request.pressure, x.data(), x.data(), &request.mode, out.values.data(), out.derivatives.data(),
                &out.status);
  return out;
}

std::vector<IdealGasOutcome> runBreidl(PluginSession& plugin, const StreamInput& stream, const std::string& package,
                                       double temperature) {
  std::vector<IdealGasOutcome> outcomes;
  PackageName name(package);
  // The value 3 asks for value and derivative, as in a request's mode; 0 leaves out the other
  // three properties, whose six outputs still need somewhere to point.
  const int32_t one = 1, both = 3, skip = 0;
  for (std::size_t i = 0; i < stream.flows.size(); ++i) {
    IdealGasOutcome o;
    o.component = stream.components[i];
    // A list of one component number with the mole fraction 1.0 makes each call a pure-component
    // request.
    const int32_t list = static_cast<int32_t>(i) + 1;
    const double x = 1.0;
    double unused[6] = {0, 0, 0, 0, 0, 0};
    plugin.breidl(name.text, &temperature, &x, &x, &one, &list, nullptr, &both, &both, &both, &skip, &skip, &skip, &o.h,
                  &o.s, &o.g, &o.dh, &o.ds, &o.dg, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4],
                  &unused[5], &o.status);
    outcomes.push_back(o);
  }
  return outcomes;
}

nlohmann::json propertyJson(const StreamInput& stream, const PropertyRequest& r, const PropertyOutcome& o) {
  nlohmann::json j;
  j["status"] = o.status;
  j["components"] = stream.components;
  j["zFeed"] = stream.fractions();
  j["package"] = r.package;
  j["code"] = r.code;
  j["mode"] = r.mode;
  j["phase"] = r.phase;
  j["temperature"] = r.temperature;
  j["pressure"] = r.pressure;
  j["units"] = {{"temperature", "K"}, {"pressure", "Pa"}};
  const std::string unit = hostUnitOfCode(r.code);
  // A code without a known unit gets no unit entries. A unit "-" gives the derivative 1/K, and a
  // unit "J/kmol" gives "J/kmol/K".
  if (!unit.empty()) {
    j["units"]["value"] = unit;
    j["units"]["derivative"] = unit == "-" ? std::string("1/K") : unit + "/K";
  }
  // A result that the mode did not ask for is left out, so its zero filling cannot be read as an
  // answer.
  if (r.mode == 1 || r.mode == 3) j["value"] = o.values;
  if (r.mode == 2 || r.mode == 3) j["derivative"] = o.derivatives;
  return j;
}

nlohmann::json idealGasJson(const std::vector<IdealGasOutcome>& outcomes, double temperature) {
  nlohmann::json j = nlohmann::json::array();
  // A failed component keeps its entry; its status tells whether the numbers count.
  for (const auto& o : outcomes)
    j.push_back({{"component", o.component},
                 {"status", o.status},
                 {"temperature", temperature},
                 {"pressure", 100000.0},
                 {"H", o.h},
                 {"S", o.s},
                 {"G", o.g},
                 {"dH_dT", o.dh},
                 {"dS_dT", o.ds},
                 {"dG_dT", o.dg},
                 {"units",
                  {{"temperature", "K"},
                   {"pressure", "Pa"},
                   {"H", "J/kmol"},
                   {"S", "J/(kmol K)"},
                   {"G", "J/kmol"},
                   {"dH_dT", "J/(kmol K)"},
                   {"dS_dT", "J/(kmol K2)"},
                   {"dG_dT", "J/(kmol K)"}}}});
  return j;
}

void printValueRows(std::ostream& out, const StreamInput& stream, int32_t mode, const std::vector<double>& values,
                    const std::vector<double>& derivatives) {
  // The row count comes from values, so derivatives must be as long whenever the mode prints them;
  // runTavbre sizes the two alike.
  for (std::size_t i = 0; i < values.size(); ++i) {
    // One value is labelled as the mixture, even when the stream has a single component.
    const std::string who = values.size() == 1 ? std::string("mixture") : stream.components[i];
    std::string text = "  " + who;
    // Pads the label to 21 characters so that the numbers line up; the maximum keeps a longer name
    // from being cut. "  methane" has 9 characters and gets 12 blanks.
    text.resize(std::max<std::size_t>(text.size(), 21), ' ');
    char number[64];
    if (mode == 1 || mode == 3) {
      std::snprintf(number, sizeof number, " value %.12g", values[i]);
      text += number;
    }
    if (mode == 2 || mode == 3) {
      std::snprintf(number, sizeof number, "   d/dT %.12g", derivatives[i]);
      text += number;
    }
    out << text << '\n';
  }
}

void printProperty(std::ostream& out, const StreamInput& stream, const PropertyRequest& r, const PropertyOutcome& o,
                   const OutputUnits& units) {
  const Unit& t = units.of(Dimension::Temperature);
  const Unit& p = units.of(Dimension::Pressure);
  char line[200];
  const std::string unit = hostUnitOfCode(r.code);
  // The header shows no brackets when the unit is unknown or the value has none.
  const std::string shownUnit = unit.empty() || unit == "-" ? std::string() : " (" + unit + ")";
  std::snprintf(line, sizeof line, "property %d%s, phase %d, mode %d at T = %.6g %s, P = %.6g %s: status %d\n", r.code,
                shownUnit.c_str(), r.phase, r.mode, fromSi(t, r.temperature), t.name, fromSi(p, r.pressure), p.name,
                o.status);
  out << line;
  printValueRows(out, stream, r.mode, o.values, o.derivatives);
}

void printIdealGas(std::ostream& out, const std::vector<IdealGasOutcome>& outcomes, double temperature) {
  char line[260];
  std::snprintf(line, sizeof line,
                "ideal gas at T = %.6g K, P = 100000 Pa: H, G in J/kmol, S in J/(kmol K), d/dT per K\n", temperature);
  out << line;
  // The widths here match those of the rows below, so a change to one needs the same change in the
  // other.
  std::snprintf(line, sizeof line, "  %-18s %6s %16s %16s %16s %14s %14s %14s\n", "component", "status", "H", "S", "G",
                "dH/dT", "dS/dT", "dG/dT");
  out << line;
  for (const auto& o : outcomes) {
    std::snprintf(line, sizeof line, "  %-18s %6d %16.9g %16.9g %16.9g %14.8g %14.8g %14.8g\n", o.component.c_str(),
                  o.status, o.h, o.s, o.g, o.dh, o.ds, o.dg);
    out << line;
  }
}

}  // namespace kovax::cli
