// Real roots of Z^3 + c2 Z^2 + c1 Z + c0 = 0 and the choice of the physical root.
#pragma once

namespace zivare::thermo {

struct CubicRoots {
  int count = 0;            // 1 or 3 real roots
  double z[3] = {0, 0, 0};  // ascending
};

CubicRoots solveCubic(double c2, double c1, double c0);

// The roots above B (only those are physical): the smallest (liquid) and largest
// (vapour). distinct is false where only one physical root exists.
struct PhysicalRoots {
  double liquid = 0, vapour = 0;
  bool distinct = false;
};

PhysicalRoots physicalRoots(const CubicRoots& roots, double B);

}  // namespace zivare::thermo
