// The engine's installation key for tests: written, removed and made unreadable in the
// registry of the build (ours natively, Wine's on win32). A test that changes the key
// puts it back as it found it, since other tests of the run rely on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "common/KovaxCom.h"
#include "link/BreUtils.h"

namespace kovax::test {

inline bool installationKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBreInstallationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline void writeInstallationKey() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBreInstallationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

inline void removeInstallationKey() {
  LSTATUS status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBreInstallationKey);
  ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << "RegDeleteKeyA: " << status;
}

#if defined(_WIN32)
// Wine's registry is shared by every process of the run, and other test programs running
// at the same time need the real key. A program that changes the key therefore works on a
// machine key of its own: HKEY_LOCAL_MACHINE is redirected, for this process only, to a
// private key that starts as the machine's installation key stood.
class PrivateMachineKey {
 public:
  PrivateMachineKey() {
    const bool installed = installationKeyExists();
    std::snprintf(path_, sizeof path_, "Software\\KovaxTests\\Machine-%lu",
                  static_cast<unsigned long>(GetCurrentProcessId()));
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS)
      return;
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_);
    HKEY installation = nullptr;
    if (installed && RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBreInstallationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &installation, nullptr) == ERROR_SUCCESS)
      RegCloseKey(installation);
  }
  ~PrivateMachineKey() {
    if (!key_) return;
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_);
  }

 private:
  HKEY key_ = nullptr;
  char path_[64] = {};
};
inline PrivateMachineKey privateMachineKey;
#endif

// Puts the key back into the state it had when the test began.
class InstallationKeyRestorer {
 public:
  InstallationKeyRestorer() : existed_(installationKeyExists()) {}
  ~InstallationKeyRestorer() {
    if (existed_)
      writeInstallationKey();
    else
      removeInstallationKey();
  }

 private:
  bool existed_;
};

// While alive, the installation key exists but cannot be opened for reading. Natively the
// registry refuses every open; on win32 the key gets a DACL that grants nothing.
class UnreadableInstallationKey {
 public:
  UnreadableInstallationKey() {
    writeInstallationKey();
#if defined(_WIN32)
    active_ = setDacl(true);
#else
    KovaxCom_SetRegistryDenied(1);
    active_ = true;
#endif
  }
  ~UnreadableInstallationKey() {
#if defined(_WIN32)
    if (active_) setDacl(false);
#else
    KovaxCom_SetRegistryDenied(0);
#endif
  }
  bool active() const { return active_; }

 private:
#if defined(_WIN32)
  // grantNothing: an empty DACL; otherwise a null DACL (full access), as keys are made.
  static bool setDacl(bool grantNothing) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBreInstallationKey, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return false;
    SECURITY_DESCRIPTOR sd;
    alignas(8) BYTE aclBuffer[64];
    auto* acl = reinterpret_cast<ACL*>(aclBuffer);
    bool ok = InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
              InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) &&
              SetSecurityDescriptorDacl(&sd, TRUE, grantNothing ? acl : nullptr, FALSE) &&
              RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
#endif
  bool active_ = false;
};

}  // namespace kovax::test
