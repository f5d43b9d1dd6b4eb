// The label of a lone phase: a table of states with the label each must get, and lines
// across the phase envelope where the label must be the side of the boundary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/model/Component.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

struct LoneState {
  const char* name;
  const char* package;
  std::vector<long> cas;
  std::vector<double> z;
  double T, P;
  int slot;  // 0 vapour, 1 liquid
};

const std::vector<long> kNg10{7727379, 124389, 74828, 74840, 74986, 75285, 106978, 78784, 109660, 110543};
const std::vector<double> kNg10z{0.01, 0.015, 0.85, 0.06, 0.03, 0.008, 0.01, 0.005, 0.004, 0.008};

const LoneState kStates[] = {
    // Dilute gases whose PIP lies just above 1.
    {"helium 300 K 1 bar", "PR", {7440597}, {1}, 300, 1e5, 0},
    {"hydrogen 300 K 1 bar", "SRK", {1333740}, {1}, 300, 1e5, 0},
    {"methane 1300 K 1 bar", "PR", {74828}, {1}, 1300, 1e5, 0},
    {"hydrogen + nitrogen 700 K 3 MPa", "PR", {1333740, 7727379}, {0.75, 0.25}, 700, 3e6, 0},
    // Dense gas just above the natural gas's upper dew points (PIP > 1).
    {"natural gas 280 K 11.2 MPa", "PR", kNg10, kNg10z, 280, 11.2e6, 0},
    {"natural gas 250 K 11.3 MPa", "PR", kNg10, kNg10z, 250, 11.3e6, 0},
    {"natural gas 230 K 9.4 MPa", "SRK", kNg10, kNg10z, 230, 9.4e6, 0},
    // Just above its bubble points, a few kelvin below the critical point.
    {"natural gas 205 K 6 MPa", "PR", kNg10, kNg10z, 205, 6e6, 1},
    {"natural gas 212 K 7 MPa", "SRK", kNg10, kNg10z, 212, 7e6, 1},
    // Supercritical and compressed.
    {"methane 300 K 30 MPa", "PR", {74828}, {1}, 300, 30e6, 0},
    {"methane 150 K 5 MPa", "PR", {74828}, {1}, 150, 5e6, 1},
    {"water 300 K 10 MPa", "PR", {7732185}, {1}, 300, 10e6, 1},
    {"n-hexane 300 K 1 bar", "SRK", {110543}, {1}, 300, 1e5, 1},
    {"n-decane 400 K 20 MPa", "PR", {124185}, {1}, 400, 20e6, 1},
    {"n-hexane vapour 400 K 1 bar", "PR", {110543}, {1}, 400, 1e5, 0},
};

TEST(LonePhaseLabel, EachStateGetsItsLabel) {
  for (const LoneState& s : kStates) {
    std::vector<const Component*> components;
    for (long cas : s.cas) components.push_back(ComponentDatabase::instance().find(cas));
    const Mixture mix(*PropertyPackage::find(s.package), components);
    const FlashResult r = flash(mix, s.z, {SpecType::Temperature, s.T}, {SpecType::Pressure, s.P});
    int present = 0;
    for (const FlashPhase& p : r.phases) present += p.present;
    ASSERT_EQ(present, 1) << s.name << ": not a lone phase";
    EXPECT_TRUE(r.phases[s.slot].present) << s.name << ": expected " << (s.slot == 0 ? "vapour" : "liquid");
    EXPECT_EQ(r.phases[s.slot].amount, 1.0) << s.name;
  }
}

int phaseCount(const FlashResult& r) {
  int n = 0;
  for (const FlashPhase& p : r.phases) n += p.present;
  return n;
}

// Along isotherms of the natural gas and the sour gas in both packages, each boundary is
// found by bisection of the T-P flash's phase count. Just outside it the lone phase must
// be liquid when the incipient phase just inside is the lighter one (a bubble point) and
// vapour when it is the denser one (a dew point). The label may differ from the side only
// in the critical region: from the critical temperature (where the boundaries turn from
// bubble to dew) down to where the cubic's pseudo-critical temperature crosses them.
TEST(LonePhaseLabel, AgreesWithTheSideOfTheEnvelope) {
  for (const char* id : {"ng10", "sour7"})
    for (const char* eos : {"PR78", "SRK"}) {
      const ReferenceFeed& rm = referenceFeed(id, eos);
      auto tp = [&](double T, double P) {
        return flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
      };
      double lastBubbleT = 0, firstWrongT = 1e9;
      int boundaries = 0, wrong = 0;
      for (double T = 150; T <= 300; T += 2.5) {
        double pPrev = 0.2e6;
        int nPrev = phaseCount(tp(T, pPrev));
        for (double P = 0.3e6; P <= 16e6; P += 0.1e6) {
          const int n = phaseCount(tp(T, P));
          if (n != nPrev) {
            double lo = pPrev, hi = P;
            while (hi - lo > 1e-8 * hi) {
              const double mid = 0.5 * (lo + hi);
              (phaseCount(tp(T, mid)) == nPrev ? lo : hi) = mid;
            }
            const FlashResult inside = tp(T, nPrev == 2 ? lo : hi), outside = tp(T, nPrev == 2 ? hi : lo);
            const FlashPhase& v = inside.phases[0];
            const FlashPhase& l = inside.phases[1];
            const bool bubble = v.amount < l.amount;  // the vapour is the incipient phase
            const bool liquid = outside.phases[1].present;
            ++boundaries;
            if (bubble) lastBubbleT = std::max(lastBubbleT, T);
            if (liquid != bubble) {
              ++wrong;
              firstWrongT = std::min(firstWrongT, T);
            }
          }
          nPrev = n;
          pPrev = P;
        }
      }
      const std::string where = std::string(id) + "/" + eos;
      ASSERT_GT(boundaries, 40) << where;
      // Mislabelled boundaries lie only in the critical region, within 7 % below the
      // critical temperature, and not at all for the natural gas beyond 2.5 %.
      if (wrong > 0) {
        EXPECT_LE(lastBubbleT - firstWrongT, (std::string(id) == "ng10" ? 0.025 : 0.07) * lastBubbleT) << where;
      }
      std::printf("%s: %d boundaries, %d labelled against their side (from %.1f K; last bubble point %.1f K)\n",
                  where.c_str(), boundaries, wrong, wrong ? firstWrongT : 0.0, lastBubbleT);
    }
}

}  // namespace
