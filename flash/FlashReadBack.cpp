#include "flash/FlashReadBack.h"

#include <cstdio>

#include "common/ComOwners.h"
#include "flash/FlashFailure.h"

namespace kovax {

namespace {

using bre::IBreStream;
using bre::IPhysProp;

// Stream value codes and phase property codes of the engine.
constexpr LONG kValueTemperature = 0;
constexpr LONG kValuePressure = 1;
constexpr LONG kValueVapourAmount = 2;
constexpr LONG kValueLiquid1Amount = 3;
constexpr LONG kValueLiquid2Amount = 4;
constexpr LONG kPropertyEnthalpy = 3;
constexpr LONG kPropertyEntropy = 5;
constexpr LONG kPropertyVolume = 6;
constexpr LONG kPhaseValue11 = 11;
constexpr double kHostPerEngine = 1000.0;  // host molar values are per kmol

struct PhaseSlot {
  LONG phase;
  double* composition;
  double* FlashPhaseValues::*member;  // this phase's member of each group of four
  double fillWhenAbsent;
};

void readValue(const ComPtr<IBreStream>& stream, LONG code, double* out) {
  *out = 0.0;
  comCall(stream, &IBreStream::GetValue, code, out);
}

}  // namespace

Variant PhaseFractions(const FlashArguments& args, SafeArray&& fractions, LONG phase, ULONG m) {
  if (fractions.holds(VT_R8) && fractions.size() >= m) {
    // The calculator takes m fractions and no more: a longer answer goes on as its first m.
    if (fractions.size() == m) return Variant::array(std::move(fractions), VT_R8);
    SafeArrayData<double> data(fractions.get());
    return Variant::array(SafeArray::doubles(data.data(), m), VT_R8);
  }
  char text[256];
  if (!fractions.holds(VT_R8)) {
    std::snprintf(text, sizeof text,
                  "Error in KOVAX_FLASHCALCULATE: GetComposition of phase %d returned no array of %lu mole fractions "
                  "(VT_R8); the flash result cannot be read",
                  static_cast<int>(phase), static_cast<unsigned long>(m));
  } else {
    std::snprintf(text, sizeof text,
                  "Error in KOVAX_FLASHCALCULATE: GetComposition of phase %d returned %lu mole fractions, %lu "
                  "expected; the flash result cannot be read",
                  static_cast<int>(phase), static_cast<unsigned long>(fractions.size()), static_cast<unsigned long>(m));
  }
  FailFlash(args, {text});
  return Variant();
}

namespace {

// One phase that is present (or incipient): composition, then enthalpy, entropy, volume
// at the flash's own temperature and pressure, then value 11.
bool readPhase(const FlashArguments& args, const BreLink& link, const ComPtr<IBreStream>& stream,
               const ComPtr<IPhysProp>& calculator, const PhaseSlot& slot) {
  const auto m = static_cast<ULONG>(link.availableCount);
  SafeArray received;
  comCall(stream, &IBreStream::GetComposition, slot.phase, received.put());
  Variant fractions = PhaseFractions(args, std::move(received), slot.phase, m);
  if (V_VT(fractions.get()) == VT_EMPTY) return false;
  {
    SafeArrayData<double> data(V_ARRAY(fractions.get()));
    for (ULONG j = 0; j < m; ++j) slot.composition[link.hostIndexOfBre[j] - 1] = data[j];
  }
  const LONG properties[] = {kPropertyEnthalpy, kPropertyEntropy, kPropertyVolume};
  double* const outputs[] = {args.enthalpy.*slot.member, args.entropy.*slot.member, args.volume.*slot.member};
  for (int p = 0; p < 3; ++p) {
    LONG info = 0;
    double value = 0.0;
    comCall(calculator, &IPhysProp::CalcMixture, properties[p], slot.phase, LONG{0}, &info, *args.temperature,
            *args.pressure, &V_ARRAY(fractions.get()), &value);
    *outputs[p] = kHostPerEngine * value;
  }
  double value11 = 0.0;
  comCall(stream, &IBreStream::GetPhaseValue, kPhaseValue11, slot.phase, &value11);
  *(args.value11.*slot.member) = kHostPerEngine * value11;
  return true;
}

void fillComposition(const FlashArguments& args, double* composition, double value) {
  for (int32_t i = 0; i < args.n; ++i) composition[i] = value;
}

// K = y / x over the engine's components where x > 0; every other entry keeps `missing`.
void kValues(const FlashArguments& args, const BreLink& link, const double* liquid, double* k) {
  for (int32_t hostNumber : link.hostIndexOfBre) {
    const int32_t i = hostNumber - 1;
    if (liquid[i] > 0.0) k[i] = args.yVapour[i] / liquid[i];
  }
}

double mixed(double b, double first, double second) { return b * first + (1.0 - b) * second; }

// Not equal to 0 and a number (x != 0 alone holds for NaN).
bool nonZero(double x) { return x > 0.0 || x < 0.0; }

}  // namespace

bool ReadFlashResults(const FlashArguments& args, const BreLink& link, const ComPtr<IBreStream>& stream,
                      const ComPtr<IPhysProp>& calculator, bool vapourFractionSpec) {
  double a0 = 0.0, a1 = 0.0, a2 = 0.0;
  readValue(stream, kValueVapourAmount, &a0);
  readValue(stream, kValueLiquid1Amount, &a1);
  readValue(stream, kValueLiquid2Amount, &a2);
  readValue(stream, kValueTemperature, args.temperature);
  readValue(stream, kValuePressure, args.pressure);

  // Every test of an amount against 0 fails for a value that is not a number: such a sum
  // gives beta 1 and leaves the vapour fraction at its 0, as a zero sum does.
  *args.beta = nonZero(a1 + a2) ? a1 / (a1 + a2) : 1.0;
  if (nonZero(a0 + a1 + a2)) *args.vapourFraction = a0 / (a0 + a1 + a2);

  // Strict comparisons: an amount that is not a number reads no phase.
  const bool vapourRead = a0 > 0.0 || vapourFractionSpec;
  const bool liquid1Read = a1 > 0.0 || vapourFractionSpec;
  const bool liquid2Read = a2 > 0.0;
  const PhaseSlot vapour{0, args.yVapour, &FlashPhaseValues::vapour, 0.0};
  const PhaseSlot liquid1{1, args.xLiquid1, &FlashPhaseValues::liquid1, 0.0};
  const PhaseSlot liquid2{2, args.xLiquid2, &FlashPhaseValues::liquid2, args.missing};
  const std::pair<const PhaseSlot*, bool> phases[] = {{&vapour, vapourRead},
                                                      {&liquid1, liquid1Read},
                                                      {&liquid2, liquid2Read}};
  for (const auto& [slot, read] : phases) {
    if (read) {
      if (!readPhase(args, link, stream, calculator, *slot)) return false;
    } else {
      fillComposition(args, slot->composition, slot->fillWhenAbsent);
    }
  }

  if ((a0 > 0.0 && a1 > 0.0) || vapourFractionSpec) kValues(args, link, args.xLiquid1, args.kLiquid1);
  if (a2 > 0.0 && (a0 > 0.0 || vapourFractionSpec)) kValues(args, link, args.xLiquid2, args.kLiquid2);

  const double b = *args.beta;
  for (int32_t hostNumber : link.hostIndexOfBre) {
    const int32_t i = hostNumber - 1;
    args.xLiquid[i] = mixed(b, args.xLiquid1[i], args.xLiquid2[i]);
  }
  for (const FlashPhaseValues* values : {&args.volume, &args.enthalpy, &args.entropy, &args.value11}) {
    *values->liquid = mixed(b, *values->liquid1, *values->liquid2);
  }
  return true;
}

}  // namespace kovax
