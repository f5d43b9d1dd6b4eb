/*
 * Turns a flash outcome into the list of phases actually there, with derived properties for each
 * and for the mixed stream. viewOfFlash decides which phases to show, has phaseView fill in what
 * one phase can tell by itself, then adds what needs the others: names, K values, mass shares and
 * the mixture. The vapour, if shown, must come first, since the liquids are later found by their
 * offset from it.
 */
#include "cli/FlashPhases.h"

#include <cmath>

#include "hostsim/HostControl.h"
#include "interfaces/HostFlashCodes.h"

namespace kovax::cli {

namespace {

const char* const kWaterCas = "7732-18-5";

// The plug-in writes the host's missing value where it has no number; the command never
// changes the host's default.
bool written(double v) { return std::isfinite(v) && v < kHostSimDefaultMissing; }

// One unwritten entry spoils the whole composition; an empty or all-zero one fails on the sum.
bool usableComposition(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) {
    if (!written(v)) return false;
    sum += v;
  }
  return sum > 0;
}

bool waterRich(const StreamInput& stream, const std::vector<double>& x) {
  // The first component with water's CAS number decides, and it needs more than half the moles:
  // 0.5 exactly does not count. Without water the answer is false.
  for (std::size_t i = 0; i < stream.cas.size() && i < x.size(); ++i)
    if (stream.cas[i] == kWaterCas) return x[i] > 0.5;
  return false;
}

// Leaves name, massShare and k to the caller. The molar volume and the temperature must not be
// zero, as both are divided by.
PhaseView phaseView(const StreamInput& stream, const FlashOutcome& f, const PhaseOutputs& p, double share,
                    bool incipient) {
  PhaseView v;
  v.incipient = incipient;
  v.moleShare = share;
  v.amount = share * stream.totalFlow();
  v.x = p.x;
  for (std::size_t i = 0; i < p.x.size() && i < stream.molecularWeights.size(); ++i)
    v.molarMass += p.x[i] * stream.molecularWeights[i];
  v.h = p.h, v.s = p.s, v.v = p.v;
  v.density = v.molarMass / p.v;
  // At 1e6 Pa, 2 m3/kmol and 300 K this is 2000000 / 2494339, about 0.80.
  v.z = f.pressure * p.v / (kGasConstantPerKmol * f.temperature);
  if (written(p.q)) v.cp = p.q;
  return v;
}

}  // namespace

std::string specificationPair(int code) {
  const flashcode::FlashCode* entry = flashcode::FlashCodeOf(code);
  if (!entry) return "?";
  return std::string(flashcode::Symbol(entry->first)) + "-" + flashcode::Symbol(entry->second);
}

FlashView viewOfFlash(const StreamInput& stream, const FlashOutcome& f) {
  FlashView view;
  // A vapour-fraction flash reads the vapour and the first liquid even when the feed has
  // none of one of them: at a bubble or dew point that phase is the incipient one.
  const flashcode::FlashCode* entry = flashcode::FlashCodeOf(f.code);
  const bool boundaryRead = entry && flashcode::Fixes(*entry, flashcode::Variable::VapourFraction);
  const double vf = f.vapourFraction;
  const double liquid1Share = (1 - vf) * f.beta, liquid2Share = (1 - vf) * (1 - f.beta);
  const bool vapourShown = (vf > 0 || boundaryRead) && usableComposition(f.vapour.x);
  if (vapourShown) {
    // The share can be zero here only when boundaryRead let the phase in, and that makes it
    // incipient.
    view.phases.push_back(phaseView(stream, f, f.vapour, vf, !(vf > 0)));
    view.phases.back().name = "vapour";
  }
  std::vector<const PhaseOutputs*> liquids;
  if ((liquid1Share > 0 || boundaryRead) && usableComposition(f.liquid1.x)) {
    view.phases.push_back(phaseView(stream, f, f.liquid1, liquid1Share, !(liquid1Share > 0)));
    liquids.push_back(&f.liquid1);
  }
  // The second liquid has no boundary case: with a zero share it is left out, so it is never
  // incipient.
  if (liquid2Share > 0 && usableComposition(f.liquid2.x)) {
    view.phases.push_back(phaseView(stream, f, f.liquid2, liquid2Share, false));
    liquids.push_back(&f.liquid2);
  }
  const std::size_t firstLiquid = vapourShown ? 1 : 0;
  // Liquids: an aqueous one is named so; two alike are numbered.
  for (std::size_t i = 0; i < liquids.size(); ++i) {
    PhaseView& p = view.phases[firstLiquid + i];
    p.name = waterRich(stream, liquids[i]->x) ? "aqueous liquid" : "liquid";
    // Chosen by address, not by position, because the second liquid stands first in the list when
    // the first liquid is not shown.
    const std::vector<double>& k = liquids[i] == &f.liquid1 ? f.kLiquid1 : f.kLiquid2;
    // Without a vapour k stays empty, which the printers take as no K column.
    if (vapourShown)
      for (double value : k) p.k.push_back(written(value) ? std::optional<double>(value) : std::nullopt);
  }
  // Numbers are added only for equal names, so an aqueous liquid beside another liquid keeps its
  // plain name.
  if (liquids.size() == 2 && view.phases[firstLiquid].name == view.phases[firstLiquid + 1].name) {
    view.phases[firstLiquid].name += " 1";
    view.phases[firstLiquid + 1].name += " 2";
  }
  double molarMass = 0;
  for (const PhaseView& p : view.phases) molarMass += p.moleShare * p.molarMass;
  for (PhaseView& p : view.phases) {
    // Shares 0.4 and 0.6 of 16 and 44 kg/kmol sum to 32.8, so the first holds 6.4 / 32.8, about
    // 0.195 of the mass.
    p.massShare = molarMass > 0 ? p.moleShare * p.molarMass / molarMass : 0;
    view.h += p.moleShare * p.h;
    view.s += p.moleShare * p.s;
    view.v += p.moleShare * p.v;
  }
  view.density = stream.molecularWeight() / view.v;
  view.z = f.pressure * view.v / (kGasConstantPerKmol * f.temperature);
  // Incipient phases hold none of the feed, so one ordinary phase beside an incipient one still
  // gives the stream its Cp.
  std::size_t shared = 0;
  for (const PhaseView& p : view.phases) shared += p.incipient ? 0 : 1;
  if (shared == 1)
    for (const PhaseView& p : view.phases)
      if (!p.incipient) view.cp = p.cp;
  return view;
}

}  // namespace kovax::cli
