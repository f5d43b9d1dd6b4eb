// The plug-in's exported routines as a host calls them, loaded from the library by name.
#pragma once

#include <cstdint>
#include <string>

namespace kovax::cli {

using GetCasRoutine = void (*)(int32_t* ready);
using ChkBreInstRoutine = void (*)(int32_t* flag);
using InitializeRoutine = void (*)(const int32_t* nComp, const char* casTable, int32_t* status);
using TerminateRoutine = void (*)();
using TavbreRoutine = void (*)(const char* name, const int32_t* code, const int32_t* phase, const int32_t* flag,
                               const int32_t* list, const int32_t* n, const double* t, const double* p,
                               const double* x, const double* x2, const int32_t* mode, double* value,
                               double* derivative, int32_t* status);
using BreidlRoutine = void (*)(const char* name, const double* t, const double* x, const double* x2,
                               const int32_t* n, const int32_t* list, const void* unused, const int32_t* mode1,
                               const int32_t* mode2, const int32_t* mode3, const int32_t* mode4, const int32_t* mode5,
                               const int32_t* mode6, double* value1, double* value2, double* value3,
                               double* derivative1, double* derivative2, double* derivative3, double* value4,
                               double* value5, double* value6, double* derivative4, double* derivative5,
                               double* derivative6, int32_t* status);
using BreflshRoutine = void (*)(double* stream, const void* unused2, const void* unused3, const void* unused4,
                                const int32_t* nameBlock, const int32_t* flashCode, const void* unused7,
                                const void* unused8, const void* unused9, const void* unused10,
                                const void* unused11, const void* unused12, const int32_t* update, double* kValues,
                                const void* unused15, int32_t* status, const double* spec1, const double* spec2);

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
