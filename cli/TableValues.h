// The values one option of `kovax table` runs over: a range start:stop:step, a range
// start:stop:Npts of N evenly spaced values, a comma list, or one value; each number with
// an optional unit as everywhere else.
#pragma once

#include <string>
#include <vector>

#include "cli/Units.h"

namespace kovax::cli {

// The most rows one table makes: beyond it a typing slip is more likely than a wish.
inline constexpr std::size_t kMaxTableRows = 1000000;

// SI values in the quantity's basis. A bare step is in the unit of the range's start, as a
// difference ("25C:100C:5" steps by 5 K); the stop is included when the steps reach it.
// BadInput names the option and what is wrong: a step of 0 or away from the stop, a count
// below 1, too many values.
std::vector<double> tableValues(const std::string& option, const std::string& text, Quantity quantity,
                                double molarMass);

}  // namespace kovax::cli
