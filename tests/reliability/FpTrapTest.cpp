// A host may run with floating-point exceptions unmasked. Property requests and flashes,
// ordinary ones and ones whose arithmetic overflows, divides by zero or meets NaN, run
// through the exported routines with traps on invalid, divide-by-zero and overflow: each
// routine must return, give exactly the results it gives with the traps masked, and hand
// back the caller's control words with no exception flag raised.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/reliability/GuardedRequests.h"
#include "tests/reliability/HostFloatingPoint.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

// Arithmetic on a quiet NaN raises nothing, but an ordered comparison such as T > 0 raises
// invalid. Infinity does so in inf - inf or 0 * inf, and the largest double overflows as soon as
// it is doubled.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHuge = std::numeric_limits<double>::max();

class FpTrapTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    startLink(reliabilityComponents());
  }

  // Runs `call` with the host's traps; the state afterwards must be the state the traps
  // gave before the call.
  template <class Call>
  auto withTraps(Call&& call) {
    // enableHostTraps clears the flags and changes the masks, so the reference for the comparison
    // is the state read after it; `before` serves only to restore.
    const FloatingPointState before = enableHostTraps();
    const FloatingPointState trapped = currentFloatingPointState();
    auto result = call();
    const FloatingPointState after = currentFloatingPointState();
    // The state is read before this call because restoring clears the raised flags. The check
    // comes after it, so that its message is built with the traps off.
    restoreFloatingPoint(before);
    EXPECT_TRUE(after == trapped) << "caller had " << trapped.describe() << ", routine left " << after.describe();
    return result;
  }
};

struct PropertyCase {
  const char* name;
  PropertyRequest request;
};

// Results must agree in their bits, so identical NaNs pass and 0.0 against -0.0 fails. The size
// check is an ASSERT because the loop indexes both results by the masked size; the request helpers
// give `derivative` the same length as `value`.
void expectSame(const PropertyResult& masked, const PropertyResult& trapped) {
  EXPECT_EQ(trapped.status, masked.status);
  ASSERT_EQ(trapped.value.size(), masked.value.size());
  for (std::size_t i = 0; i < masked.value.size(); ++i) {
    EXPECT_TRUE(sameBits(trapped.value[i], masked.value[i]))
        << "value " << i << ": " << trapped.value[i] << " vs " << masked.value[i];
    EXPECT_TRUE(sameBits(trapped.derivative[i], masked.derivative[i]))
        << "derivative " << i << ": " << trapped.derivative[i] << " vs " << masked.derivative[i];
  }
  EXPECT_TRUE(trapped.damage.empty()) << ::testing::PrintToString(trapped.damage);
}

// `x` must be as long as `list`, because the routine is given only the list's count: a pure case
// passes {1.0} with {2}. The second composition swaps the first two fractions, {0.3, 0.7} giving
// {0.7, 0.3}; a single fraction stays as it is.
PropertyRequest property(int32_t code, double T, double P, std::vector<double> x, std::vector<int32_t> list = {1, 2}) {
  PropertyRequest r;
  r.code = code;
  r.temperature = T;
  r.pressure = P;
  r.list = std::move(list);
  r.x = x;
  r.x2 = x;
  if (r.x2.size() >= 2) std::swap(r.x2[0], r.x2[1]);
  return r;
}

TEST_F(FpTrapTest, PropertyRequestsReturnWithTheCallersFloatingPointState) {
  // The first five cases are ordinary; those after them carry a zero, negative, huge, infinite or
  // NaN number, or an invalid code.
  const PropertyCase cases[] = {
      {"mixture enthalpy", property(3, 300.0, 1.0e6, {0.4, 0.6})},
      {"mixture entropy", property(5, 250.0, 5.0e6, {0.9, 0.1})},
      {"fugacity coefficients", property(1, 320.0, 2.0e6, {0.3, 0.7})},
      {"tangent-plane distance", property(10, 300.0, 3.0e6, {0.2, 0.8})},
      {"pure vapour pressure", property(2, 300.0, 1.0e5, {1.0}, {2})},
      {"temperature NaN", property(3, kNaN, 1.0e6, {0.4, 0.6})},
      {"temperature zero", property(3, 0.0, 1.0e6, {0.4, 0.6})},
      {"temperature negative", property(7, -50.0, 1.0e6, {0.4, 0.6})},
      {"temperature huge", property(3, kHuge, 1.0e6, {0.4, 0.6})},
      {"pressure zero", property(6, 300.0, 0.0, {0.4, 0.6})},
      {"pressure infinite", property(7, 300.0, kInf, {0.4, 0.6})},
      {"fractions summing to zero", property(3, 300.0, 1.0e6, {0.0, 0.0})},
      {"fraction infinite", property(3, 300.0, 1.0e6, {kInf, 0.5})},
      {"fraction huge", property(1, 300.0, 1.0e6, {kHuge, kHuge})},
      {"pure with NaN temperature", property(3, kNaN, 1.0e6, {1.0}, {1})},
      {"pure at a huge pressure", property(8, 300.0, kHuge, {1.0}, {3})},
      {"invalid code", property(12, 300.0, 1.0e6, {0.4, 0.6})},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The masked run supplies the expected answer. Refused requests are compared too: an output
    // that a refusal leaves alone holds the same fill value in both runs.
    const PropertyResult masked = requestProperty(c.request);
    const PropertyResult trapped = withTraps([&] { return requestProperty(c.request); });
    expectSame(masked, trapped);
  }
  // KOVAX_BREIDL's ideal-gas requests, and one at a temperature no property has.
  for (double T : {350.0, kNaN, -1.0, kHuge}) {
    SCOPED_TRACE("KOVAX_BREIDL at T = " + std::to_string(T));
    const PropertyResult masked = requestIdealGasEnthalpy("PR", 1, T);
    const PropertyResult trapped = withTraps([&] { return requestIdealGasEnthalpy("PR", 1, T); });
    expectSame(masked, trapped);
  }
}

struct FlashCase {
  const char* name;
  FlashRequest request;
};

// The total flow stays at its default of -1, so requestFlash sums the flows, here to 1.0. The
// meaning of the two specifications depends on the code: temperature and pressure for 2, but
// pressure first for 1, 3 and 6.
FlashRequest flash(int32_t code, double spec1, double spec2, std::vector<double> flows = {0.5, 0.3, 0.2}) {
  FlashRequest r;
  r.flashCode = code;
  r.spec1 = spec1;
  r.spec2 = spec2;
  r.flows = std::move(flows);
  return r;
}

TEST_F(FpTrapTest, FlashesReturnWithTheCallersFloatingPointState) {
  // A T-P flash that updates the stream gives the specific enthalpy and entropy that the
  // enthalpy and entropy flashes start from.
  const FlashResult base = requestFlash(flash(2, 300.0, 2.0e6));
  // The stream's enthalpy and entropy are results only after a successful flash; otherwise the
  // flashes below would start from the zeros requestFlash put there.
  ASSERT_EQ(base.status, 0);
  const std::size_t n = reliabilityComponents().size();
  FlashRequest ph = flash(1, 2.0e6, 0.0), th = flash(4, 300.0, 1.0e3), ps = flash(6, 2.0e6, 0.0);
  // With three components these are stream[6] and stream[9]. The requests must be completed here,
  // before the table copies them.
  for (FlashRequest* r : {&ph, &th, &ps}) {
    r->specificEnthalpy = base.stream[n + 3];
    r->specificEntropy = base.stream[n + 6];
  }
  const FlashCase cases[] = {
      {"T-P", flash(2, 300.0, 2.0e6)},
      {"P-H", ph},
      {"P-VF bubble point", flash(3, 2.0e6, 0.0)},
      {"T-H", th},
      {"T-VF dew point", flash(5, 300.0, 1.0)},
      {"P-S", ps},
      {"P-U refused", flash(7, 2.0e6, 0.0)},
      {"invalid code", flash(9, 2.0e6, 0.0)},
      {"zero total flow", flash(2, 300.0, 2.0e6, {0.0, 0.0, 0.0})},
      {"zero total flow, P-H", flash(1, 2.0e6, 5.0, {0.0, 0.0, 0.0})},
      {"temperature NaN", flash(2, kNaN, 2.0e6)},
      {"pressure infinite", flash(5, 300.0, 0.5)},
      {"temperature huge", flash(2, kHuge, 2.0e6)},
      {"heat duty huge", flash(4, 300.0, kHuge)},
      {"negative flow", flash(2, 300.0, 2.0e6, {0.5, -0.3, 0.2})},
  };
  for (const FlashCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FlashResult masked = requestFlash(c.request);
    // requestFlash rebuilds the stream and refills the work arrays on each call, so what the
    // masked run wrote to its stream does not become the trapped run's input.
    const FlashResult trapped = withTraps([&] { return requestFlash(c.request); });
    EXPECT_EQ(trapped.status, masked.status);
    EXPECT_TRUE(sameBits(trapped.temperature, masked.temperature));
    EXPECT_TRUE(sameBits(trapped.pressure, masked.pressure));
    EXPECT_TRUE(sameBits(trapped.vapourFraction, masked.vapourFraction));
    for (std::size_t i = 0; i < masked.stream.size(); ++i)
      EXPECT_TRUE(sameBits(trapped.stream[i], masked.stream[i])) << "stream " << i;
    for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(sameBits(trapped.yVapour[i], masked.yVapour[i])) << "y " << i;
    EXPECT_TRUE(trapped.damage.empty()) << ::testing::PrintToString(trapped.damage);
  }
}

}  // namespace
}  // namespace kovax::test
