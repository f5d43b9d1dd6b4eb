#include "engine/thermo/model/CubicRoots.h"

#include <algorithm>
#include <cmath>

namespace zivare::thermo {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Newton steps on the cubic itself; the closed forms lose digits near double roots.
double polish(double z, double c2, double c1, double c0) {
  for (int it = 0; it < 3; ++it) {
    const double p = ((z + c2) * z + c1) * z + c0;
    const double dp = (3.0 * z + 2.0 * c2) * z + c1;
    if (dp == 0.0) break;
    const double next = z - p / dp;
    const double pn = ((next + c2) * next + c1) * next + c0;
    if (!(std::fabs(pn) < std::fabs(p))) break;
    z = next;
  }
  return z;
}

}  // namespace

CubicRoots solveCubic(double c2, double c1, double c0) {
  // Depressed cubic t^3 + p t + q = 0 with Z = t - c2/3.
  const double shift = c2 / 3.0;
  const double p = c1 - c2 * shift;
  const double q = (2.0 * shift * shift - c1) * shift + c0;
  const double halfQ = 0.5 * q;
  const double thirdP = p / 3.0;
  const double disc = halfQ * halfQ + thirdP * thirdP * thirdP;
  CubicRoots r;
  if (disc > 0.0) {
    // One real root; the form without cancellation.
    const double sq = std::sqrt(disc);
    const double uu = std::cbrt(halfQ > 0 ? -halfQ - sq : -halfQ + sq);
    const double t = uu == 0.0 ? 0.0 : uu - thirdP / uu;
    r.count = 1;
    r.z[0] = r.z[1] = r.z[2] = polish(t - shift, c2, c1, c0);
    return r;
  }
  // Three real roots (trigonometric form); p <= 0 here.
  const double m = std::sqrt(std::max(-thirdP, 0.0));
  double arg = m > 0.0 ? halfQ / (thirdP * m) : 0.0;  // = -q/2 / (sqrt(-p/3))^3
  arg = std::clamp(arg, -1.0, 1.0);
  const double theta = std::acos(arg) / 3.0;
  r.count = 3;
  for (int k = 0; k < 3; ++k) r.z[k] = polish(2.0 * m * std::cos(theta - 2.0 * kPi * k / 3.0) - shift, c2, c1, c0);
  std::sort(r.z, r.z + 3);
  return r;
}

PhysicalRoots physicalRoots(const CubicRoots& roots, double B) {
  PhysicalRoots out;
  int first = -1, last = -1;
  for (int k = 0; k < roots.count; ++k) {
    if (roots.z[k] > B) {
      if (first < 0) first = k;
      last = k;
    }
  }
  if (first < 0) {  // not reached for P > 0; keep the largest root rather than nothing
    first = last = roots.count - 1;
  }
  out.liquid = roots.z[first];
  out.vapour = roots.z[last];
  out.distinct = out.vapour != out.liquid;
  return out;
}

}  // namespace zivare::thermo
