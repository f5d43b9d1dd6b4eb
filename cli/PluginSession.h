// The plug-in's exported routines as a host calls them, loaded from the library by name.
#pragma once

#include <cstdint>
#include <string>

#include "routines/KovaxRoutines.h"

namespace kovax::cli {

// Each routine's type is its declaration's: a signature is written once, in the plug-in.
using GetCasRoutine = decltype(&KOVAX_GETCAS);
using ChkBreInstRoutine = decltype(&KOVAX_CHKBREINST);
using InitializeRoutine = decltype(&KOVAX_INITIALIZE);
using TerminateRoutine = decltype(&KOVAX_TERMINATE);
using TavbreRoutine = decltype(&KOVAX_TAVBRE);
using BreidlRoutine = decltype(&KOVAX_BREIDL);
using BreflshRoutine = decltype(&KOVAX_BREFLSH);

// The plug-in library and the engine, loaded as a host and an installer would have them.
class PluginSession {
 public:
  // Loads both libraries from the executable's folder and registers the engine. Throws
  // std::runtime_error naming the library and what to do when one cannot be loaded.
  explicit PluginSession(bool registerEngine = true);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  GetCasRoutine getCas = nullptr;
  ChkBreInstRoutine chkBreInst = nullptr;
  InitializeRoutine initialize = nullptr;
  TerminateRoutine terminate = nullptr;
  TavbreRoutine tavbre = nullptr;
  BreidlRoutine breidl = nullptr;
  BreflshRoutine breflsh = nullptr;

  static std::string libraryFolder();

 private:
  void* plugin_ = nullptr;
  void* engine_ = nullptr;
  int32_t (*unregisterEngine_)() = nullptr;
};

}  // namespace kovax::cli
