// After a solved flash: temperature, pressure, phase split, each phase's composition and
// properties, K-values and the whole liquid read from the engine into the host's outputs
// (engine molar values times 1000).
#pragma once

#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "flash/FlashArguments.h"
#include "interfaces/BreInterfaces.h"
#include "link/BreLink.h"

namespace kovax {

// A phase's composition as GetComposition answered it, made ready for the calculator: its
// first m fractions (a longer answer is cut to m). An answer that holds no VT_R8 array or
// fewer than m values is reported (status -1, text, host error 4) and gives an empty value.
Variant PhaseFractions(const FlashArguments& args, SafeArray&& fractions, LONG phase, ULONG m);

// Engine failures are raised as ComError. Returns false after reporting a composition
// array that is missing or holds fewer than m values; outputs already written stay.
bool ReadFlashResults(const FlashArguments& args, const BreLink& link, const ComPtr<bre::IBreStream>& stream,
                      const ComPtr<bre::IPhysProp>& calculator, bool vapourFractionSpec);

}  // namespace kovax
