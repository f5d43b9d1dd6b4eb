// The unit table: every spelling converts to SI and back, and each kind refuses the
// units of the others.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli/CliError.h"
#include "cli/ComponentAliases.h"
#include "cli/Suggestion.h"
#include "cli/TableValues.h"
#include "cli/Units.h"

namespace {

using kovax::cli::Basis;
using kovax::cli::Dimension;
using kovax::cli::Quantity;

// Calls the command's parsing and conversion functions directly, with no process started. Tables
// of input text and hand-computed SI numbers drive the parsing tests, so the expected values do
// not come from the code under test. The round-trip test instead walks the list of names the unit
// table itself reports, so a unit added there is covered without a new case. Ranges of table
// values rest on the same quantities, and the tests of name suggestions and component aliases
// stand apart from them.
struct ConversionCase {
  const char* text;
  Dimension dimension;
  Basis basis;  // of the number wanted
  // In kg/kmol. It is 0 in the cases with no basis, where there is nothing to change between mass
  // and moles.
  double molarMass;
  double si;  // hand-computed
};

constexpr double kMethaneEthane = 23.0567;  // kg/kmol, a made-up mixture's molar mass

// Some by hand: 77F is (77 - 32) / 1.8 + 273.15 = 298.15, and 36t/h is 10 kg/s, divided by the
// molar mass. The basis wanted decides the rest: -120kJ/kg stays -120e3 per kg but is multiplied
// by the molar mass for a molar number. A bare number is taken as already in SI on that basis. The
// degree sign's literal is split because a C straight after \xB0 would be read as a further hex
// digit.
const ConversionCase kConversions[] = {
    {"298.15", Dimension::Temperature, Basis::None, 0, 298.15},
    {"298.15K", Dimension::Temperature, Basis::None, 0, 298.15},
    {"25C", Dimension::Temperature, Basis::None, 0, 298.15},
    {"25 degC", Dimension::Temperature, Basis::None, 0, 298.15},
    {"25\xC2\xB0"
     "C",
     Dimension::Temperature, Basis::None, 0, 298.15},
    {"77F", Dimension::Temperature, Basis::None, 0, 298.15},
    {"-40F", Dimension::Temperature, Basis::None, 0, 233.15},
    {"536.67R", Dimension::Temperature, Basis::None, 0, 298.15},
    {"5e6", Dimension::Pressure, Basis::None, 0, 5e6},
    {"50bar", Dimension::Pressure, Basis::None, 0, 5e6},
    {"5MPa", Dimension::Pressure, Basis::None, 0, 5e6},
    {"5 mpa", Dimension::Pressure, Basis::None, 0, 5e6},
    {"101.325kPa", Dimension::Pressure, Basis::None, 0, 101325},
    {"1atm", Dimension::Pressure, Basis::None, 0, 101325},
    {"14.7psia", Dimension::Pressure, Basis::None, 0, 14.7 * 6894.757293168361},
    {"-120kJ/kg", Dimension::Energy, Basis::Mass, kMethaneEthane, -120e3},
    {"-120", Dimension::Energy, Basis::Mass, kMethaneEthane, -120},
    {"-5000kJ/kmol", Dimension::Energy, Basis::Mass, kMethaneEthane, -5e6 / kMethaneEthane},
    {"-5J/mol", Dimension::Energy, Basis::Mass, kMethaneEthane, -5e3 / kMethaneEthane},
    {"-120kJ/kg", Dimension::Energy, Basis::Molar, kMethaneEthane, -120e3 * kMethaneEthane},
    {"-5J/mol", Dimension::Energy, Basis::Molar, kMethaneEthane, -5e3},
    {"1.2kJ/kg/K", Dimension::Entropy, Basis::Mass, kMethaneEthane, 1200},
    {"1.2kJ/(kg K)", Dimension::Entropy, Basis::Mass, kMethaneEthane, 1200},
    {"1.2 kJ/kg K", Dimension::Entropy, Basis::Mass, kMethaneEthane, 1200},
    {"1.2kJ/(kmol K)", Dimension::Entropy, Basis::Mass, kMethaneEthane, 1200 / kMethaneEthane},
    {"1.2J/(mol K)", Dimension::Entropy, Basis::Molar, kMethaneEthane, 1200},
    {"2kmol/h", Dimension::MolarFlow, Basis::Molar, kMethaneEthane, 2.0 / 3600},
    {"250mol/s", Dimension::MolarFlow, Basis::Molar, kMethaneEthane, 0.25},
    {"36t/h", Dimension::MolarFlow, Basis::Molar, kMethaneEthane, 10 / kMethaneEthane},
    {"3kW", Dimension::Power, Basis::None, 0, 3000},
    {"50%", Dimension::Fraction, Basis::None, 0, 0.5},
    {"0.5", Dimension::Fraction, Basis::None, 0, 0.5},
};

TEST(Units, EachSpellingConvertsToSiByHand) {
  for (const ConversionCase& c : kConversions) {
    const double si = kovax::cli::parseQuantity("--x", c.text, Quantity{c.dimension, c.basis}, c.molarMass);
    EXPECT_NEAR(si, c.si, 1e-12 * std::fabs(c.si)) << c.text;
  }
}

TEST(Units, EveryUnitComesBackFromSi) {
  for (Dimension d :
       {Dimension::Temperature, Dimension::Pressure, Dimension::Energy, Dimension::Entropy, Dimension::Volume,
        Dimension::Density, Dimension::Speed, Dimension::MolarFlow, Dimension::Power, Dimension::PowerPerKelvin}) {
    const std::string names = kovax::cli::unitNames(d);
    ASSERT_FALSE(names.empty());
    std::size_t start = 0;
    while (start < names.size()) {
      std::size_t comma = names.find(", ", start);
      // The last name has no separator after it, so it runs to the end of the list. Adding 2 then
      // moves start past the end and stops the loop.
      if (comma == std::string::npos) comma = names.size();
      const std::string name = names.substr(start, comma - start);
      start = comma + 2;
      const kovax::cli::Unit* unit = kovax::cli::findUnit(name, d);
      ASSERT_NE(unit, nullptr) << name;
      // Lookup is not strict about case, as "5 mpa" shows, so a name could land on another unit
      // with a similar spelling. Comparing the names catches that.
      EXPECT_STREQ(unit->name, name.c_str()) << "two units spelt alike: " << name;
      // Zero and the negative values matter for the temperature scales, which have an offset as
      // well as a factor. The tolerance becomes absolute below 1 so that zero can be tested.
      for (double value : {-273.15, -1.5, 0.0, 1.0, 298.15, 1e6}) {
        const double back = kovax::cli::fromSi(*unit, kovax::cli::toSi(*unit, value));
        EXPECT_NEAR(back, value, 1e-12 * std::max(1.0, std::fabs(value))) << name << " " << value;
      }
      // The text with the unit written after a number reads as the unit.
      const Quantity q{d, unit->basis};
      // The basis asked for is the unit's own, so no change of basis takes place and the molar
      // mass of 1.0 has no effect.
      EXPECT_DOUBLE_EQ(kovax::cli::parseQuantity("--x", "2.5" + name, q, 1.0), kovax::cli::toSi(*unit, 2.5)) << name;
    }
  }
}

TEST(Units, BasisChangesBothWaysWithTheMolarMass) {
  for (double m : {2.016, 16.043, 100.0}) {
    for (Dimension d : {Dimension::Energy, Dimension::Entropy, Dimension::Volume, Dimension::MolarFlow}) {
      const double molar = kovax::cli::changeBasis(d, 3.5, Basis::Mass, Basis::Molar, m);
      EXPECT_NEAR(kovax::cli::changeBasis(d, molar, Basis::Molar, Basis::Mass, m), 3.5, 1e-14);
    }
    // The two directions differ: 1 J/kg is M J/kmol, so an energy is multiplied by the molar mass,
    // while M kg/s is 1 kmol/s, so a flow is divided by it. The round trip above would not notice
    // if both were swapped.
    EXPECT_DOUBLE_EQ(kovax::cli::changeBasis(Dimension::Energy, 1.0, Basis::Mass, Basis::Molar, m), m);
    EXPECT_DOUBLE_EQ(kovax::cli::changeBasis(Dimension::MolarFlow, m, Basis::Mass, Basis::Molar, m), 1.0);
  }
}

// mentions is a piece of text the error must contain: one or more of the units allowed, or the
// reason the number was refused.
struct RefusedCase {
  const char* text;
  Dimension dimension;
  const char* mentions;
};

const RefusedCase kRefused[] = {
    {"5bar", Dimension::Temperature, "K, degC"},
    {"300K", Dimension::Pressure, "Pa"},
    {"1.2kJ/kg/K", Dimension::Energy, "kJ/kg"},
    {"-120kJ/kg", Dimension::Entropy, "kJ/(kg K)"},
    {"2furlongs", Dimension::MolarFlow, "kmol/s"},
    {"0.5kg", Dimension::Fraction, "%"},
    {"abc", Dimension::Temperature, "not a finite number"},
    {"nan", Dimension::Pressure, "not a finite number"},
    {"", Dimension::Pressure, "not a finite number"},
};

TEST(Units, AUnitOfAnotherKindIsRefusedNamingTheOptionAndTheUnitsAllowed) {
  for (const RefusedCase& c : kRefused) {
    try {
      // A mass basis and a usable molar mass are supplied, so what is left to refuse is the unit's
      // kind or the number itself.
      kovax::cli::parseQuantity("--opt", c.text, Quantity{c.dimension, Basis::Mass}, 16.0);
      // Reached only when nothing was thrown. An exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const kovax::cli::BadInput& e) {
      const std::string what = e.what();
      // The message has to start with the option, quote the text as typed and stay on one line.
      EXPECT_EQ(what.rfind("--opt: ", 0), 0u) << what;
      EXPECT_NE(what.find(std::string("'") + c.text + "'"), std::string::npos) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(Units, EngineeringOutputIsPerKgUnlessMolarIsAsked) {
  const kovax::cli::OutputUnits engineering{kovax::cli::UnitSystem::Engineering, Basis::Mass};
  EXPECT_STREQ(engineering.of(Dimension::Temperature).name, "degC");
  EXPECT_STREQ(engineering.of(Dimension::Pressure).name, "bar");
  EXPECT_STREQ(engineering.of(Dimension::Energy).name, "kJ/kg");
  EXPECT_STREQ(engineering.of(Dimension::Entropy).name, "kJ/(kg K)");
  EXPECT_STREQ(engineering.of(Dimension::Density).name, "kg/m3");
  // The default is SI on a molar basis, as the J/kmol below shows.
  const kovax::cli::OutputUnits si{};
  EXPECT_STREQ(si.of(Dimension::Energy).name, "J/kmol");
  EXPECT_STREQ(si.of(Dimension::Entropy).name, "J/(kmol K)");
  EXPECT_THROW(kovax::cli::parseUnitSystem("imperial"), kovax::cli::BadInput);
}

// Swapped letters, a missing letter and upper case still find the command. An empty result means
// no name was near enough, and words as short as x and go must give that too, although few edits
// separate them from a short command such as run.
TEST(Suggestion, ASlipFindsTheCommandAndNonsenseFindsNone) {
  const std::vector<std::string> commands = {"flash", "props", "run", "envelope", "check", "help"};
  const std::pair<const char*, const char*> cases[] = {{"flsh", "flash"}, {"falsh", "flash"},      {"FLASH", "flash"},
                                                       {"prop", "props"}, {"envelop", "envelope"}, {"chekc", "check"},
                                                       {"rnu", "run"},    {"frobnicate", ""},      {"x", ""},
                                                       {"go", ""}};
  for (const auto& [typed, expected] : cases) EXPECT_EQ(kovax::cli::nearestName(typed, commands), expected) << typed;
}

}  // namespace

namespace {

struct RangeCase {
  const char* text;
  Dimension dimension;
  std::vector<double> si;  // hand-computed
};

// A count includes both ends: 1bar:3bar:3pts steps by (3 - 1) / 2 = 1 bar, and a count of one
// gives just the start. A step with a unit is converted as a difference, without the scale's
// offset: 0.9F is 0.5 K. In 0:1:0.1 the step is not exact in binary, yet the stop must still be
// reached, giving eleven values.
const RangeCase kRanges[] = {
    {"300", Dimension::Temperature, {300}},
    {"250,25C,77F", Dimension::Temperature, {250, 298.15, 298.15}},
    {"200:300:50", Dimension::Temperature, {200, 250, 300}},
    {"200:290:50", Dimension::Temperature, {200, 250}},  // the stop off the grid is not reached
    {"300:200:-50", Dimension::Temperature, {300, 250, 200}},
    {"25C:35C:5", Dimension::Temperature, {298.15, 303.15, 308.15}},  // a bare step in the start's unit, a difference
    {"0C:1C:0.9F", Dimension::Temperature, {273.15, 273.65, 274.15}},
    {"1bar:3bar:3pts", Dimension::Pressure, {1e5, 2e5, 3e5}},
    {"1bar:2bar:25kPa", Dimension::Pressure, {1e5, 1.25e5, 1.5e5, 1.75e5, 2e5}},
    {"5bar:9bar:1points", Dimension::Pressure, {5e5}},
    {"0:1:0.1", Dimension::Fraction, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
};

TEST(TableValues, RangesListsAndCountsByHand) {
  for (const RangeCase& c : kRanges) {
    const std::vector<double> got = kovax::cli::tableValues("--X", c.text, Quantity{c.dimension, Basis::None}, 0);
    // The sizes are asserted before the loop because it indexes both lists. The small absolute
    // part of the tolerance is there for the expected value 0.
    ASSERT_EQ(got.size(), c.si.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.si[i], 1e-9 * std::fabs(c.si[i]) + 1e-12) << c.text;
  }
}

TEST(ComponentAliases, EachNamesACatalogueComponentOnce) {
  for (const auto& a : kovax::cli::componentAliases()) {
    // If the same alias were listed for two components, the lookup could return only one of them
    // and the other entry would fail here.
    EXPECT_EQ(kovax::cli::nameOfAlias(a.alias), a.name);
    std::string lower = a.alias;
    // std::tolower is undefined for negative values, which a plain char can have, hence the cast
    // to unsigned char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The lower-case form must lead to the same component, so two aliases that differ only in case
    // cannot stand for different ones.
    EXPECT_EQ(kovax::cli::nameOfAlias(lower), a.name) << lower;
  }
  // The letters of aliases such as C1 and nC4 without their number must find nothing.
  EXPECT_EQ(kovax::cli::nameOfAlias("C"), "");
  EXPECT_EQ(kovax::cli::nameOfAlias("nC"), "");
}

}  // namespace
