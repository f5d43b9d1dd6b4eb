// The test process as a COM client of the engine: the multithreaded apartment for the
// whole run; natively the engine is started as an installer would, on win32 regsvr32 has
// registered it (ctest fixture) and the DLL is pinned so that counts survive unloading.
#include <gtest/gtest.h>

#include "common/KovaxCom.h"
#include "engine/com/ZivAreControl.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
#if defined(_WIN32)
    pinned_ = LoadLibraryA("zivare.dll");
    ASSERT_NE(pinned_, nullptr);
#else
    ASSERT_GE(ZivAreRegisterServer(), 0);
#endif
  }
  void TearDown() override {
#if !defined(_WIN32)
    ZivAreUnregisterServer();
#endif
    CoUninitialize();
#if defined(_WIN32)
    EXPECT_EQ(ZivAreControl_LiveObjects(nullptr), 0) << "engine objects still alive after CoUninitialize";
    FreeLibrary(pinned_);
#endif
  }

 private:
#if defined(_WIN32)
  HMODULE pinned_ = nullptr;
#endif
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
  return RUN_ALL_TESTS();
}
