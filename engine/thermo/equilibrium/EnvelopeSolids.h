// Where a solid is likely on a phase envelope: a component below its triple point whose
// fugacity in the liquid reaches that of its own solid. The solid's fugacity comes from the
// subcooled pure liquid's (the model's liquid root) and the enthalpy of fusion at the triple
// point: ln(f_solid / f_liquid) = -(dH_fus / R) (1/T - 1/T_tp). The margin
//   ln x_i + ln phi_i(x) - ln phi_i(pure liquid) + (dH_fus / R) (1/T - 1/T_tp)
// is positive where the solid is the more stable. A pure liquid is its own limit: the margin
// is zero at the triple point. The constants are the engine's own (data/triple-points.csv).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

struct TriplePoint {
  double T = 0;                 // K
  double enthalpyOfFusion = 0;  // J/mol
};

// The triple point of a component of the database, or null where the engine has none.
const TriplePoint* triplePointOf(long casInt);

class EnvelopeSolids {
 public:
  // Watches the components present in z (fraction above zero) that have a triple point.
  EnvelopeSolids(const Mixture& mixture, const std::vector<double>& z);
  bool any() const { return !watched_.empty(); }

  // The largest margin over the watched components below their triple point at T, liquid
  // x (normalised) at P, and which component has it; -inf with `which` unset where none is
  // below its triple point or the model has no liquid root for it.
  double margin(double T, double P, const double* x, std::size_t& which);

  // "solid carbon dioxide (triple point 216.59 K)"
  std::string describe(std::size_t component) const;

 private:
  struct Watched {
    std::size_t index;
    TriplePoint tp;
  };
  const Mixture& m_;
  std::vector<Watched> watched_;
  std::vector<double> lnPhi_, pure_, unit_;
};

}  // namespace zivare::thermo::equilibrium
