// Checks every flash result must pass, whatever the case: equal fugacities of the
// phases present (incipient ones included), the material balance and the specified values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"

namespace flashtest {

// Recomputes ln(x phi) of each present phase from the mixture's model at the result's T and P and
// compares it with the first present phase, while the same pass sums the amounts for the balance.
// The feed z must already sum to one, because the balance is held against it as given.
inline void expectConsistent(const zivare::thermo::Mixture& mix, const std::vector<double>& z,
                             const zivare::thermo::FlashResult& r, zivare::thermo::FlashSpec a,
                             zivare::thermo::FlashSpec b, const std::string& where) {
  using namespace zivare::thermo;
  const std::size_t n = mix.size();
  std::vector<std::vector<double>> lnf;
  std::vector<double> lnPhi(n), balance(n, 0);
  double sumBeta = 0;
  for (const FlashPhase& p : r.phases) {
    if (!p.present) continue;
    mix.lnPhi(r.T, r.P, p.x.data(), p.root, lnPhi.data());
    std::vector<double> f(n);
    for (std::size_t i = 0; i < n; ++i) {
      // The 0 avoids log(0), which is minus infinity; the gap below skips components absent from
      // the feed.
      f[i] = p.x[i] > 0 ? std::log(p.x[i]) + lnPhi[i] : 0;
      balance[i] += p.amount * p.x[i];
    }
    lnf.push_back(f);
    sumBeta += p.amount;
  }
  double gap = 0;
  // ln P is common to all phases and cancels, so it is left out; a lone phase leaves the gap at 0.
  for (std::size_t k = 1; k < lnf.size(); ++k)
    for (std::size_t i = 0; i < n; ++i)
      if (z[i] > 0) gap = std::max(gap, std::fabs(lnf[k][i] - lnf[0][i]));
  EXPECT_LT(gap, 1e-9) << where << ": fugacities differ between phases";
  EXPECT_NEAR(sumBeta, 1.0, 1e-12) << where;
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(balance[i], z[i], 1e-12) << where << ": material balance " << i;
  for (const FlashSpec& s : {a, b}) {
    switch (s.type) {
      // T and P must come back bit for bit, while the other specifications have a tolerance.
      case SpecType::Temperature: EXPECT_EQ(r.T, s.value) << where; break;
      case SpecType::Pressure: EXPECT_EQ(r.P, s.value) << where; break;
      case SpecType::VapourFraction: EXPECT_NEAR(r.phases[0].amount, s.value, 1e-12) << where; break;
      // The added 1e3 keeps the tolerance above zero near H = 0: H = -4000 allows 5e-6.
      case SpecType::Enthalpy: EXPECT_NEAR(r.H, s.value, 1e-9 * (std::fabs(s.value) + 1e3)) << where; break;
      case SpecType::Entropy: EXPECT_NEAR(r.S, s.value, 1e-9 * (std::fabs(s.value) + 10)) << where; break;
    }
  }
}

}  // namespace flashtest
