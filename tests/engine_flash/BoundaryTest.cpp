// Bubble and dew points over grids of lines for every reference mixture in both packages.
// Each answer must be the boundary: in equilibrium with a real (not trivial) incipient
// phase, the feed side stable at the answer, and beyond it on the named side (higher T or
// lower P past a dew point, lower T or higher P past a bubble point) no phase of that kind
// in any T-P flash out to the end of the line. Each refusal must be real: no T-P flash on
// the line shows a boundary of the kind asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/Stability.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

using Case = MixtureCase;

const Case kCases[] = {
    {"ng10", "PR78"},       {"ng10", "SRK"},       {"sour7", "PR78"},        {"sour7", "SRK"},
    {"water-hc", "PR78"},   {"water-hc", "SRK"},   {"condensate12", "PR78"}, {"condensate12", "SRK"},
    {"aromatics5", "PR78"}, {"aromatics5", "SRK"}, {"alcohols", "PR78"},     {"alcohols", "SRK"},
};

struct Counts {
  int answers = 0, refusals = 0, notConverged = 0, wrong = 0;
};

// The phase of the boundary's kind in a T-P result: a liquid for a dew point (vapour
// fraction below 1), a vapour beside a liquid for a bubble point. A lone phase past a
// bubble point may be labelled vapour: within a few per cent below the critical
// temperature the lone-phase rule (the cubic's pseudo-critical temperature) calls liquids
// vapour a little early, and that label is the rule's, not a phase that forms.
bool hasPhaseOfKind(const FlashResult& r, bool dew) {
  if (dew) return r.phases[0].amount < 1 - 1e-12;
  return r.phases[0].present && r.phases[0].amount > 0 && r.phases[0].amount < 1;
}

double lnDistance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] > 0 && b[i] > 0) d = std::max(d, std::fabs(std::log(a[i] / b[i])));
  return d;
}

// Largest |ln f_i| difference between the phases present (incipient ones included).
double fugacityGap(const Mixture& m, const FlashResult& r) {
  const std::size_t n = m.size();
  std::vector<double> lnPhi(n), first;
  double gap = 0;
  for (const FlashPhase& p : r.phases) {
    if (!p.present) continue;
    m.lnPhi(r.T, r.P, p.x.data(), p.root, lnPhi.data());
    std::vector<double> f(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
      if (p.x[i] > 0) f[i] = std::log(p.x[i]) + lnPhi[i];
    if (first.empty()) first = f;
    for (std::size_t i = 0; i < n; ++i)
      if (p.x[i] > 0 && first[i] != 0) gap = std::max(gap, std::fabs(f[i] - first[i]));
  }
  return gap;
}

std::string formatGap(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

double balanceGap(const FlashResult& r, const std::vector<double>& z) {
  double gap = 0, total = 0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    double b = 0;
    for (const FlashPhase& p : r.phases)
      if (p.present) b += p.amount * p.x[i];
    gap = std::max(gap, std::fabs(b - z[i]));
  }
  for (const FlashPhase& p : r.phases) total += p.present ? p.amount : 0;
  return std::max(gap, std::fabs(total - 1));
}

class Boundaries : public ::testing::TestWithParam<Case> {
 protected:
  const ReferenceFeed& rm() const { return referenceFeed(GetParam().mixture, GetParam().eos); }

  FlashResult tp(double T, double P) const {
    return flash(*rm().mixture, rm().z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
  }

  // Beyond the answer on the named side, out to the end of the line.
  bool nothingBeyond(const FlashResult& r, bool dew, bool tUnknown, const std::string& where) const {
    const int s = dew == tUnknown ? 1 : -1;
    const double steps[] = {1e-6, 1e-4, 0.01, 0.03, 0.07, 0.15, 0.3, 0.6, 1.2, 2.4, 4.8};
    for (double d : steps) {
      const double f = std::exp(s * d);
      const double T = tUnknown ? r.T * f : r.T, P = tUnknown ? r.P : r.P * f;
      if (T > 2000 || T < 20 || P > 1e9 || P < 1e-3) break;
      try {
        const FlashResult o = tp(T, P);
        if (hasPhaseOfKind(o, dew)) {
          ADD_FAILURE() << where << ": beyond the answer at T=" << T << " K, P=" << P
                        << " Pa the T-P flash still has the " << (dew ? "liquid" : "vapour") << " (VF "
                        << o.phases[0].amount << ")";
          return false;
        }
      } catch (const ThermoError& e) {
        // Past the model's domain, or three liquids the engine does not report: no vapour.
        if (e.kind() == ThermoError::Kind::InvalidInput || e.kind() == ThermoError::Kind::OutsideDomain ||
            e.kind() == ThermoError::Kind::Unsupported)
          break;
        ADD_FAILURE() << where << ": T-P flash beyond the answer failed at T=" << T << ", P=" << P << ": " << e.what();
        return false;
      }
    }
    return true;
  }

  bool checkAnswer(const FlashResult& r, bool dew, bool tUnknown, const std::string& where) const {
    const Mixture& m = *rm().mixture;
    const std::vector<double>& z = rm().z;
    bool ok = true;
    auto check = [&](bool cond, const std::string& what) {
      if (!cond) {
        ADD_FAILURE() << where << ": " << what;
        ok = false;
      }
    };
    check(fugacityGap(m, r) < 1e-9, "fugacities differ between phases by " + formatGap(fugacityGap(m, r)));
    check(balanceGap(r, z) < 1e-12, "the material balance is off by " + std::to_string(balanceGap(r, z)));
    check(r.phases[0].amount == (dew ? 1.0 : 0.0), "the vapour fraction is " + std::to_string(r.phases[0].amount));
    const FlashPhase& inc = r.phases[dew ? 1 : 0];
    check(inc.present && inc.amount == 0, "no incipient phase");
    equilibrium::FlashWorkspace ws(m.size());
    std::vector<double> best(m.size());
    for (std::size_t k = 0; k < r.phases.size(); ++k) {
      const FlashPhase& p = r.phases[k];
      if (!p.present || p.amount <= 0) continue;
      // A real incipient phase: neither the feed side's own composition nor lighter (at a dew
      // point) or denser (at a bubble point) than it.
      check(lnDistance(inc.x, p.x) > 1e-6, "the incipient phase is the trivial solution");
      const double vInc = m.phase(r.T, r.P, inc.x.data(), inc.root).V, vP = m.phase(r.T, r.P, p.x.data(), p.root).V;
      double mwInc = 0, mwP = 0;
      for (std::size_t i = 0; i < m.size(); ++i) {
        mwInc += inc.x[i] * m.component(i).mw;
        mwP += p.x[i] * m.component(i).mw;
      }
      if (dew)
        check(mwInc / vInc > mwP / vP, "the incipient liquid is no denser than the vapour");
      else
        check(mwInc / vInc < mwP / vP, "the incipient vapour is no lighter than the liquid");
      // Stable at the answer against every trial: only the incipient phase touches zero
      // (its own distance there is zero to rounding, a few 1e-12 either way).
      double tm = 0;
      const bool unstable = equilibrium::findInstability(m, r.T, r.P, p.x.data(), p.root, ws, best.data(), &tm, true);
      check(!unstable || tm > -1e-9, "the feed side is unstable at the answer (tm " + formatGap(tm) + ")");
    }
    return nothingBeyond(r, dew, tUnknown, where) && ok;
  }

  // A refusal is real when no two neighbouring T-P flashes on the line bracket a boundary of
  // the kind asked for: a single phase of the feed's kind beside a split whose amount of the
  // new phase is small.
  bool checkRefusal(bool dew, bool tUnknown, double fixed, const std::string& where) const {
    const int n = 80;
    bool prevSingleOfKind = false, prevSmallSplit = false, first = true;
    for (int i = 0; i <= n; ++i) {
      const double u = tUnknown ? std::log(40.0) + i * std::log(1500.0 / 40.0) / n
                                : std::log(1e2) + i * std::log(1e9 / 1e2) / n;
      const double T = tUnknown ? std::exp(u) : fixed, P = tUnknown ? fixed : std::exp(u);
      FlashResult o;
      try {
        o = tp(T, P);
      } catch (const ThermoError&) {
        first = true;
        continue;
      }
      const int phases = (o.phases[0].amount > 0) + (o.phases[1].amount > 0) + (o.phases[2].amount > 0);
      const bool singleOfKind = phases == 1 && (dew ? o.phases[0].amount == 1 : o.phases[0].amount == 0);
      const double newPhase = dew ? 1 - o.phases[0].amount : o.phases[0].amount;
      const bool smallSplit = phases >= 2 && newPhase > 0 && newPhase < 0.2;
      if (!first && ((singleOfKind && prevSmallSplit) || (smallSplit && prevSingleOfKind))) {
        ADD_FAILURE() << where << ": refused, but the T-P flashes cross a " << (dew ? "dew" : "bubble")
                      << " point next to T=" << T << " K, P=" << P << " Pa";
        return false;
      }
      prevSingleOfKind = singleOfKind;
      prevSmallSplit = smallSplit;
      first = false;
    }
    return true;
  }
};

TEST_P(Boundaries, AreTheExtremeBoundaryOrARealRefusal) {
  Counts c;
  const double pressures[] = {3e4, 2e5, 1e6, 3e6, 6e6, 9e6, 1.2e7, 2e7};
  const double temperatures[] = {160, 200, 240, 280, 330, 400, 480, 560};
  for (const bool dew : {false, true})
    for (const bool tUnknown : {true, false})
      for (int i = 0; i < 8; ++i) {
        const double fixed = tUnknown ? pressures[i] : temperatures[i];
        const FlashSpec a = tUnknown ? FlashSpec{SpecType::Pressure, fixed} : FlashSpec{SpecType::Temperature, fixed};
        const FlashSpec b{SpecType::VapourFraction, dew ? 1.0 : 0.0};
        const std::string where = std::string(GetParam().mixture) + " " + GetParam().eos + " " +
                                  (tUnknown ? "P=" : "T=") + std::to_string(fixed) + (dew ? " VF=1" : " VF=0");
        try {
          const FlashResult r = flash(*rm().mixture, rm().z, a, b);
          ++c.answers;
          if (!checkAnswer(r, dew, tUnknown, where)) ++c.wrong;
        } catch (const ThermoError& e) {
          if (e.kind() == ThermoError::Kind::InvalidInput) {
            ++c.refusals;
            if (!checkRefusal(dew, tUnknown, fixed, where + " (" + e.what() + ")")) ++c.wrong;
          } else {
            ++c.notConverged;
            ADD_FAILURE() << where << ": " << e.what();
          }
        }
      }
  std::printf("boundaries %s %s: %d answers, %d refusals, %d not converged, %d wrong\n", GetParam().mixture,
              GetParam().eos, c.answers, c.refusals, c.notConverged, c.wrong);
}

// Benzene and water: two liquids below the one temperature at which, at a given pressure,
// the phase rule lets a vapour stand beside them; above it a vapour and one liquid. The
// T-P flash failed next to that temperature (three phases it cannot converge), and so the
// bubble point was never located.
TEST(BoundaryRegression, ABinaryWithTwoLiquidsBoilsAtItsThreePhaseTemperature) {
  std::vector<const Component*> cs = {ComponentDatabase::instance().find(71432),
                                      ComponentDatabase::instance().find(7732185)};
  const std::vector<double> z = {0.4157, 0.5843};
  for (const char* package : {"PR", "SRK"}) {
    const Mixture m(*PropertyPackage::find(package), cs);
    for (double P : {3e4, 1.43e5, 1e6}) {
      const std::string where = std::string(package) + " P=" + std::to_string(P);
      const FlashResult b = flash(m, z, {SpecType::Pressure, P}, {SpecType::VapourFraction, 0.0});
      EXPECT_LT(fugacityGap(m, b), 1e-9) << where;
      EXPECT_TRUE(b.phases[1].amount > 0 && b.phases[2].amount > 0) << where << ": two liquids at the bubble point";
      for (double f : {1 - 1e-6, 1 - 1e-3, 1 + 1e-4, 1 + 1e-2}) {
        const FlashResult o = flash(m, z, {SpecType::Temperature, b.T * f}, {SpecType::Pressure, P});
        EXPECT_EQ(o.phases[0].amount > 0, f > 1) << where << " at T=" << b.T * f;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mixtures, Boundaries, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return testNameOf(info.param.mixture, info.param.eos);
                         });

}  // namespace
