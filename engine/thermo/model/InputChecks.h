// Checks on everything that comes from outside, with messages that name the value.
#pragma once

#include <cstddef>
#include <string>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {

std::string formatNumber(double v);
[[noreturn]] void invalidInput(const std::string& what);

void checkTemperature(double T);
void checkPressure(double P);
// Finite, not negative, and summing above zero.
void checkComposition(const Mixture& m, const double* x, const char* which = "mole fraction");

}  // namespace zivare::thermo
