/*
 * Runs one flash on the engine's thermodynamic core and restates the answer in host units. A
 * package or component that cannot be found throws before anything is solved. The flash result
 * gives the state and the phase split; phase properties are then evaluated from the same mixture
 * at that state. A separate step maps a host flash code to the specification pair the flash takes.
 */
#include "tests/flash/EngineFlash.h"

#include <stdexcept>

namespace kovax::test {

namespace thermo = zivare::thermo;

EngineFlash engineFlash(const std::string& package, const std::vector<long>& casInts, const std::vector<double>& z,
                        thermo::FlashSpec first, thermo::FlashSpec second) {
  const thermo::PropertyPackage* pkg = thermo::PropertyPackage::find(package);
  if (!pkg) throw std::runtime_error("no property package " + package);
  std::vector<const thermo::Component*> components;
  for (long cas : casInts) {
    const thermo::Component* c = thermo::ComponentDatabase::instance().find(cas);
    if (!c) throw std::runtime_error("component " + std::to_string(cas) + " is not in the engine's database");
    components.push_back(c);
  }
  const thermo::Mixture mixture(*pkg, components);
  const thermo::FlashResult r = thermo::flash(mixture, z, first, second);
  EngineFlash e;
  e.T = r.T;
  e.P = r.P;
  // From J/mol to J/kmol: -8000 becomes -8.0e6.
  e.enthalpy = 1000.0 * r.H;
  e.entropy = 1000.0 * r.S;
  double amounts = 0;
  for (int p = 0; p < 3; ++p) {
    const thermo::FlashPhase& phase = r.phases[static_cast<std::size_t>(p)];
    EnginePhase& out = e.phases[p];
    out.present = phase.present;
    out.amount = phase.amount;
    // An absent phase keeps its default zeros and empty composition and adds nothing to the feed
    // volume.
    if (!phase.present) continue;
    out.x = phase.x;
    out.enthalpy = 1000.0 * mixture.mixtureProperty(3, p, r.T, r.P, phase.x.data()).value;
    out.entropy = 1000.0 * mixture.mixtureProperty(5, p, r.T, r.P, phase.x.data()).value;
    out.volume = 1000.0 * mixture.mixtureProperty(6, p, r.T, r.P, phase.x.data()).value;
    // The root found by the flash goes in, so the heat capacity belongs to the same phase root.
    out.value11 = 1000.0 * mixture.phase(r.T, r.P, phase.x.data(), phase.root).Cp;
    e.volume += phase.amount * out.volume;
    amounts += phase.amount;
  }
  // Amount-weighted mean: amounts 0.25 and 0.75 with volumes 8 and 4 give 2 + 3 = 5. An incipient
  // phase of amount 0 has no weight.
  if (amounts > 0) e.volume /= amounts;
  return e;
}

void specsOfFlashCode(int flashCode, double value1, double value2, thermo::FlashSpec* first,
                      thermo::FlashSpec* second) {
  using thermo::SpecType;
  // Indexed by the flash code itself; row 0 is a filler that the range check below keeps out of
  // reach.
  static const SpecType kinds[7][2] = {{SpecType::Temperature, SpecType::Temperature},
                                       {SpecType::Pressure, SpecType::Enthalpy},
                                       {SpecType::Temperature, SpecType::Pressure},
                                       {SpecType::Pressure, SpecType::VapourFraction},
                                       {SpecType::Temperature, SpecType::Enthalpy},
                                       {SpecType::Temperature, SpecType::VapourFraction},
                                       {SpecType::Pressure, SpecType::Entropy}};
  if (flashCode < 1 || flashCode > 6)
    throw std::runtime_error("no engine pair for flash code " + std::to_string(flashCode));
  *first = thermo::FlashSpec{kinds[flashCode][0], value1};
  *second = thermo::FlashSpec{kinds[flashCode][1], value2};
}

}  // namespace kovax::test
