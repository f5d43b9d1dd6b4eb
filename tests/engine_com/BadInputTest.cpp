// Bad inputs are answered with E_INVALIDARG and a description naming what was wrong,
// never with a crash or a made-up number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/com/EngineErrors.h"
#include "tests/support/EngineSession.h"

namespace engine_test {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// The order matters: index 1 is the one reported as ethane, and the count gives the "3 values" and
// "0 to 2" expected in the descriptions.
const std::vector<int32_t> kGas = {74828, 74840, 74986};  // methane, ethane, propane

// One bad call and the word that shows the right check refused it. The HRESULT alone can't tell,
// as every case in the table expects E_INVALIDARG.
struct BadCase {
  const char* name;
  std::function<HRESULT(bre::IPhysProp*)> call;
  const char* described;  // a word the description must contain
};

// The defaults are all acceptable, so a case changes just the argument it is about and nothing
// else can be the reason for the refusal.
HRESULT mixture(bre::IPhysProp* c, SAFEARRAY* x, double T = 300, double P = 1e5, LONG code = 3, LONG phase = 0) {
  // A marker rather than a result: if it has changed after a failure, the engine wrote a number
  // the caller might use.
  double v = 12345;
  LONG info = 0;
  const HRESULT hr = c->CalcMixture(code, phase, 0, &info, T, P, &x, &v);
  if (FAILED(hr) && v != 12345) ADD_FAILURE() << "a failing call wrote its out value";
  return hr;
}
HRESULT mixtureOf(bre::IPhysProp* c, const std::vector<double>& x, double T = 300, double P = 1e5, LONG code = 3,
                  LONG phase = 0) {
  // The array is owned here and outlives the call, which gets a borrowed pointer.
  kovax::SafeArray a = doubles(x);
  return mixture(c, a.get(), T, P, code, phase);
}
// The position counts from 0, so with three components 0 to 2 are valid and both -1 and 3 fall
// just outside.
HRESULT pure(bre::IPhysProp* c, LONG position, double T = 300, double P = 1e5) {
  double v = 0;
  LONG info = 0;
  return c->CalcPure(3, 0, 0, &info, T, P, position, &v);
}

TEST(BadInput, CalculatorAnswersInvalidArgWithDescription) {
  const std::vector<double> x = {0.8, 0.15, 0.05};
  const BadCase cases[] = {
      {"array of VT_I4",
       [](bre::IPhysProp* c) {
         kovax::SafeArray a = kovax::SafeArray::vector(VT_I4, 3);
         return mixture(c, a.get());
       },
       "VT_R8"},
      {"two-dimensional array",
       [](bre::IPhysProp* c) {
         // Three by one, so the array holds the expected three doubles and only its second
         // dimension is wrong.
         SAFEARRAYBOUND b[2] = {{3, 0}, {1, 0}};
         kovax::SafeArray a(SafeArrayCreate(VT_R8, 2, b));
         return mixture(c, a.get());
       },
       "dimension"},
      {"array from 1",
       [](bre::IPhysProp* c) {
         // The arguments are the lower bound 1 and the count 3. Type and length are right; reading
         // it from index 0 would be off by one.
         kovax::SafeArray a(SafeArrayCreateVector(VT_R8, 1, 3));
         return mixture(c, a.get());
       },
       "index 0"},
      {"no array", [](bre::IPhysProp* c) { return mixture(c, nullptr); }, "composition"},
      {"too short",
       [](bre::IPhysProp* c) {
         // These fractions add up to 1, as do the four in the next case, so the count is the only
         // thing wrong.
         return mixtureOf(c, {0.5, 0.5});
       },
       "3 values"},
      {"too long",
       [](bre::IPhysProp* c) {
         return mixtureOf(c, {0.5, 0.3, 0.1, 0.1});
       },
       "3 values"},
      {"NaN fraction",
       [](bre::IPhysProp* c) {
         // The bad value is at index 1, and the description must name that component rather than
         // just say that some fraction is bad.
         return mixtureOf(c, {0.5, kNaN, 0.5});
       },
       "ethane"},
      {"negative fraction",
       [](bre::IPhysProp* c) {
         // The sum is still 1 (0.5 - 0.1 + 0.6), so a check of the sum alone would let this
         // through.
         return mixtureOf(c, {0.5, -0.1, 0.6});
       },
       "-0.1"},
      {"fractions all zero",
       [](bre::IPhysProp* c) {
         // Each fraction is acceptable by itself; only the sum shows that there is no mixture.
         return mixtureOf(c, {0, 0, 0});
       },
       "sum"},
      {"infinite fraction",
       [](bre::IPhysProp* c) {
         return mixtureOf(c, {kInf, 0, 0});
       },
       "finite"},
      {"T NaN", [&](bre::IPhysProp* c) { return mixtureOf(c, x, kNaN); }, "temperature"},
      {"T infinite", [&](bre::IPhysProp* c) { return mixtureOf(c, x, kInf); }, "temperature"},
      {"T zero", [&](bre::IPhysProp* c) { return mixtureOf(c, x, 0.0); }, "temperature"},
      {"T negative", [&](bre::IPhysProp* c) { return mixtureOf(c, x, -5.0); }, "-5"},
      {"P NaN", [&](bre::IPhysProp* c) { return mixtureOf(c, x, 300, kNaN); }, "pressure"},
      {"P zero", [&](bre::IPhysProp* c) { return mixtureOf(c, x, 300, 0.0); }, "pressure"},
      {"code not a mixture property", [&](bre::IPhysProp* c) { return mixtureOf(c, x, 300, 1e5, 22); }, "22"},
      {"phase 3", [&](bre::IPhysProp* c) { return mixtureOf(c, x, 300, 1e5, 3, 3); }, "phase"},
      {"position -1", [](bre::IPhysProp* c) { return pure(c, -1); }, "-1"},
      {"position past the end", [](bre::IPhysProp* c) { return pure(c, 3); }, "0 to 2"},
      {"pure T negative", [](bre::IPhysProp* c) { return pure(c, 0, -1.0); }, "temperature"},
      {"component array of VT_DISPATCH",
       [](bre::IPhysProp* c) {
         // The right length with the wrong element type: its elements are interface pointers, not
         // doubles.
         kovax::SafeArray a = kovax::SafeArray::dispatchVector(3, IID_IDispatch);
         SAFEARRAY* p = a.get();
         SAFEARRAY* out = nullptr;
         LONG info = 0;
         const HRESULT hr = c->CalcComponent(1, 0, 0, &info, 300, 1e5, &p, &out);
         // On failure the out array must stay null, as a caller that sees an error won't look for
         // an array to destroy.
         if (out) ADD_FAILURE() << "a failing CalcComponent answered an array";
         return hr;
       },
       "VT_R8"},
      {"inter-phase second composition short",
       [&](bre::IPhysProp* c) {
         // The first composition is valid, so the description has to say that it is the second one
         // that is short.
         kovax::SafeArray a = doubles(x), b = doubles({1.0});
         SAFEARRAY* pa = a.get();
         SAFEARRAY* pb = b.get();
         double v = 0;
         LONG info = 0;
         return c->CalcInterPhase(10, 0, 0, &info, 300, 1e5, &pa, &pb, &v);
       },
       "second composition"},
      {"PutComponents of numbers",
       [](bre::IPhysProp* c) {
         kovax::Variant v = kovax::Variant::array(doubles({1, 2}), VT_R8);
         return c->PutComponents(v.value());
       },
       "VT_DISPATCH"},
      {"PutComponents of numbers tagged VT_DISPATCH",
       [](bre::IPhysProp* c) {
         // The VARIANT claims interface pointers while the array inside holds doubles. The engine
         // has to ask the array itself: trusting the tag, it would take the bits of 1.0 for an
         // object's address and call through it.
         kovax::Variant v = kovax::Variant::array(doubles({1, 2}), VT_DISPATCH);
         return c->PutComponents(v.value());
       },
       "VT_R8"},
  };
  Session s;
  // One calculator serves all cases, so a refused call that damaged its state would show in a
  // later case or in the final good call.
  ComPtr<bre::IPhysProp> calc = s.calculator("PR", kGas);
  for (const BadCase& c : cases) {
    EXPECT_EQ(c.call(calc.get()), E_INVALIDARG) << c.name;
    // Taken straight after the call it belongs to, before the next case can replace it.
    const std::string description = takeErrorDescription();
    EXPECT_NE(description.find(c.described), std::string::npos) << c.name << ": " << description;
  }
  // After all that the calculator still answers.
  EXPECT_EQ(mixtureOf(calc.get(), x), S_OK);
}

TEST(BadInput, DatabaseEnvironmentsAndPackages) {
  Session s;
  ComPtr<bre::IBreComponent> c;
  // A well-formed id that isn't in the database gets its own error code, which lets a caller tell
  // "not found" from a malformed request.
  EXPECT_EQ(s.database->Item(kovax::Variant::i4(1234567).value(), c.put()), zivare::com::kUnknownComponent);
  EXPECT_NE(takeErrorDescription().find("1234567"), std::string::npos);
  EXPECT_FALSE(c);
  // The id itself is a known one, methane's, but passed as text. It is refused for its type and
  // not converted.
  EXPECT_EQ(s.database->Item(kovax::Variant::bstr("74828").value(), c.put()), E_INVALIDARG);
  EXPECT_NE(takeErrorDescription().find("VT_I4"), std::string::npos);

  ComPtr<bre::IBreEnvironments> environments;
  check(s.workspace->GetEnvironments(environments.put()), "GetEnvironments");
  ComPtr<bre::IBreEnvironment> env;
  EXPECT_EQ(environments->Add(kovax::Variant::i4(5).value(), kovax::Variant::missing().value(), env.put()),
            E_INVALIDARG);
  check(environments->Add(kovax::Variant::bstr("NRTL").value(), kovax::Variant::missing().value(), env.put()), "Add");
  ComPtr<bre::IBrePropertyPackage> package;
  check(env->GetPropertyPackage(package.put()), "GetPropertyPackage");
  // "NRTL" was accepted as the environment's name just above, but it is not a property package.
  // The refusal must also list the packages that can be loaded.
  EXPECT_EQ(package->Load(kovax::Variant::bstr("NRTL").value(), kovax::Variant::missing().value()),
            zivare::com::kUnknownPackage);
  // Kept in a variable because three checks search the same text.
  const std::string description = takeErrorDescription();
  EXPECT_NE(description.find("NRTL"), std::string::npos) << description;
  EXPECT_NE(description.find("PR"), std::string::npos) << description;
  EXPECT_NE(description.find("SRK"), std::string::npos) << description;

  // Calculating before a package is loaded is the engine's own failure, not a crash.
  ComPtr<bre::IPhysProp> calc;
  check(env->GetPhysProp(calc.put()), "GetPhysProp");
  // No components have been added, so an empty composition fits and the missing package is left as
  // the reason.
  EXPECT_EQ(mixtureOf(calc.get(), {}), zivare::com::kNoPackage);

  ComPtr<bre::IBreComponentList> list;
  check(env->GetComponentList(list.put()), "GetComponentList");
  kovax::Variant numbers = kovax::Variant::array(doubles({1}), VT_R8);
  EXPECT_EQ(list->AddComponents(numbers.value()), E_INVALIDARG);
  // The same mismatch of tag and content as for the calculator, here at the component list, which
  // needs its own check.
  kovax::Variant taggedNumbers = kovax::Variant::array(doubles({1}), VT_DISPATCH);
  EXPECT_EQ(list->AddComponents(taggedNumbers.value()), E_INVALIDARG);
  EXPECT_NE(takeErrorDescription().find("VT_R8"), std::string::npos);
  // The array has the right type and IID, but its one slot was never filled and holds a null
  // pointer. The description must give the slot's index, counted from 0.
  kovax::SafeArray empty = kovax::SafeArray::dispatchVector(1, bre::IID_IBreComponent);
  kovax::Variant holes = kovax::Variant::array(std::move(empty), VT_DISPATCH);
  EXPECT_EQ(list->AddComponents(holes.value()), E_INVALIDARG);
  EXPECT_NE(takeErrorDescription().find("element 0"), std::string::npos);
}

}  // namespace
}  // namespace engine_test
