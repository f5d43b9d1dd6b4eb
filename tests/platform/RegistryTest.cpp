// Registry keys under HKEY_LOCAL_MACHINE, as the installation check and the engine's
// registration use them. Under Wine each case works below a key of its own in the
// prefix's registry (cases run in parallel); natively the registry is the layer's own.
#include <gtest/gtest.h>

#include <string>

#include "common/KovaxCom.h"
#include "tests/support/AllocationHooks.h"

namespace kovax::test {
namespace {

// Gives each case a root key named after its suite and test, and helpers that take paths below
// that root. The tree is removed both before and after the case, so a case starts with none of the
// listed keys present.
class RegistryKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test is running while SetUp runs, so info is not null. The dot joins suite and case into
    // one key name, since only a backslash starts a new level:
    // RegistryKeys.OpenRelativeToAnOpenKey is a single key below KovaxTests.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::string("SOFTWARE\\KovaxTests\\") + info->test_suite_name() + "." + info->name();
    // A run that stopped before TearDown may have left its keys, and a first create would then
    // report REG_OPENED_EXISTING_KEY.
    removeTree();
  }
  void TearDown() override { removeTree(); }

  // An empty name gives the root itself with no trailing backslash, which the last entry in
  // removeTree relies on.
  std::string path(const std::string& below) const { return below.empty() ? root_ : root_ + "\\" + below; }

  // On success the caller owns *key and has to close it. The disposition may stay null where new
  // or existing makes no difference.
  LSTATUS create(const std::string& below, HKEY* key, DWORD* disposition = nullptr) const {
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path(below).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key, disposition);
  }
  LSTATUS open(const std::string& below, HKEY* key) const {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path(below).c_str(), 0, KEY_READ, key);
  }
  // Any failure to open counts as absent, a denied registry included, so a case that cares about
  // the reason calls open and compares the status.
  bool exists(const std::string& below) const {
    HKEY key = nullptr;
    if (open(below, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

 private:
  // The keys the cases make, deepest first (a key with subkeys cannot be deleted).
  void removeTree() const {
    // The status is ignored because a case makes only some of these keys and the rest answer
    // ERROR_FILE_NOT_FOUND. A case that creates a key under another name must add it here ahead of
    // its parent, or the parent and the root cannot be deleted either.
    for (const char* below : {"Engine\\Version\\Build", "Engine\\Version", "Engine\\Child", "Engine", "Engine 2", ""})
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, path(below).c_str());
  }
  std::string root_;
};

TEST_F(RegistryKeys, CreateReportsNewThenExistingAndOpenFindsTheKey) {
  EXPECT_FALSE(exists("Engine"));
  HKEY made = nullptr, again = nullptr, opened = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(create("Engine", &made, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(create("Engine", &again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  ASSERT_EQ(open("Engine", &opened), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(made), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
  // Closing a handle leaves the key in place.
  EXPECT_TRUE(exists("Engine"));
}

TEST_F(RegistryKeys, OpeningAMissingKeyIsFileNotFound) {
  HKEY key = nullptr;
  EXPECT_EQ(open("Engine", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, CreateMakesEveryKeyOnThePath) {
  HKEY key = nullptr;
  ASSERT_EQ(create("Engine\\Version\\Build", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(exists("Engine"));
  EXPECT_TRUE(exists("Engine\\Version"));
}

TEST_F(RegistryKeys, NamesCompareWithoutRegardToCase) {
  HKEY key = nullptr;
  ASSERT_EQ(create("Engine\\Version", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(exists("ENGINE\\version"));
}

TEST_F(RegistryKeys, OpenRelativeToAnOpenKey) {
  HKEY child = nullptr, parent = nullptr, found = nullptr;
  ASSERT_EQ(create("Engine\\Child", &child), ERROR_SUCCESS);
  RegCloseKey(child);
  ASSERT_EQ(open("Engine", &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(parent, "Child", 0, KEY_READ, &found), ERROR_SUCCESS);
  // The child handle was closed above, so the variable is free to serve as the output of an open
  // that is expected to fail.
  EXPECT_EQ(RegOpenKeyExA(parent, "Missing", 0, KEY_READ, &child), ERROR_FILE_NOT_FOUND);
  // A failed EXPECT does not end the case, so found can still be null here.
  if (found) RegCloseKey(found);
  RegCloseKey(parent);
}

TEST_F(RegistryKeys, DeleteRefusesAKeyWithSubkeysAndRemovesALeaf) {
  HKEY key = nullptr;
  ASSERT_EQ(create("Engine\\Child", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // A sibling whose name continues "Engine" with a character sorting below '\\' does not
  // hide Engine's subkeys.
  ASSERT_EQ(create("Engine 2", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // In byte order the paths run Engine, Engine 2, Engine\Child (a space is 0x20, a backslash
  // 0x5C), so a search that looked only at the entry right after Engine would miss Child.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path("Engine").c_str()), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(exists("Engine\\Child"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path("Engine\\Child").c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(exists("Engine\\Child"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path("Engine").c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(exists("Engine"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path("Engine").c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(exists("Engine 2"));
}

#if !defined(_WIN32)
// With no memory left, each call answers ERROR_OUTOFMEMORY and throws nothing.
TEST_F(RegistryKeys, NoMemoryIsOutOfMemoryForEveryCall) {
  HKEY key = nullptr;
  ASSERT_EQ(create("Engine", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Both paths are built while memory is still available, because path() allocates strings of its
  // own.
  const std::string engine = path("Engine"), child = path("Engine\\Child");
  struct Call {
    const char* name;
    // The captureless lambdas below convert to this plain pointer, and calling through it needs no
    // memory.
    LSTATUS (*run)(const std::string& engine, const std::string& child);
  };
  const Call calls[] = {
      {"RegCreateKeyExA",
       [](const std::string&, const std::string& child) {
         HKEY made = nullptr;
         return RegCreateKeyExA(HKEY_LOCAL_MACHINE, child.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &made, nullptr);
       }},
      {"RegOpenKeyExA",
       [](const std::string& engine, const std::string&) {
         HKEY opened = nullptr;
         return RegOpenKeyExA(HKEY_LOCAL_MACHINE, engine.c_str(), 0, KEY_READ, &opened);
       }},
      {"RegDeleteKeyA",
       [](const std::string& engine, const std::string&) { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, engine.c_str()); }},
  };
  for (const Call& call : calls) {
    failAllocationsFrom(1);
    const LSTATUS status = call.run(engine, child);
    // Failing stops before the status is checked, since a failure message would need memory too.
    stopFailingAllocations();
    EXPECT_EQ(status, ERROR_OUTOFMEMORY) << call.name;
  }
  EXPECT_TRUE(exists("Engine"));
}

// The layer's switch for a registry that cannot be read.
TEST_F(RegistryKeys, DeniedRegistryRefusesOpenAndCreateUntilAllowed) {
  HKEY key = nullptr;
  ASSERT_EQ(create("Engine", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Only EXPECT checks stand between the two switches: an ASSERT that failed would leave the case
  // with the registry still denied, and TearDown runs after that.
  KovaxCom_SetRegistryDenied(1);
  EXPECT_EQ(open("Engine", &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(create("Engine", &key), ERROR_ACCESS_DENIED);
  KovaxCom_SetRegistryDenied(0);
  EXPECT_TRUE(exists("Engine"));
}
#endif

}  // namespace
}  // namespace kovax::test
