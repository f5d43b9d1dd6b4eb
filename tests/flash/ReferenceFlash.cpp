/*
 * Turns three embedded CSV tables into one map of reference flashes keyed by case id, and looks
 * cases up in it. The results table is read first because its rows create the entries; the phase
 * and composition rows then fill in the phases of entries that must already exist. Loading happens
 * at the first lookup, and later lookups share the same map.
 */
#include "tests/flash/ReferenceFlash.h"

#include <map>
#include <stdexcept>

#include "engine/thermo/model/Csv.h"

// Declared at global scope on purpose: inside kovax::test these would name different functions and
// fail to link.
const char* ref_flash_results_csv();
const char* ref_flash_phases_csv();
const char* ref_flash_compositions_csv();

namespace kovax::test {
namespace {

using zivare::thermo::CsvTable;

// The numbers are positions in ReferenceFlash::phases, so both must keep the same order. An
// unknown label throws instead of yielding an index outside the array.
int phaseIndex(const std::string& label) {
  if (label == "vapour") return 0;
  if (label == "liquid1") return 1;
  if (label == "liquid2") return 2;
  throw std::runtime_error("unknown phase label " + label);
}

std::map<std::string, ReferenceFlash> loadFlashes() {
  std::map<std::string, ReferenceFlash> all;
  const CsvTable results(ref_flash_results_csv(), "flash-results.csv");
  const std::size_t id = results.column("case"), t = results.column("T"), p = results.column("P"),
                    h = results.column("H"), s = results.column("S"), v = results.column("V");
  for (std::size_t r = 0; r < results.rows(); ++r) {
    ReferenceFlash& f = all[results.text(r, id)];
    f.id = results.text(r, id);
    f.T = results.number(r, t);
    f.P = results.number(r, p);
    f.H = results.number(r, h);
    f.S = results.number(r, s);
    f.V = results.number(r, v);
  }
  const CsvTable phases(ref_flash_phases_csv(), "flash-phases.csv");
  const std::size_t pid = phases.column("case"), label = phases.column("phase"), beta = phases.column("beta"),
                    ph = phases.column("H"), ps = phases.column("S"), pv = phases.column("V");
  for (std::size_t r = 0; r < phases.rows(); ++r) {
    // at() throws for a case without a results row, where operator[] would quietly add an empty
    // flash.
    ReferencePhase& phase = all.at(phases.text(r, pid)).phases[phaseIndex(phases.text(r, label))];
    phase.listed = true;
    phase.beta = phases.number(r, beta);
    phase.H = phases.number(r, ph);
    phase.S = phases.number(r, ps);
    phase.V = phases.number(r, pv);
  }
  const CsvTable compositions(ref_flash_compositions_csv(), "flash-compositions.csv");
  const std::size_t cid = compositions.column("case"), clabel = compositions.column("phase"),
                    cx = compositions.column("x");
  // Fractions are appended in row order and no component column is read, so the rows of a phase
  // must follow the mixture's component order.
  for (std::size_t r = 0; r < compositions.rows(); ++r) {
    all.at(compositions.text(r, cid))
        .phases[phaseIndex(compositions.text(r, clabel))]
        .x.push_back(compositions.number(r, cx));
  }
  return all;
}

}  // namespace

const ReferenceFlash& referenceFlash(const std::string& caseId) {
  // Nothing changes the map once it is built, so the returned references stay valid for the rest
  // of the run.
  static const std::map<std::string, ReferenceFlash> all = loadFlashes();
  auto it = all.find(caseId);
  if (it == all.end()) throw std::runtime_error("no reference flash " + caseId);
  return it->second;
}

}  // namespace kovax::test
