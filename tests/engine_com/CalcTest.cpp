// The Calc operations answer exactly what the thermodynamic core computes, to the last
// bit, for the 10-component natural gas of the reference data in both packages.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "tests/support/EngineSession.h"

namespace engine_test {
namespace {

using zivare::thermo::Mixture;
using zivare::thermo::ThermoError;
using zivare::thermo::ValueWithDerivative;

// The parameterised tests put one question to both sides: the COM calculator and a core mixture
// built for the same package from the same component list. SetUp prepares both from a single feed.
// For values that can be refused, coreAnswer turns the core's ThermoError into an empty optional,
// and expectSame then wants either two failed COM calls or two bit-identical numbers. The value
// call comes before its derivative call with the same arguments, so the derivative may come from
// the calculator's kept answer and must still match. CalcSubset stands apart and builds its own
// session and calculator.
struct State {
  double T, P;
  LONG phase;
};
const State kStates[] = {{300, 5e6, 0}, {200, 5e6, 1}, {150, 1e5, 1}, {400, 1e5, 0}, {250, 2e6, 2}};

// Comparing bytes allows no tolerance and differs from ==: 0.0 and -0.0 count as different, while
// two NaNs with the same bits count as equal.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The core's answer, or none where it refuses (the COM path must then fail too).
template <class F>
std::optional<ValueWithDerivative> coreAnswer(F f) {
  // Only a ThermoError counts as a refusal. Any other exception leaves this function and fails the
  // test instead of passing for an expected failure.
  try {
    return f();
  } catch (const ThermoError&) {
    return std::nullopt;
  }
}

// Both COM calls have been made before this runs. A failed ASSERT returns from this helper only,
// so the caller's loops go on to the remaining states and codes.
void expectSame(HRESULT hrValue, double value, HRESULT hrDerivative, double derivative,
                const std::optional<ValueWithDerivative>& core, const std::string& label) {
  if (!core) {
    // The core gives value and derivative together in one struct, so a refusal covers both; one
    // COM call succeeding alone is a mismatch.
    EXPECT_TRUE(FAILED(hrValue) && FAILED(hrDerivative)) << label;
    return;
  }
  ASSERT_EQ(hrValue, S_OK) << label << ": " << takeErrorDescription();
  ASSERT_EQ(hrDerivative, S_OK) << label << ": " << takeErrorDescription();
  EXPECT_TRUE(sameBits(value, core->value)) << label << ": " << value << " vs " << core->value;
  EXPECT_TRUE(sameBits(derivative, core->dT)) << label << ": " << derivative << " vs " << core->dT;
}

// The parameter is the package name. Members are destroyed in reverse order of declaration, so
// calc_ is released before session_; keep session_ first.
class CalcAgainstCore : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    gas_ = engineFeed("ng10");
    calc_ = session_.calculator(GetParam(), gas_.cas);
    core_.emplace(coreMixture(GetParam(), gas_.cas));
  }
  Session session_;
  EngineFeed gas_;
  ComPtr<bre::IPhysProp> calc_;
  std::optional<Mixture> core_;
};

TEST_P(CalcAgainstCore, MixtureProperties) {
  kovax::SafeArray x = doubles(gas_.z);
  // The calls take the address of a SAFEARRAY pointer, hence this raw copy. x still owns the array
  // and has to outlive every call that uses xp.
  SAFEARRAY* xp = x.get();
  for (const State& s : kStates)
    for (LONG code : {3, 4, 5, 6, 7, 8, 11}) {
      double v = 0, d = 0;
      LONG info = 0;
      const HRESULT hv = calc_->CalcMixture(code, s.phase, 0, &info, s.T, s.P, &xp, &v);
      const HRESULT hd = calc_->CalcMixture_dT(code, s.phase, 0, &info, s.T, s.P, &xp, &d);
      // The lambda captures by reference and runs at once inside coreAnswer, so the loop variables
      // are still current. Five states and seven codes give 35 comparisons per package.
      expectSame(hv, v, hd, d,
                 coreAnswer([&] { return core_->mixtureProperty(code, s.phase, s.T, s.P, gas_.z.data()); }),
                 "code " + std::to_string(code) + " at T=" + std::to_string(s.T) + " phase " + std::to_string(s.phase));
    }
}

TEST_P(CalcAgainstCore, PureProperties) {
  for (const State& s : kStates)
    for (LONG code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 22, 37, 38, 39})
      for (LONG i = 0; i < static_cast<LONG>(gas_.cas.size()); ++i) {
        double v = 0, d = 0;
        LONG info = 0;
        // i is the zero-based position in gas_.cas on both sides. With ten components, five states
        // and fourteen codes this makes 700 pairs of calls per package.
        const HRESULT hv = calc_->CalcPure(code, s.phase, 0, &info, s.T, s.P, i, &v);
        const HRESULT hd = calc_->CalcPure_dT(code, s.phase, 0, &info, s.T, s.P, i, &d);
        expectSame(hv, v, hd, d, coreAnswer([&] {
                     return core_->pureProperty(code, s.phase, s.T, s.P, static_cast<std::size_t>(i));
                   }),
                   "pure code " + std::to_string(code) + " component " + std::to_string(i));
      }
}

TEST_P(CalcAgainstCore, ComponentAndInterPhaseProperties) {
  const std::size_t n = gas_.cas.size();
  std::vector<double> liquid(gas_.z);
  // The fractions are not rescaled afterwards, so their sum drops. That does no harm to the
  // comparison, since the COM call and the core receive the same numbers.
  liquid[2] *= 0.2;  // less methane: a liquid-like trial composition
  kovax::SafeArray x = doubles(gas_.z), x2 = doubles(liquid);
  SAFEARRAY* xp = x.get();
  SAFEARRAY* x2p = x2.get();
  for (const State& s : kStates) {
    for (LONG code : {1, 9, 22}) {
      std::vector<double> values(n), derivatives(n);
      // This call is outside coreAnswer, so a ThermoError here fails the test: codes 1, 9 and 22
      // must have an answer in each of the states.
      core_->componentProperty(code, s.phase, s.T, s.P, gas_.z.data(), values.data(), derivatives.data());
      SAFEARRAY* v = nullptr;
      SAFEARRAY* d = nullptr;
      LONG info = 0;
      ASSERT_EQ(calc_->CalcComponent(code, s.phase, 0, &info, s.T, s.P, &xp, &v), S_OK) << takeErrorDescription();
      ASSERT_EQ(calc_->CalcComponent_dT(code, s.phase, 0, &info, s.T, s.P, &xp, &d), S_OK) << takeErrorDescription();
      kovax::SafeArray ownV(v), ownD(d);
      const std::vector<double> gotV = doublesOf(v), gotD = doublesOf(d);
      // The sizes are asserted first because the loop below indexes up to n; a shorter answer ends
      // the test here instead of being read past its end.
      ASSERT_EQ(gotV.size(), n);
      ASSERT_EQ(gotD.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(sameBits(gotV[i], values[i])) << "code " << code << " component " << i;
        EXPECT_TRUE(sameBits(gotD[i], derivatives[i])) << "code " << code << " component " << i;
      }
    }
    double v = 0, d = 0;
    LONG info = 0;
    // The feed goes first and the liquid second, here and in the core call. Swapping them on one
    // side would compare two different questions.
    const HRESULT hv = calc_->CalcInterPhase(10, s.phase, 0, &info, s.T, s.P, &xp, &x2p, &v);
    const HRESULT hd = calc_->CalcInterPhase_dT(10, s.phase, 0, &info, s.T, s.P, &xp, &x2p, &d);
    expectSame(hv, v, hd, d, coreAnswer([&] {
                 return core_->interPhaseProperty(10, s.phase, s.T, s.P, gas_.z.data(), liquid.data());
               }),
               "inter-phase code 10");
  }
}

// The calculator keeps its last answer for the derivative call that follows; a change of
// one fraction in the very same array must not be answered from it.
TEST_P(CalcAgainstCore, ChangedFractionInTheSameArrayIsRecalculated) {
  kovax::SafeArray x = doubles(gas_.z);
  SAFEARRAY* xp = x.get();
  double first = 0, second = 0;
  LONG info = 0;
  ASSERT_EQ(calc_->CalcMixture(3, 0, 0, &info, 300, 5e6, &xp, &first), S_OK);
  std::vector<double> changed(gas_.z);
  // Small, yet far above the rounding of a double: a fraction of 0.01 becomes 0.010000001, so the
  // array content really differs from that of the first call.
  changed[0] += 1e-9;
  {
    // The write goes into the storage xp already points to. Pointer, size, code, phase, T and P
    // stay the same, so only a look at the content can reveal the change. The block ends the
    // accessor's life before the next call.
    kovax::SafeArrayData<double> data(x.get());
    data[0] = changed[0];
  }
  ASSERT_EQ(calc_->CalcMixture_dT(3, 0, 0, &info, 300, 5e6, &xp, &second), S_OK);
  EXPECT_TRUE(sameBits(second, core_->mixtureProperty(3, 0, 300, 5e6, changed.data()).dT));
}

INSTANTIATE_TEST_SUITE_P(Packages, CalcAgainstCore, ::testing::Values("PR", "SRK"));

// A calculator made with NewPhysProp and given a subset in another order calculates on
// that subset in that order.
TEST(CalcSubset, NewCalculatorWithComponentsInAnotherOrder) {
  Session s;
  ComPtr<bre::IBreEnvironment> env = s.environment("PR", {74828, 74840, 74986});
  ComPtr<bre::IPhysProp> subset;
  check(env->NewPhysProp(subset.put()), "NewPhysProp");
  kovax::SafeArray list = kovax::SafeArray::dispatchVector(2, IID_IDispatch);
  LONG i0 = 0, i1 = 1;
  ComPtr<bre::IBreComponent> propane = s.item(74986), methane = s.item(74828);
  // For VT_DISPATCH, SafeArrayPutElement takes the interface pointer itself, not its address, and
  // adds a reference for the array. propane and methane therefore keep their own.
  check(SafeArrayPutElement(list.get(), &i0, static_cast<IDispatch*>(propane.get())), "put");
  check(SafeArrayPutElement(list.get(), &i1, static_cast<IDispatch*>(methane.get())), "put");
  kovax::Variant v = kovax::Variant::array(std::move(list), VT_DISPATCH);
  check(subset->PutComponents(v.value()), "PutComponents");
  SAFEARRAY* got = nullptr;
  check(subset->GetComponents(&got), "GetComponents");
  kovax::SafeArray gotOwner(got);
  EXPECT_EQ(gotOwner.size(), 2u);

  kovax::SafeArray x = doubles({0.3, 0.7});
  SAFEARRAY* xp = x.get();
  double h = 0;
  LONG info = 0;
  check(subset->CalcMixture(3, 1, 0, &info, 200, 3e6, &xp, &h), "CalcMixture");
  const double x2[] = {0.3, 0.7};
  // The environment lists methane first, the subset propane first. So 0.3 belongs to propane and
  // 0.7 to methane; a calculator that kept the environment's order would give 0.3 to methane and
  // miss this value.
  EXPECT_TRUE(sameBits(h, coreMixture("PR", {74986, 74828}).mixtureProperty(3, 1, 200, 3e6, x2).value));
  double pure = 0;
  // Index 0 counts within the subset and means propane, so a mixture of propane alone must give
  // the same bits.
  check(subset->CalcPure(6, 1, 0, &info, 200, 3e6, 0, &pure), "CalcPure");
  EXPECT_TRUE(sameBits(pure, coreMixture("PR", {74986}).pureProperty(6, 1, 200, 3e6, 0).value));
}

}  // namespace
}  // namespace engine_test
