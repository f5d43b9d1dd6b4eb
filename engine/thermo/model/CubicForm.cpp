/*
 * Supplies the constants and the alpha slope that turn the generic cubic into one of two equations
 * of state. Both constant sets are function-local statics, so a mixture can keep their address.
 */
#include "engine/thermo/model/CubicForm.h"

#include <cmath>

namespace zivare::thermo {

double CubicForm::alphaSlope(double omega) const {
  if (kind == EosKind::SRK) return 0.480 + omega * (1.574 - 0.176 * omega);
  // Peng-Robinson 1978: the original polynomial up to omega = 0.491, the heavier one beyond.
  if (omega <= 0.491) return 0.37464 + omega * (1.54226 - 0.26992 * omega);
  // The two polynomials do not quite meet: at 0.491 the first gives about 1.0668, this one about
  // 1.0711.
  return 0.379642 + omega * (1.48503 + omega * (-0.164423 + 0.016666 * omega));
}

const CubicForm& cubicForm(EosKind kind) {
  static const CubicForm pr{2.0,
                            -1.0,
                            0.4572355289213821893834601962251837888504,
                            0.0777960739038884559718447100373331839711,
                            std::sqrt(8.0),
                            EosKind::PR78};
  static const CubicForm srk{
      1.0, 0.0,         0.4274802335403414043909906940611707345513, 0.08664034996495772158907020242607611685675,
      1.0, EosKind::SRK};
  return kind == EosKind::SRK ? srk : pr;
}

}  // namespace zivare::thermo
