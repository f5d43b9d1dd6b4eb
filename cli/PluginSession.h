// The plug-in's exported routines as a host calls them, loaded from the library by name.
#pragma once

#include <cstdint>
#include <string>

#include "routines/KovaxRoutines.h"

namespace kovax::cli {

// The plug-in library and the engine, loaded as a host and an installer would have them.
class PluginSession {
 public:
  // Loads both libraries from the executable's folder and registers the engine. Throws
  // std::runtime_error naming the library and what to do when one cannot be loaded.
  explicit PluginSession(bool registerEngine = true);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Each routine's type is its declaration's: a signature is written once, in the plug-in.
  decltype(&KOVAX_GETCAS) getCas = nullptr;
  decltype(&KOVAX_CHKBREINST) chkBreInst = nullptr;
  decltype(&KOVAX_INITIALIZE) initialize = nullptr;
  decltype(&KOVAX_TERMINATE) terminate = nullptr;
  decltype(&KOVAX_TAVBRE) tavbre = nullptr;
  decltype(&KOVAX_BREIDL) breidl = nullptr;
  decltype(&KOVAX_BREFLSH) breflsh = nullptr;

  static std::string libraryFolder();

 private:
  void* plugin_ = nullptr;
  void* engine_ = nullptr;
  int32_t (*unregisterEngine_)() = nullptr;
};

}  // namespace kovax::cli
