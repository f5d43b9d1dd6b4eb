// The lines the host's error system prints for each numbered error the plug-in raises.
// Header-only, so that a transcript of the host can name them without the plug-in's objects.
#pragma once

#include <cstdint>

namespace kovax {

namespace hosterror {
inline constexpr int32_t kNotInstalled = 2;  // the engine's installation key is missing
inline constexpr int32_t kStartFailed = 3;   // the link to the engine could not be started
inline constexpr int32_t kCalculation = 4;   // a property request or flash failed
}  // namespace hosterror

struct HostErrorLines {
  int count;
  const char* lines[3];
};

// Every code other than the three above prints the terminal error's line.
constexpr HostErrorLines HostErrorLinesOf(int32_t code) {
  switch (code) {
    case hosterror::kNotInstalled:
      return {3,
              {"RURAVE IS NOT INSTALLED: ITS REGISTRY KEY WAS NOT FOUND ON THIS MACHINE.",
               "THE RURAVE PROPERTY METHOD CANNOT BE USED WITHOUT IT.",
               "PLEASE INSTALL RURAVE, THEN RUN THE SIMULATION AGAIN."}};
    case hosterror::kStartFailed:
      return {2, {"FAILED TO INITIALIZE RURAVE.", "PLEASE VERIFY THAT RURAVE INSTALLATION IS OK.", nullptr}};
    case hosterror::kCalculation: return {1, {"ERROR IN RURAVE CALCULATIONS.", nullptr, nullptr}};
    default: return {1, {"TERMINAL ERROR IN RURAVE CALCULATIONS.", nullptr, nullptr}};
  }
}

}  // namespace kovax
