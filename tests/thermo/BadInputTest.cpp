// Every operation refuses what it cannot answer with ThermoError(InvalidInput) and a
// message that names the offending value, never a made-up number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {
namespace {

// Not a number compares false with everything, so a plain "T <= 0" test would let it through; the
// NaN cases cover that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Order matters to the table below: methane is position 0 and ethane position 1, and the expected
// messages quote both position and name.
Mixture methaneEthane() {
  const ComponentDatabase& db = ComponentDatabase::instance();
  return Mixture(*PropertyPackage::find("PR"), {db.find(74828), db.find(74840)});
}

// One call that must be refused. The text in what also becomes the test's name, so two cases must
// still differ once their punctuation and blanks turn into underscores.
struct BadCase {
  const char* what;
  std::function<void(const Mixture&)> call;
  const char* messagePart;  // the value or reason the message must name
};

// A valid composition that sums to 1, so cases that use it are refused for another argument.
const double kX[] = {0.7, 0.3};

// The cases keep the other arguments plausible, so the refusal can be traced to the value under
// test. The lambdas capture nothing and get the mixture from the test body.
const BadCase kCases[] = {
    {"pure code 10", [](const Mixture& m) { m.pureProperty(10, 0, 300, 1e5, 0); }, "property code 10"},
    {"pure code 12", [](const Mixture& m) { m.pureProperty(12, 0, 300, 1e5, 0); }, "property code 12"},
    {"mixture code 1", [](const Mixture& m) { m.mixtureProperty(1, 0, 300, 1e5, kX); }, "property code 1"},
    {"mixture code 2", [](const Mixture& m) { m.mixtureProperty(2, 0, 300, 1e5, kX); }, "property code 2"},
    {"mixture code 37", [](const Mixture& m) { m.mixtureProperty(37, 0, 300, 1e5, kX); }, "property code 37"},
    {"component code 3",
     [](const Mixture& m) {
       // Room for one value per component of the two-component mixture; the null pointer asks for
       // no derivatives.
       double v[2];
       m.componentProperty(3, 0, 300, 1e5, kX, v, nullptr);
     },
     "property code 3"},
    {"inter-phase code 9", [](const Mixture& m) { m.interPhaseProperty(9, 0, 300, 1e5, kX, kX); }, "property code 9"},
    {"phase -1", [](const Mixture& m) { m.mixtureProperty(3, -1, 300, 1e5, kX); }, "got -1"},
    {"phase 3", [](const Mixture& m) { m.pureProperty(3, 3, 300, 1e5, 0); }, "got 3"},
    {"T zero", [](const Mixture& m) { m.mixtureProperty(3, 0, 0.0, 1e5, kX); }, "got 0 K"},
    {"T negative", [](const Mixture& m) { m.pureProperty(3, 0, -3.0, 1e5, 1); }, "got -3 K"},
    {"T NaN", [](const Mixture& m) { m.mixtureProperty(3, 0, kNaN, 1e5, kX); }, "got nan K"},
    {"T infinite", [](const Mixture& m) { m.mixtureProperty(3, 0, kInf, 1e5, kX); }, "got inf K"},
    {"P zero", [](const Mixture& m) { m.mixtureProperty(3, 0, 300, 0.0, kX); }, "got 0 Pa"},
    {"P negative", [](const Mixture& m) { m.pureProperty(2, 0, 150, -1e5, 0); }, "got -100000 Pa"},
    {"P NaN", [](const Mixture& m) { m.mixtureProperty(3, 0, 300, kNaN, kX); }, "got nan Pa"},
    {"fraction negative",
     [](const Mixture& m) {
       // The fractions still sum to 1, so a check on the sum alone would accept them; the negative
       // entry itself has to be noticed.
       const double x[] = {1.1, -0.1};
       m.mixtureProperty(3, 0, 300, 1e5, x);
     },
     "1 (ethane) must be finite and not negative, got -0.1"},
    {"fraction NaN",
     [](const Mixture& m) {
       // The bad value sits at position 0 here, while the negative case puts it at position 1, so
       // both ends of the list are covered.
       const double x[] = {kNaN, 0.5};
       double v[2];
       m.componentProperty(9, 0, 300, 1e5, x, v, nullptr);
     },
     "0 (methane) must be finite and not negative, got nan"},
    {"fractions all zero",
     [](const Mixture& m) {
       // Zero is a legal single fraction, so these pass the finite and not-negative rule and are
       // refused for their sum.
       const double x[] = {0.0, 0.0};
       m.mixtureProperty(3, 0, 300, 1e5, x);
     },
     "sum to 0"},
    {"second composition negative",
     [](const Mixture& m) {
       // The first composition is good, so the message must say that the fault lies in the second
       // one.
       const double x2[] = {0.5, -1.0};
       m.interPhaseProperty(10, 0, 300, 1e5, kX, x2);
     },
     "second composition 1 (ethane)"},
    {"trial component absent from the feed",
     [](const Mixture& m) {
       // The feed holds no ethane but the trial composition kX has 0.3 of it, which the call must
       // refuse even though both lists are valid compositions by themselves.
       const double x[] = {1.0, 0.0};
       m.interPhaseProperty(10, 0, 300, 1e5, x, kX);
     },
     "component 1 (ethane)"},
    {"position out of range", [](const Mixture& m) { m.pureProperty(3, 0, 300, 1e5, 2); }, "position 2"},
    {"vapour pressure at Tc", [](const Mixture& m) { m.pureProperty(2, 0, 190.564, 1e5, 0); }, "critical temperature"},
    {"vapour pressure above Tc", [](const Mixture& m) { m.pureProperty(2, 1, 400, 1e5, 1); }, "got T = 400 K"},
    {"lnPhi T NaN",
     [](const Mixture& m) {
       // Goes to lnPhi directly rather than through a property code, so the temperature check must
       // hold on this path too.
       double v[2];
       m.lnPhi(kNaN, 1e5, kX, Root::Vapour, v);
     },
     "got nan K"},
    {"phase state P infinite", [](const Mixture& m) { m.phase(300, kInf, kX, Root::Liquid); }, "got inf Pa"},
    {"mixture with a component missing after the first",
     [](const Mixture&) {
       // The constructor itself must throw, so the mixture passed in is ignored. The null stands
       // second because a check of the first component alone would miss it.
       const ComponentDatabase& db = ComponentDatabase::instance();
       static_cast<void>(Mixture(*PropertyPackage::find("PR"), {db.find(74828), nullptr}));
     },
     "component 1 of the mixture is missing"},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

// The mixture is built outside the try block, so a ThermoError from the set-up fails the test
// instead of passing for the expected refusal. Other exception types are not caught here and fail
// it as well.
TEST_P(BadInput, IsRefusedWithAMessageNamingTheValue) {
  const Mixture m = methaneEthane();
  try {
    GetParam().call(m);
    ADD_FAILURE() << GetParam().what << ": no error";
  } catch (const ThermoError& e) {
    EXPECT_EQ(e.kind(), ThermoError::Kind::InvalidInput) << GetParam().what;
    // A substring search leaves the rest of the wording free to change, as long as the named value
    // or reason stays.
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos)
        << GetParam().what << ": \"" << e.what() << "\" does not contain \"" << GetParam().messagePart << "\"";
  }
}

// GoogleTest accepts only letters, digits and underscores in these names: "phase -1" becomes
// "phase__1", distinct from "phase_3". The cast to unsigned char is needed because isalnum is
// undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace zivare::thermo
