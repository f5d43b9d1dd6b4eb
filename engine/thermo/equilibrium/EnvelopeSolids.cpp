/*
 * Screens a liquid state for the component closest to freezing out, or furthest past it.
 * Construction looks up the components present in a table parsed once from embedded CSV text and
 * keeps those found; margin() compares their fugacities and yields an index that describe() turns
 * into text. margin() overwrites member scratch vectors, so one object cannot serve two threads at
 * once.
 */
#include "engine/thermo/equilibrium/EnvelopeSolids.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "engine/thermo/model/Csv.h"
#include "engine/thermo/model/EmbeddedData.h"
#include "engine/thermo/model/PhysicalConstants.h"

namespace zivare::thermo::equilibrium {

namespace {
// Above this Z the model's "liquid" root of a pure component is the vapour's: there is no
// subcooled liquid to compare with at that state.
constexpr double kLiquidZ = 0.3;

const std::map<long, TriplePoint>& triplePoints() {
  static const std::map<long, TriplePoint> table = [] {
    std::map<long, TriplePoint> t;
    const CsvTable csv(zivare_triple_points_csv(), "triple-points.csv");
    const std::size_t cas = csv.column("cas_int"), T = csv.column("triple_point_k"),
                      h = csv.column("enthalpy_of_fusion_j_mol");
    // A repeated CAS number keeps its last row.
    for (std::size_t r = 0; r < csv.rows(); ++r) t[csv.integer(r, cas)] = {csv.number(r, T), csv.number(r, h)};
    return t;
  }();
  return table;
}
}  // namespace

const TriplePoint* triplePointOf(long casInt) {
  const auto& t = triplePoints();
  const auto it = t.find(casInt);
  // The pointer stays valid because the static table is not changed once built.
  return it == t.end() ? nullptr : &it->second;
}

EnvelopeSolids::EnvelopeSolids(const Mixture& mixture, const std::vector<double>& z)
    : m_(mixture), lnPhi_(mixture.size()), pure_(mixture.size()), unit_(mixture.size(), 0.0) {
  for (std::size_t i = 0; i < mixture.size(); ++i)
    if (z[i] > 0)
      if (const TriplePoint* tp = triplePointOf(mixture.component(i).casInt)) watched_.push_back({i, *tp});
}

double EnvelopeSolids::margin(double T, double P, const double* x, std::size_t& which) {
  double best = -std::numeric_limits<double>::infinity();
  bool mixed = false;
  for (const Watched& w : watched_) {
    if (T >= w.tp.T || !(x[w.index] > 0)) continue;
    try {
      // The mixture's coefficients serve every candidate, so they are computed once, at the first
      // one. If that call throws, the flag stays false and the next candidate tries again.
      if (!mixed) {
        m_.lnPhi(T, P, x, Root::Liquid, lnPhi_.data());
        mixed = true;
      }
      unit_.assign(unit_.size(), 0.0);
      unit_[w.index] = 1;
      const double Z = m_.lnPhi(T, P, unit_.data(), Root::Liquid, pure_.data());
      if (Z > kLiquidZ) continue;
    } catch (const ThermoError&) {
      continue;
    }
    // With 8314 J/mol, a triple point of 200 K and T = 100 K, the fusion term is about 1000 *
    // (0.01 - 0.005) = 5. At equal coefficients x = 0.001 gives -6.9 + 5 = -1.9, so no solid; x =
    // 0.1 gives +2.7.
    const double v = std::log(x[w.index]) + lnPhi_[w.index] - pure_[w.index] +
                     w.tp.enthalpyOfFusion / kGasConstant * (1 / T - 1 / w.tp.T);
    if (v > best) {
      best = v;
      which = w.index;
    }
  }
  return best;
}

std::string EnvelopeSolids::describe(std::size_t component) const {
  for (const Watched& w : watched_)
    if (w.index == component) {
      char text[160];
      std::snprintf(text, sizeof text, "solid %s (triple point %.2f K)", m_.component(component).name.c_str(), w.tp.T);
      return text;
    }
  // Reached for an index that is not watched.
  return "a solid";
}

}  // namespace zivare::thermo::equilibrium
