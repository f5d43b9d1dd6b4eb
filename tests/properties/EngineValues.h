// What the engine itself answers, computed with its thermodynamic core on the same
// package and the same ordered components as the calculator the plug-in is handed:
// the plug-in must deliver exactly these numbers (or 1000 times them, in host units).
#pragma once

#include <string>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace kovax::test {

class EngineValues {
 public:
  // casNumbers: the calculator's components in its order, as the integers of the database.
  EngineValues(const std::string& package, const std::vector<long>& casNumbers);

  zivare::thermo::ValueWithDerivative pure(int code, int phase, double T, double P, std::size_t position) const;
  zivare::thermo::ValueWithDerivative mixture(int code, int phase, double T, double P,
                                              const std::vector<double>& x) const;
  zivare::thermo::ValueWithDerivative interPhase(int code, int phase, double T, double P, const std::vector<double>& x,
                                                 const std::vector<double>& x2) const;
  void component(int code, int phase, double T, double P, const std::vector<double>& x, std::vector<double>& values,
                 std::vector<double>& derivatives) const;

 private:
  zivare::thermo::Mixture mixture_;
};

}  // namespace kovax::test
