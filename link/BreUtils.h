// COM start and stop, once per process, and the check that the engine is installed.
#pragma once

#include <cstdint>

#include "common/KovaxCom.h"

namespace kovax {

// "SOFTWARE\Brennmoor Reaction Engines, Inc.\ZivAre" under HKEY_LOCAL_MACHINE.
extern const char* const kBreInstallationKey;

HRESULT BreInitializeCom();
HRESULT BreCheckInstallation();  // 0 installed, E_FAIL not
void BreUninitializeCom();
int32_t BreComStarted();  // the comStarted flag

}  // namespace kovax
