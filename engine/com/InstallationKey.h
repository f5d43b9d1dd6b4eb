// The key an installation of the engine leaves under HKEY_LOCAL_MACHINE; clients test
// for its existence.
#pragma once

namespace zivare::com {

inline constexpr const char* kInstallationKey = "SOFTWARE\\Brennmoor Reaction Engines, Inc.\\ZivAre";

}  // namespace zivare::com
