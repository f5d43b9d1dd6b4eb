/*
 * Loads the plug-in library and, if asked, the engine from the folder of the running executable,
 * and ties their set-up and shutdown to one object's lifetime. The constructor first resolves the
 * plug-in's routines into the inherited table, then registers the engine; the destructor ends the
 * plug-in before it unregisters the engine.
 */
#include "cli/PluginSession.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

namespace kovax::cli {

namespace {

void* openLibrary(const std::string& path, const char* what, const char* mend) {
  // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_GLOBAL offers the
  // library's symbols to those loaded after it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* reason = dlerror();
    throw std::runtime_error(std::string(what) + " not found: " + path + " (" + (reason ? reason : "unknown") + "); " +
                             mend);
  }
  return handle;
}

void* symbol(void* library, const char* name) {
  void* address = dlsym(library, name);
  if (!address) throw std::runtime_error(std::string("the plug-in library does not export ") + name);
  return address;
}

}  // namespace

std::string PluginSession::libraryFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  auto slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

PluginSession::PluginSession(bool registerEngine) {
  const std::string folder = libraryFolder();
  plugin_ = openLibrary(folder + "/kovax.so", "plug-in library",
                        "build it with 'cmake --build --preset native' and run kovax from build/native/bin");
  // The routines' types and names both from their declarations.
  ResolveRoutines(*this, [&](const std::string& name) { return symbol(plugin_, name.c_str()); });
  // Without the engine unregisterEngine_ stays null, and the destructor skips that step.
  if (!registerEngine) return;
  engine_ = openLibrary(folder + "/zivare.so", "engine (ZivAre) library",
                        "the engine is not installed: build the target zivare");
  using RegisterRoutine = int32_t (*)();
  auto registerServer = reinterpret_cast<RegisterRoutine>(dlsym(engine_, "ZivAreRegisterServer"));
  // A missing routine and a negative result are reported alike.
  if (!registerServer || registerServer() < 0)
    throw std::runtime_error("the engine could not be registered: ZivAreRegisterServer failed in " + folder +
                             "/zivare.so; rebuild the target zivare");
  unregisterEngine_ = reinterpret_cast<int32_t (*)()>(dlsym(engine_, "ZivAreUnregisterServer"));
}

PluginSession::~PluginSession() {
  if (terminate) terminate();
  // As an uninstaller would: the class factories are revoked and the key removed.
  if (unregisterEngine_) unregisterEngine_();
  // The libraries stay loaded until the process ends, as a host keeps its plug-ins.
}

}  // namespace kovax::cli
