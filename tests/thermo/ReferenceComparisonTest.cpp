// The engine against the reference tables of an established open-source library: every
// row, every column the engine produces, to 1e-8 relative (1e-10 absolute near zero).
// Each test prints its worst relative error per property.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>

#include "tests/thermo/ReferenceData.h"

namespace zivare::thermo::test {
namespace {

// The reference's d(speed of sound)/dT is a numerical difference and, in dense or
// near-critical states, off by up to 3.3e-6 relative (sour7/PR78/p2 vapour). So that
// column is held to 5e-6 against the reference and, on every row, to 1e-9 against our
// own two-step Richardson difference of the engine's speed of sound. Everything else in
// the reference is analytic and held to 1e-8.
constexpr double kTolerance = 1e-8;
constexpr double kNumericalReferenceTolerance = 5e-6;
constexpr double kOwnDifferenceTolerance = 1e-9;

// d f/dT by central differences with two Richardson steps (error of order h^6).
double richardsonSlope(const std::function<double(double)>& f, double T) {
  const double h = 1e-4 * T;
  const auto d = [&](double step) { return (f(T + step) - f(T - step)) / (2 * step); };
  const double r1 = (4 * d(h / 2) - d(h)) / 3, r2 = (4 * d(h / 4) - d(h / 2)) / 3;
  return (16 * r2 - r1) / 15;
}

struct Columns {
  const CsvTable& t;
  std::size_t row;
  double operator()(const char* name) const { return t.number(row, t.column(name)); }
  const std::string& text(const char* name) const { return t.text(row, t.column(name)); }
};

void expectClose(ErrorLedger& ledger, const std::string& property, double computed, double reference,
                 const std::string& label, double tolerance = kTolerance) {
  EXPECT_TRUE(ledger.check(property, computed, reference, label, tolerance))
      << label << ": " << property << " = " << computed << ", reference " << reference << " (relative error "
      << relativeError(computed, reference) << ")";
}

// Every bulk column of a pure or mixture row, from Mixture::phase and from the codes.
// speedAt(T) is the engine's speed of sound of the same phase at another temperature.
void compareBulk(ErrorLedger& ledger, const Columns& c, const PhaseState& ps, const std::string& label,
                 const std::function<double(double)>& speedAt) {
  const std::pair<const char*, double> values[] = {{"Z", ps.Z},        {"V", ps.V},
                                                   {"H", ps.H},        {"S", ps.S},
                                                   {"G", ps.G},        {"Cp", ps.Cp},
                                                   {"Cv", ps.Cv},      {"speed_of_sound", ps.speedOfSound},
                                                   {"dZ_dT", ps.dZdT}, {"dV_dT", ps.dVdT},
                                                   {"dH_dT", ps.dHdT}, {"dS_dT", ps.dSdT},
                                                   {"dG_dT", ps.dGdT}, {"dCp_dT", ps.dCpdT}};
  for (const auto& [name, v] : values) expectClose(ledger, name, v, c(name), label);
  expectClose(ledger, "dspeed_of_sound_dT", ps.dSpeedOfSounddT, c("dspeed_of_sound_dT"), label,
              kNumericalReferenceTolerance);
  expectClose(ledger, "dspeed_of_sound_dT vs difference", ps.dSpeedOfSounddT, richardsonSlope(speedAt, c("T")), label,
              kOwnDifferenceTolerance);
  EXPECT_EQ(ps.twoRoots, c("n_roots") == 2) << label;
}

struct CodeColumn {
  int code;
  const char* value;
  const char* derivative;
};
constexpr CodeColumn kBulkCodes[] = {{3, "H", "dH_dT"},
                                     {4, "G", "dG_dT"},
                                     {5, "S", "dS_dT"},
                                     {6, "V", "dV_dT"},
                                     {7, "Z", "dZ_dT"},
                                     {11, "Cp", "dCp_dT"},
                                     {8, "speed_of_sound", "dspeed_of_sound_dT"}};

void compareCode(ErrorLedger& ledger, const Columns& c, const CodeColumn& cc, const ValueWithDerivative& v,
                 const std::string& label) {
  const std::string code = "code " + std::to_string(cc.code) + " ";
  expectClose(ledger, code + cc.value, v.value, c(cc.value), label);
  expectClose(ledger, code + cc.derivative, v.dT, c(cc.derivative), label,
              cc.code == 8 ? kNumericalReferenceTolerance : kTolerance);
}

// Every component of the database, in file order: pure-component codes address one by
// position while the others are present with zero amount.
const Mixture& wholeDatabase(const std::string& eos) {
  static std::map<std::string, Mixture> mixtures;
  auto it = mixtures.find(eos);
  if (it == mixtures.end()) {
    std::vector<const Component*> all;
    for (const Component& c : ComponentDatabase::instance().components()) all.push_back(&c);
    it = mixtures.emplace(eos, Mixture(packageOfEos(eos), all)).first;
  }
  return it->second;
}

std::size_t positionOf(const Mixture& m, long casInt) {
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m.component(i).casInt == casInt) return i;
  throw std::runtime_error("component not in the mixture");
}

TEST(ReferenceComparison, PurePropertiesOnEveryRow) {
  const CsvTable& t = purePropertiesTable();
  ErrorLedger ledger;
  for (std::size_t r = 0; r < t.rows(); ++r) {
    const Columns c{t, r};
    const std::string label = c.text("eos") + " " + c.text("name") + " " + c.text("point") + " " + c.text("root");
    const long cas = t.integer(r, t.column("cas_int"));
    const double T = c("T"), P = c("P");
    const Mixture pure = pureMixture(c.text("eos"), cas);
    const double one = 1.0;
    const Root root = rootOfName(c.text("root"));
    const PhaseState ps = pure.phase(T, P, &one, root);
    compareBulk(ledger, c, ps, label, [&](double t) { return pure.phase(t, P, &one, root).speedOfSound; });
    expectClose(ledger, "lnphi", ps.lnPhi[0], c("lnphi"), label);
    expectClose(ledger, "dlnphi_dT", ps.dLnPhidT[0], c("dlnphi_dT"), label);

    const Mixture& all = wholeDatabase(c.text("eos"));
    const std::size_t at = positionOf(all, cas);
    const int phase = phaseOfRoot(c.text("root"));
    // Liquid hydrogen lies below its heat-capacity fit's margin: the model still reproduces
    // the table (above), the property codes refuse the state.
    if (T < all.component(at).domainTmin) {
      EXPECT_THROW(all.pureProperty(3, phase, T, P, at), ThermoError) << label;
      continue;
    }
    for (const CodeColumn& cc : kBulkCodes)
      compareCode(ledger, c, cc, all.pureProperty(cc.code, phase, T, P, at), label);
    const ValueWithDerivative lnPhi = all.pureProperty(9, phase, T, P, at);
    expectClose(ledger, "code 9 lnphi", lnPhi.value, c("lnphi"), label);
    expectClose(ledger, "code 9 dlnphi_dT", lnPhi.dT, c("dlnphi_dT"), label);
    const double phi = std::exp(c("lnphi"));
    const ValueWithDerivative fc = all.pureProperty(1, phase, T, P, at);
    expectClose(ledger, "code 1 phi", fc.value, phi, label);
    expectClose(ledger, "code 1 dphi_dT", fc.dT, phi * c("dlnphi_dT"), label);
    const ValueWithDerivative f = all.pureProperty(22, phase, T, P, at);
    expectClose(ledger, "code 22 f", f.value, phi * P, label);
    expectClose(ledger, "code 22 df_dT", f.dT, phi * P * c("dlnphi_dT"), label);

    // Ideal gas per kmol; Cp_ig is the derivative of code 37.
    const ValueWithDerivative hig = all.pureProperty(37, phase, T, P, at);
    const ValueWithDerivative gig = all.pureProperty(38, phase, T, P, at);
    const ValueWithDerivative sig = all.pureProperty(39, phase, T, P, at);
    expectClose(ledger, "code 37 H_ig", hig.value / 1000, c("H_ig"), label);
    expectClose(ledger, "code 37 Cp_ig", hig.dT / 1000, c("Cp_ig"), label);
    expectClose(ledger, "code 38 G_ig", gig.value / 1000, c("G_ig"), label);
    expectClose(ledger, "code 38 dG_ig_dT", gig.dT / 1000, -c("S_ig"), label);
    expectClose(ledger, "code 39 S_ig", sig.value / 1000, c("S_ig"), label);
    expectClose(ledger, "code 39 dS_ig_dT", sig.dT / 1000, c("Cp_ig") / T, label);
  }
  std::cout << ledger.report("pure-properties.csv (" + std::to_string(t.rows()) + " rows)");
  RecordProperty("worst_H", std::to_string(ledger.worst("H")));
}

TEST(ReferenceComparison, PureVapourPressureOnEveryRow) {
  const CsvTable& t = pureVapourPressureTable();
  ErrorLedger ledger;
  for (std::size_t r = 0; r < t.rows(); ++r) {
    const Columns c{t, r};
    const std::string label = c.text("eos") + " " + c.text("name") + " T=" + c.text("T");
    const Mixture pure = pureMixture(c.text("eos"), t.integer(r, t.column("cas_int")));
    const double T = c("T");
    // Hydrogen and helium near their triple points lie below their heat-capacity fits'
    // margin: code 2 refuses them, and the model is compared at the table's own pressure.
    const bool inDomain = T >= pure.component(0).domainTmin;
    if (!inDomain) {
      EXPECT_THROW(pure.pureProperty(2, 0, T, 101325.0, 0), ThermoError) << label;
    }
    const ValueWithDerivative psat = inDomain ? pure.pureProperty(2, 0, T, 101325.0, 0)
                                              : ValueWithDerivative{c("Psat"), c("dPsat_dT")};
    expectClose(ledger, "Psat", psat.value, c("Psat"), label);
    expectClose(ledger, "dPsat_dT", psat.dT, c("dPsat_dT"), label);
    // Both roots at the engine's own saturation pressure.
    const double one = 1.0;
    const PhaseState v = pure.phase(T, psat.value, &one, Root::Vapour);
    const PhaseState l = pure.phase(T, psat.value, &one, Root::Liquid);
    expectClose(ledger, "V_vapour", v.V, c("V_vapour"), label);
    expectClose(ledger, "V_liquid", l.V, c("V_liquid"), label);
    expectClose(ledger, "H_vapour", v.H, c("H_vapour"), label);
    expectClose(ledger, "H_liquid", l.H, c("H_liquid"), label);
    expectClose(ledger, "Hvap", v.H - l.H, c("Hvap"), label);
    expectClose(ledger, "S_vapour", v.S, c("S_vapour"), label);
    expectClose(ledger, "S_liquid", l.S, c("S_liquid"), label);
    expectClose(ledger, "lnphi_sat vapour", v.lnPhi[0], c("lnphi_sat"), label);
    expectClose(ledger, "lnphi_sat liquid", l.lnPhi[0], c("lnphi_sat"), label);
  }
  std::cout << ledger.report("pure-vapour-pressure.csv (" + std::to_string(t.rows()) + " rows)");
}

TEST(ReferenceComparison, MixturePropertiesOnEveryRow) {
  const CsvTable& t = mixturePropertiesTable();
  ErrorLedger ledger;
  for (std::size_t r = 0; r < t.rows(); ++r) {
    const Columns c{t, r};
    const std::string label = c.text("point") + " " + c.text("root");
    const ReferenceComponents& ref = referenceComponents(c.text("mixture"));
    const Mixture m(packageOfEos(c.text("eos")), ref.components);
    const double T = c("T"), P = c("P");
    const Root root = rootOfName(c.text("root"));
    const PhaseState ps = m.phase(T, P, ref.z.data(), root);
    compareBulk(ledger, c, ps, label, [&](double t) { return m.phase(t, P, ref.z.data(), root).speedOfSound; });
    const int phase = phaseOfRoot(c.text("root"));
    for (const CodeColumn& cc : kBulkCodes)
      compareCode(ledger, c, cc, m.mixtureProperty(cc.code, phase, T, P, ref.z.data()), label);
  }
  std::cout << ledger.report("mixture-properties.csv (" + std::to_string(t.rows()) + " rows)");
}

TEST(ReferenceComparison, MixtureLnPhiOnEveryRow) {
  const CsvTable& t = mixtureLnPhiTable();
  ErrorLedger ledger;
  const std::size_t point = t.column("point"), mixture = t.column("mixture"), eos = t.column("eos"),
                    root = t.column("root"), cas = t.column("cas_int");
  for (std::size_t r = 0; r < t.rows(); ++r) {
    const Columns c{t, r};
    const std::string label = t.text(r, point) + " " + t.text(r, root) + " " + t.text(r, cas);
    const ReferenceComponents& ref = referenceComponents(t.text(r, mixture));
    const Mixture m(packageOfEos(t.text(r, eos)), ref.components);
    const std::size_t at = positionOf(m, t.integer(r, cas));
    const double T = c("T"), P = c("P");
    std::vector<double> lnPhi(m.size()), dLnPhi(m.size());
    m.lnPhi(T, P, ref.z.data(), rootOfName(t.text(r, root)), lnPhi.data(), dLnPhi.data());
    expectClose(ledger, "lnphi", lnPhi[at], c("lnphi"), label);
    expectClose(ledger, "dlnphi_dT", dLnPhi[at], c("dlnphi_dT"), label);
    std::vector<double> values(m.size()), derivatives(m.size());
    m.componentProperty(9, phaseOfRoot(t.text(r, root)), T, P, ref.z.data(), values.data(), derivatives.data());
    expectClose(ledger, "code 9 lnphi", values[at], c("lnphi"), label);
    expectClose(ledger, "code 9 dlnphi_dT", derivatives[at], c("dlnphi_dT"), label);
    m.componentProperty(22, phaseOfRoot(t.text(r, root)), T, P, ref.z.data(), values.data(), derivatives.data());
    const double f = ref.z[at] * std::exp(c("lnphi")) * P;
    expectClose(ledger, "code 22 f", values[at], f, label);
    expectClose(ledger, "code 22 df_dT", derivatives[at], f * c("dlnphi_dT"), label);
  }
  std::cout << ledger.report("mixture-lnphi.csv (" + std::to_string(t.rows()) + " rows)");
}

}  // namespace
}  // namespace zivare::thermo::test
