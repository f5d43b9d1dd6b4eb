// The generic two-parameter cubic P = RT/(V - b) - a(T)/(V^2 + u b V + w b^2) and the
// constants that make it Peng-Robinson 1978 or Soave-Redlich-Kwong.
#pragma once

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {

struct CubicForm {
  double u, w;            // V^2 + u b V + w b^2 = (V + delta1 b)(V + delta2 b)
  double omegaA, omegaB;  // exact roots of the critical conditions
  double s;               // sqrt(u^2 - 4w) = delta1 - delta2
  // Soave alpha slope m(omega): alpha = [1 + m (1 - sqrt(T/Tc))]^2.
  double alphaSlope(double omega) const;
  EosKind kind;
};

const CubicForm& cubicForm(EosKind kind);

}  // namespace zivare::thermo
