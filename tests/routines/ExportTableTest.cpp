// The plug-in's export table holds exactly the expected names, and each one is found the
// way a host finds it: GetProcAddress on Windows (a binary search over the sorted name
// table), dlsym natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ExpectedExports.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// A set has neither order nor duplicates, so a name written twice in kExpectedExports counts once.
std::set<std::string> expectedNames() { return {std::begin(kExpectedExports), std::end(kExpectedExports)}; }

#if defined(_WIN32)

class PluginLibrary : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which is why
  // TearDown tests module_ before freeing it.
  void SetUp() override {
    module_ = LoadLibraryA(KOVAX_LIBRARY_NAME);
    ASSERT_NE(module_, nullptr) << "LoadLibraryA(" KOVAX_LIBRARY_NAME ") failed: " << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // AddressOfNames of the export directory, in table order.
  std::vector<std::string> exportedNames() const {
    // On Windows the module handle is the address the image is mapped at, so every RVA below
    // becomes a pointer by adding it to base.
    const auto* base = reinterpret_cast<const BYTE*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    // A zero address means the image has no export directory; without this return, base itself
    // would be read as one.
    if (entry.VirtualAddress == 0) return names;
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    // NumberOfNames counts named exports only; a function exported by ordinal alone does not show
    // up here.
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
      names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
  }

  HMODULE module_ = nullptr;
};

TEST_F(PluginLibrary, ExportsExactlyTheExpectedNames) {
  std::vector<std::string> names = exportedNames();
  // The set comparison catches missing and extra names alike but loses the table order, so the
  // order is checked on the vector.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expectedNames());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "the loader's binary search needs a sorted table";
}

TEST_F(PluginLibrary, EveryExpectedNameIsFoundByGetProcAddress) {
  for (const std::string& name : expectedNames()) EXPECT_NE(GetProcAddress(module_, name.c_str()), nullptr) << name;
}

#else

// Checks presence only: unlike the Windows test, an additional exported name goes unnoticed.
// RTLD_NOW resolves the library's undefined functions at load, so a missing one fails at dlopen.
TEST(PluginLibrary, EveryExpectedNameResolves) {
  void* library = dlopen(KOVAX_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : expectedNames()) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  dlclose(library);
}

#endif

}  // namespace
