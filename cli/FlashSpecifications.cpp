/*
 * Reads the typed texts of a flash specification into the FlashRequest that runFlash takes.
 * Without a code the values are parsed, with NaN for empty texts, and flashRequestFromPair chooses
 * the code. With a code, its table entry decides how spec1 and spec2 are parsed and whether H or S
 * is needed. A field that the chosen way does not use is refused rather than ignored, so a typing
 * slip cannot quietly change the flash.
 */
#include "cli/FlashSpecifications.h"

#include <cmath>
#include <limits>
#include <utility>

#include "cli/CliError.h"
#include "cli/Units.h"
#include "interfaces/HostFlashCodes.h"

namespace kovax::cli {

namespace {

const Quantity kTemperature{Dimension::Temperature, Basis::None};
const Quantity kPressure{Dimension::Pressure, Basis::None};
const Quantity kFraction{Dimension::Fraction, Basis::None};

// NaN for an empty text is the "not given" mark that flashRequestFromPair counts by.
double optional(const std::string& name, const std::string& text, Quantity quantity, double molarMass) {
  return text.empty() ? std::numeric_limits<double>::quiet_NaN() : parseQuantity(name, text, quantity, molarMass);
}

int flashCode(const std::string& name, const std::string& text) {
  char* end = nullptr;
  const long code = std::strtol(text.c_str(), &end, 10);
  // Refuses text without digits, text with anything after the number ("2x"), and numbers outside
  // 1..6. The range test comes before the narrowing cast, so a huge number cannot wrap round into
  // a valid code.
  const flashcode::FlashCode* entry = end == text.c_str() || *end != '\0' || code < 1 || code > 6
                                          ? nullptr
                                          : flashcode::FlashCodeOf(static_cast<int32_t>(code));
  if (!entry || !entry->supported) throw BadInput(name + ": '" + text + "' is not a flash code 1..6");
  return static_cast<int>(code);
}

}  // namespace

FlashRequest flashRequestOf(const FlashTexts& x, const StreamInput& stream, const std::string& prefix) {
  // The molar mass lets parseQuantity convert between amounts per mass and per mole.
  const double m = stream.molecularWeight();
  // H and S are parsed ahead of the branch because both ways of specifying a flash can use them.
  const double h = optional(prefix + "H", x.h, {Dimension::Energy, Basis::Mass}, m);
  const double s = optional(prefix + "S", x.s, {Dimension::Entropy, Basis::Mass}, m);
  FlashRequest r;
  if (x.code.empty()) {
    for (const auto& [key, text] : {std::pair{"spec1", x.spec1}, {"spec2", x.spec2}})
      if (!text.empty()) throw BadInput(prefix + key + ": used only with " + prefix + "code N (the host's flash code)");
    return flashRequestFromPair(optional(prefix + "T", x.t, kTemperature, m), optional(prefix + "P", x.p, kPressure, m),
                                h, s, optional(prefix + "VF", x.vf, kFraction, m), prefix);
  }
  r.code = flashCode(prefix + "code", x.code);
  const std::string code = prefix + "code " + std::to_string(r.code);
  for (const auto& [key, text] : {std::pair{"T", x.t}, {"P", x.p}, {"VF", x.vf}})
    if (!text.empty())
      throw BadInput(prefix + key + ": not used with " + code + ", which takes its values from " + prefix +
                     "spec1 and " + prefix + "spec2; give one or the other");
  if (x.spec1.empty() || x.spec2.empty()) throw BadInput(code + " needs " + prefix + "spec1 and " + prefix + "spec2");
  // The first value is a pressure or a temperature; the second a pressure, a vapour fraction,
  // a heat duty in W or an entropy flow in W/K; a duty or entropy flow may be given per
  // amount instead, and is then spread over the flow.
  using flashcode::Variable;
  // flashCode has already found this entry, so the pointer is not null.
  const flashcode::FlashCode& entry = *flashcode::FlashCodeOf(r.code);
  r.spec1 = parseQuantity(prefix + "spec1", x.spec1, entry.first == Variable::Pressure ? kPressure : kTemperature, m);
  const std::string spec2 = prefix + "spec2";
  switch (entry.second) {
    case Variable::Pressure: r.spec2 = parseQuantity(spec2, x.spec2, kPressure, m); break;
    case Variable::VapourFraction: r.spec2 = parseQuantity(spec2, x.spec2, kFraction, m); break;
    case Variable::HeatDuty:
      // An amount with an energy unit is parsed per mole and multiplied by the total molar flow:
      // 2e6 J/kmol at 0.5 kmol/s becomes 1e6 W. Without such a unit the text is read as a power
      // and used as it is.
      r.spec2 = hasUnitOf(x.spec2, Dimension::Energy)
                    ? parseQuantity(spec2, x.spec2, {Dimension::Energy, Basis::Molar}, m) * stream.totalFlow()
                    : parseQuantity(spec2, x.spec2, {Dimension::Power, Basis::None}, m);
      break;
    default:
      // The same choice for entropy: per mole times the total flow, or directly as power per
      // kelvin.
      r.spec2 = hasUnitOf(x.spec2, Dimension::Entropy)
                    ? parseQuantity(spec2, x.spec2, {Dimension::Entropy, Basis::Molar}, m) * stream.totalFlow()
                    : parseQuantity(spec2, x.spec2, {Dimension::PowerPerKelvin, Basis::None}, m);
  }
  // A heat duty starts from the stream's own enthalpy, an entropy flow from its entropy.
  const bool takesH = flashcode::Fixes(entry, Variable::HeatDuty);
  const bool takesS = flashcode::Fixes(entry, Variable::EntropyFlow);
  // A missing enthalpy cannot default to 0, since 0 is itself a valid enthalpy and would give a
  // different flash.
  if (takesH && std::isnan(h))
    throw BadInput(code + " needs " + prefix + "H, the stream's specific enthalpy (bare: J/kg)");
  if (takesS && std::isnan(s))
    throw BadInput(code + " needs " + prefix + "S, the stream's specific entropy (bare: J/(kg K))");
  if (!takesH && !std::isnan(h)) throw BadInput(prefix + "H: not used with " + code + "; only codes 1 and 4 take it");
  if (!takesS && !std::isnan(s)) throw BadInput(prefix + "S: not used with " + code + "; only code 6 takes it");
  // The unused one is NaN here and must become 0, because runFlash copies both into the stream
  // array whatever the code is.
  r.specificEnthalpy = takesH ? h : 0;
  r.specificEntropy = takesS ? s : 0;
  return r;
}

}  // namespace kovax::cli
