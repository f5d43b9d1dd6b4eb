// The shipped constants and interaction parameters, looked up as the COM server does.
#include <gtest/gtest.h>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {
namespace {

// Compares addresses, not contents: find() must return the very element of the list, so two
// entries sharing a CAS number would fail. The count of 45 has to change with the shipped data.
TEST(ComponentDatabase, FindsEveryComponentByItsCasDigits) {
  const ComponentDatabase& db = ComponentDatabase::instance();
  ASSERT_EQ(db.components().size(), 45u);
  for (const Component& c : db.components()) EXPECT_EQ(db.find(c.casInt), &c) << c.name;
  // The key is the CAS number without its hyphens, 7732-18-5 becoming 7732185.
  const Component* water = db.find(7732185);
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->name, "water");
  EXPECT_EQ(water->cas, "7732-18-5");
  EXPECT_GT(water->tc, 640.0);
  EXPECT_LT(water->tc, 650.0);
  EXPECT_EQ(db.find(1234567), nullptr);
  EXPECT_EQ(db.find(0), nullptr);
}

// Lookup is case-sensitive, and an unknown name gives null rather than an exception. The ASSERTs
// come first because the later lines dereference the results.
TEST(PropertyPackage, KnowsPrAndSrkOnly) {
  ASSERT_NE(PropertyPackage::find("PR"), nullptr);
  ASSERT_NE(PropertyPackage::find("SRK"), nullptr);
  EXPECT_EQ(PropertyPackage::find("PR")->kind(), EosKind::PR78);
  EXPECT_EQ(PropertyPackage::find("SRK")->kind(), EosKind::SRK);
  EXPECT_EQ(PropertyPackage::find("pr"), nullptr);
  EXPECT_EQ(PropertyPackage::find("NRTL"), nullptr);
  EXPECT_EQ(PropertyPackage::names(), (std::vector<std::string>{"PR", "SRK"}));
}

// A pair without an entry reads as exactly 0. Nitrogen with oxygen is -0.0159 under PR but 0 under
// SRK, so the two packages must not share a table.
TEST(PropertyPackage, InteractionParametersAreSymmetricWithZeroDiagonal) {
  const PropertyPackage& pr = *PropertyPackage::find("PR");
  EXPECT_DOUBLE_EQ(pr.kij(7727379, 7782447), -0.0159);  // nitrogen / oxygen
  EXPECT_DOUBLE_EQ(pr.kij(7782447, 7727379), -0.0159);
  EXPECT_EQ(pr.kij(7727379, 7727379), 0.0);
  EXPECT_EQ(pr.kij(7732185, 110543), 0.0);  // water / n-hexane: absent from the databank
  const PropertyPackage& srk = *PropertyPackage::find("SRK");
  EXPECT_EQ(srk.kij(7727379, 7782447), 0.0);
}

}  // namespace
}  // namespace zivare::thermo
