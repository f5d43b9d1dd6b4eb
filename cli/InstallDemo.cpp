// Asks the plug-in whether the engine is installed, before and after the engine's
// installation key is written, and shows what the host captured from it. The plug-in is
// loaded and called through its export table, as a host does.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/KovaxCall.h"
#include "common/KovaxCom.h"
#include "hostsim/HostControl.h"
#include "routines/RoutineSymbol.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

const char* const kInstallationKey = "SOFTWARE\\Brennmoor Reaction Engines, Inc.\\ZivAre";

using CheckInstallation = decltype(&KOVAX_CHKBREINST);
// The name the host looks the routine up by, from its declaration.
const std::string kCheckName = KOVAX_ROUTINE_SYMBOL(KOVAX_CHKBREINST);

#if defined(_WIN32)
CheckInstallation loadCheck(std::string& failure) {
  HMODULE plugin = LoadLibraryA("kovax.dll");
  if (!plugin) {
    failure = "cannot load kovax.dll (error " + std::to_string(GetLastError()) +
              "); run the program from the build's bin folder, beside kovax.dll and kovaxhost.dll";
    return nullptr;
  }
  // Cast through a plain function pointer type: the exported address is a stdcall routine.
  auto routine = reinterpret_cast<CheckInstallation>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin, kCheckName.c_str())));
  if (!routine) failure = std::string("kovax.dll does not export ") + kCheckName;
  return routine;
}
#else
// The plug-in sits beside this program.
std::string pluginPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "kovax.so";
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + "kovax.so";
}

CheckInstallation loadCheck(std::string& failure) {
  std::string path = pluginPath();
  void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) {
    failure = "cannot load " + path + ": " + dlerror();
    return nullptr;
  }
  auto routine = reinterpret_cast<CheckInstallation>(dlsym(plugin, kCheckName.c_str()));
  if (!routine) failure = path + " does not export " + kCheckName;
  return routine;
}
#endif

std::string withoutTrailingBlanks(const char* line) {
  std::string text(line);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The host's captured diagnostics in the order the plug-in produced them, then forgotten.
void printHostDiagnostics() {
  int32_t history = 0, terminal = 0, printed = 0, prints = 0;
  bool any = false;
  for (int32_t i = 0; i < HostSim_CallSequenceLength(); ++i) {
    switch (HostSim_CallSequenceAt(i)) {
      case HOST_SERVICE_HISTWRITE:
        std::printf("  [history] %s\n", HostSim_HistoryLine(history++));
        any = true;
        break;
      case HOST_SERVICE_TERMWRITE:
        std::printf("  [terminal] %s\n", HostSim_TerminalLine(terminal++));
        any = true;
        break;
      case HOST_SERVICE_MSGPRINT:
        for (int32_t n = HostSim_MsgPrintCall(prints++); n > 0 && printed < HostSim_PrintedCount(); --n)
          std::printf("  [host error] %s\n", withoutTrailingBlanks(HostSim_PrintedLine(printed++)).c_str());
        any = true;
        break;
      default: break;
    }
  }
  if (!any) std::printf("  (no diagnostics)\n");
  HostSim_ClearCaptures();
}

void ask(CheckInstallation check, const char* when) {
  int32_t flag = -1;
  check(&flag);
  std::printf("KOVAX_CHKBREINST %s: flag = %d (%s)\n", when, static_cast<int>(flag),
              flag == 1 ? "installed" : "not installed");
  printHostDiagnostics();
}

}  // namespace

int main() {
  std::string failure;
  CheckInstallation check = loadCheck(failure);
  if (!check) {
    std::fprintf(stderr, "kovax_install_demo: %s\n", failure.c_str());
    return 1;
  }
  HostSim_Reset();
  ask(check, "before the installation key is written");

  std::printf("Writing HKEY_LOCAL_MACHINE\\%s\n", kInstallationKey);
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallationKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                   nullptr);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "kovax_install_demo: RegCreateKeyExA failed with %ld; the key was not written\n",
                 static_cast<long>(status));
    return 1;
  }
  RegCloseKey(key);
  ask(check, "after the installation key is written");
  return 0;
}
