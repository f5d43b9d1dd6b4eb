// Streams and flashes through COM: the result of Solve is the core's flash, read back
// through GetValue, GetComposition and GetPhaseValue; a stream refuses what it cannot do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/com/EngineErrors.h"
#include "engine/thermo/equilibrium/Flash.h"
#include "tests/support/EngineSession.h"

namespace engine_test {
namespace {

namespace thermo = zivare::thermo;

// Exercises a stream and a flash object through their COM interfaces and compares the answers with
// the core library's. The fixture gives each test a fresh environment, stream and flash for one
// natural gas feed; its helpers wrap plain doubles as COM arguments. A stream needs its
// environment first, then a composition, then a Solve that writes the result into it, and only
// then can values be read. Doubles are compared by bit pattern, so even a last-digit difference
// from the core fails.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class StreamFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    gas_ = engineFeed("ng10");
    env_ = session_.environment("PR", gas_.cas);
    stream_ = createEngineObject<bre::IBreStream>(bre::CLSID_BreStream);
    flash_ = createEngineObject<bre::IBreFlash>(bre::CLSID_BreFlash);
  }
  // The local SafeArray keeps the array alive through the call, which takes the address of a
  // SAFEARRAY pointer. The HRESULT is returned unchecked so that tests can expect refusals.
  HRESULT putComposition(LONG basis, const std::vector<double>& z) {
    kovax::SafeArray a = doubles(z);
    SAFEARRAY* p = a.get();
    return stream_->PutComposition(basis, &p);
  }
  HRESULT solve(LONG type1, const VARIANT& v1, LONG type2, const VARIANT& v2, LONG* iterations) {
    return flash_->Solve(type1, v1, type2, v2, stream_.get(), kovax::Variant::missing().value(), iterations);
  }
  // The temporary Variants live until the end of the full expression, so the VARIANTs passed on
  // stay valid throughout Solve. Without a counter from the caller, the count goes to a local.
  HRESULT solve(LONG type1, double v1, LONG type2, double v2, LONG* iterations = nullptr) {
    LONG ignored = 0;
    return solve(type1, kovax::Variant::r8(v1).value(), type2, kovax::Variant::r8(v2).value(),
                 iterations ? iterations : &ignored);
  }
  double value(LONG code) {
    double v = 0;
    check(stream_->GetValue(code, &v), "GetValue(" + std::to_string(code) + ")");
    return v;
  }

  // Members are destroyed in reverse order, so the COM pointers go before the session; keep
  // session_ first.
  Session session_;
  EngineFeed gas_;
  ComPtr<bre::IBreEnvironment> env_;
  ComPtr<bre::IBreStream> stream_;
  ComPtr<bre::IBreFlash> flash_;
};

TEST_F(StreamFlash, TemperaturePressureFlashEqualsTheCoreFlash) {
  const thermo::Mixture core = coreMixture("PR", gas_.cas);
  const double T = 220, P = 4e6;  // two phases for the natural gas
  const thermo::FlashResult expected = thermo::flash(core, gas_.z, {thermo::SpecType::Temperature, T},
                                                     {thermo::SpecType::Pressure, P});

  check(stream_->PutEnvironment(env_.get()), "PutEnvironment");
  check(putComposition(5, gas_.z), "PutComposition");
  // Starts at -1, which no iteration count can equal, so a Solve that never writes it is caught.
  LONG iterations = -1;
  check(solve(0, T, 1, P, &iterations), "Solve");
  EXPECT_EQ(iterations, expected.iterations);

  EXPECT_TRUE(sameBits(value(0), expected.T));
  EXPECT_TRUE(sameBits(value(1), expected.P));
  // Phase amounts have the codes 2, 3 and 4, so phase 1 is read with 2 + 1 = 3.
  for (LONG phase = 0; phase < 3; ++phase)
    EXPECT_TRUE(sameBits(value(2 + phase), expected.phases[phase].amount)) << "phase " << phase;
  EXPECT_TRUE(sameBits(value(26), expected.H));
  EXPECT_TRUE(sameBits(value(29), expected.S));

  for (LONG phase = 0; phase < 3; ++phase) {
    const thermo::FlashPhase& p = expected.phases[phase];
    SAFEARRAY* x = nullptr;
    const HRESULT hr = stream_->GetComposition(phase, &x);
    // Takes ownership before any assertion, because a failing ASSERT returns from the test at once
    // and would leak the array.
    kovax::SafeArray owner(x);
    if (!p.present) {
      EXPECT_EQ(hr, zivare::com::kPhaseAbsent) << "phase " << phase;
      EXPECT_FALSE(x);
      continue;
    }
    ASSERT_EQ(hr, S_OK) << takeErrorDescription();
    const std::vector<double> got = doublesOf(x);
    ASSERT_EQ(got.size(), gas_.cas.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameBits(got[i], p.x[i])) << "phase " << phase;
    // Recomputed from the core's T, P, composition and root, since Cp and H per phase are compared
    // with a separate phase evaluation.
    const thermo::PhaseState state = core.phase(expected.T, expected.P, p.x.data(), p.root);
    double cp = 0, h = 0;
    check(stream_->GetPhaseValue(11, phase, &cp), "GetPhaseValue(11)");
    // Phase values have their own numbering: 3 is enthalpy here, but the amount of phase 1 in
    // GetValue.
    check(stream_->GetPhaseValue(3, phase, &h), "GetPhaseValue(3)");
    EXPECT_TRUE(sameBits(cp, state.Cp));
    EXPECT_TRUE(sameBits(h, state.H));
  }
}

// P-H back from a T-P result finds the temperature again.
TEST_F(StreamFlash, PressureEnthalpyFlashFindsTheTemperatureBack) {
  check(stream_->PutEnvironment(env_.get()), "PutEnvironment");
  check(putComposition(5, gas_.z), "PutComposition");
  check(solve(0, 230.0, 1, 3e6), "Solve T-P");
  const double H = value(26);
  check(solve(26, H, 1, 3e6), "Solve H-P");  // the pair in the other order
  // A tolerance, not equal bits, because the temperature is now searched for from H.
  EXPECT_NEAR(value(0), 230.0, 1e-6);
}

TEST_F(StreamFlash, RefusalsNameTheReason) {
  double v = 0;
  EXPECT_EQ(putComposition(5, gas_.z), zivare::com::kNoEnvironment);
  EXPECT_EQ(solve(0, 300, 1, 1e5), zivare::com::kNoEnvironment);
  check(stream_->PutEnvironment(env_.get()), "PutEnvironment");
  // The composition above was refused for want of an environment, so none is stored yet.
  EXPECT_EQ(solve(0, 300, 1, 1e5), zivare::com::kNoComposition);
  EXPECT_EQ(stream_->GetValue(0, &v), zivare::com::kNotSolved);
  EXPECT_NE(takeErrorDescription().find("Solve"), std::string::npos);

  std::vector<double> z(gas_.z);
  EXPECT_EQ(putComposition(1, z), E_INVALIDARG);  // mass fractions: not supported
  EXPECT_EQ(putComposition(5, std::vector<double>(z.begin(), z.end() - 1)), E_INVALIDARG);
  z[3] = -0.01;
  EXPECT_EQ(putComposition(5, z), E_INVALIDARG);
  // Overwrites the negative entry, leaving NaN as the only fault.
  z[3] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(putComposition(5, z), E_INVALIDARG);
  // Zeros pass as single fractions, so this refusal must come from their total, as the message
  // check confirms.
  EXPECT_EQ(putComposition(5, std::vector<double>(z.size(), 0.0)), E_INVALIDARG);
  EXPECT_NE(takeErrorDescription().find("sum"), std::string::npos);

  // Without a valid composition the cases below would stop at kNoComposition instead of reaching
  // their bad specifications.
  check(putComposition(5, gas_.z), "PutComposition");
  const struct {
    const char* name;
    LONG t1;
    double v1;
    LONG t2;
    double v2;
  } bad[] = {{"T-T", 0, 300, 0, 310},
             {"T negative", 0, -3, 1, 1e5},
             {"P zero", 0, 300, 1, 0},
             {"VF above 1", 2, 1.5, 1, 1e5},
             {"T NaN", 0, std::numeric_limits<double>::quiet_NaN(), 1, 1e5},
             {"unknown type", 7, 1, 1, 1e5}};
  for (const auto& b : bad) {
    EXPECT_EQ(solve(b.t1, b.v1, b.t2, b.v2), E_INVALIDARG) << b.name;
    EXPECT_FALSE(takeErrorDescription().empty()) << b.name;
  }
  LONG iterations = 0;
  // A string that reads as a number is still refused, not converted.
  EXPECT_EQ(solve(0, kovax::Variant::bstr("300").value(), 1, kovax::Variant::r8(1e5).value(), &iterations),
            E_INVALIDARG);

  // A solved stream is needed here, or GetValue would answer kNotSolved before judging the code.
  check(solve(0, 300, 1, 1e5), "Solve");
  EXPECT_EQ(stream_->GetValue(7, &v), E_INVALIDARG);
  EXPECT_EQ(stream_->GetPhaseValue(1, 0, &v), E_INVALIDARG);
  EXPECT_EQ(stream_->GetPhaseValue(3, 2, &v), zivare::com::kPhaseAbsent);
  EXPECT_EQ(value(3), 0.0);  // no liquid at 300 K and 1 bar: amount 0
  EXPECT_EQ(flash_->Solve(0, kovax::Variant::r8(300).value(), 1, kovax::Variant::r8(1e5).value(), nullptr,
                          kovax::Variant::missing().value(), &iterations),
            E_POINTER);
  // A Solve refused for a badly typed value leaves no earlier result behind either.
  EXPECT_EQ(solve(0, kovax::Variant::bstr("300").value(), 1, kovax::Variant::r8(1e5).value(), &iterations),
            E_INVALIDARG);
  EXPECT_EQ(stream_->GetValue(0, &v), zivare::com::kNotSolved);
}

}  // namespace
}  // namespace engine_test
