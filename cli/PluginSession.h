// The plug-in's exported routines as a host calls them, loaded from the library by name.
#pragma once

#include <cstdint>
#include <string>

#include "routines/RoutineTable.h"

namespace kovax::cli {

// The plug-in library and the engine, loaded as a host and an installer would have them.
class PluginSession : public KovaxRoutineTable {
 public:
  // Loads both libraries from the executable's folder and registers the engine. Throws
  // std::runtime_error naming the library and what to do when one cannot be loaded.
  explicit PluginSession(bool registerEngine = true);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  static std::string libraryFolder();

 private:
  void* plugin_ = nullptr;
  void* engine_ = nullptr;
  int32_t (*unregisterEngine_)() = nullptr;
};

}  // namespace kovax::cli
