// Every flash of the reference data: same phases, T, P, amounts, compositions and phase
// properties, and each result consistent in itself.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

// Turns each case id in the results table into one parameterised test. The test finds its row,
// builds the two specifications from it, runs the flash and compares the outcome with three tables
// joined by case id: overall state, properties per phase, mole fractions per component. Phases are
// matched by slot, in the order given here. The set of phases is settled before any per-phase
// comparison.
const char* kSlotName[3] = {"vapour", "liquid1", "liquid2"};

std::vector<std::string> caseIds() {
  std::vector<std::string> ids;
  const Table& t = flashResults();
  for (std::size_t r = 0; r < t.rows(); ++r) ids.push_back(t.text(r, t.column("case")));
  return ids;
}

// The 1e-12 floor keeps a reference value of zero testable. With want = 300 and tol = 1e-7 the
// allowed error is 3e-5. A NaN fails, since the comparison is then false.
void expectRelative(double got, double want, double tol, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), tol * std::fabs(want) + 1e-12) << what << ": got " << got << ", want " << want;
}

class ReferenceFlash : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceFlash, ReproducesTheReferenceState) {
  const std::string id = GetParam();
  const Table& t = flashResults();
  // The row count stands for "not found", which the assertion after the loop catches.
  std::size_t row = t.rows();
  for (std::size_t r = 0; r < t.rows(); ++r)
    if (t.text(r, t.column("case")) == id) row = r;
  ASSERT_LT(row, t.rows());
  auto col = [&](const char* name) { return t.text(row, t.column(name)); };
  auto num = [&](const char* name) { return t.number(row, t.column(name)); };
  const ReferenceFeed& rm = referenceFeed(col("mixture"), col("eos"));
  const FlashSpec a{specType(col("spec1")), num("value1")}, b{specType(col("spec2")), num("value2")};
  FlashResult r;
  try {
    r = flash(*rm.mixture, rm.z, a, b);
  } catch (const ThermoError& e) {
    FAIL() << id << ": " << e.what();
  }
  expectRelative(r.T, num("T"), 1e-7, id + " T");
  expectRelative(r.P, num("P"), 1e-7, id + " P");
  std::string labels;
  for (int s = 0; s < 3; ++s)
    if (r.phases[s].present) labels += std::string(labels.empty() ? "" : "+") + kSlotName[s];
  // Names are joined in slot order, so slots 0 and 2 give "vapour+liquid2", and the table must use
  // the same order.
  ASSERT_EQ(labels, col("phases")) << id;
  const char* betaCols[3] = {"beta_vapour", "beta_liquid1", "beta_liquid2"};
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(r.phases[s].amount, num(betaCols[s]), 1e-7) << id << " " << betaCols[s];
  expectRelative(r.H, num("H"), 1e-7, id + " H");
  expectRelative(r.S, num("S"), 1e-7, id + " S");

  const Table& ph = flashPhases();
  for (std::size_t p = 0; p < ph.rows(); ++p) {
    if (ph.text(p, ph.column("case")) != id) continue;
    const std::string label = ph.text(p, ph.column("phase"));
    const int slot = label == "vapour" ? 0 : label == "liquid1" ? 1 : 2;
    const FlashPhase& fp = r.phases[slot];
    ASSERT_TRUE(fp.present) << id << " " << label;
    // Evaluated at the T, P and composition the flash found, so errors in those show up here too.
    const PhaseState st = rm.mixture->phase(r.T, r.P, fp.x.data(), fp.root);
    const std::string w = id + " " + label + " ";
    for (auto [name, got] : std::map<std::string, double>{
             {"Z", st.Z}, {"V", st.V}, {"H", st.H}, {"S", st.S}, {"G", st.G}, {"Cp", st.Cp}, {"Cv", st.Cv}})
      expectRelative(got, ph.number(p, ph.column(name)), 1e-7, w + name);
  }
  const Table& cs = flashCompositions();
  std::map<std::string, std::size_t> seen;
  for (std::size_t c = 0; c < cs.rows(); ++c) {
    if (cs.text(c, cs.column("case")) != id) continue;
    const std::string label = cs.text(c, cs.column("phase"));
    const int slot = label == "vapour" ? 0 : label == "liquid1" ? 1 : 2;
    // The component index comes from row order alone: a phase's third row is checked against x[2],
    // so rows must follow the feed's component order.
    const std::size_t i = seen[label]++;
    ASSERT_LT(i, r.phases[slot].x.size()) << id << " " << label;
    EXPECT_NEAR(r.phases[slot].x[i], cs.number(c, cs.column("x")), 1e-7) << id << " " << label << " x" << i;
  }
  expectConsistent(*rm.mixture, rm.z, r, a, b, id);
}

// GoogleTest accepts only letters, digits and underscores here, so "TP-1" becomes "TP_1". Ids
// differing only in punctuation would clash.
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceFlash, ::testing::ValuesIn(caseIds()), caseName);

}  // namespace
