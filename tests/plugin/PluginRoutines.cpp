/*
 * Loads the plug-in library on the first request and hands out pointers to its exported routines.
 * One of two load() versions is compiled, and each passes the names to resolve(), which fills in
 * the pointers and adds a note to a shared error text for every name it cannot find. The result is
 * kept in a static, and the library is never unloaded, so the pointers stay usable until the
 * process ends.
 */
#include "tests/plugin/PluginRoutines.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kovax::test {
namespace {

struct Loaded {
  PluginRoutines routines;
  std::string error;
};

#if defined(_WIN32)
template <class Fn>
void resolve(HMODULE library, const char* name, Fn& fn, std::string& error) {
  FARPROC address = GetProcAddress(library, name);
  if (!address) error += std::string(" missing export ") + name + ";";
  fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

Loaded load() {
  Loaded out;
  HMODULE library = LoadLibraryA("kovax.dll");
  if (!library) {
    out.error = "LoadLibraryA(\"kovax.dll\") failed with error " + std::to_string(GetLastError());
    return out;
  }
  resolve(library, "_KOVAX_TAVBRE@56", out.routines.tavbre, out.error);
  // The number after @ is the size of the arguments in bytes: 14 pointers of 4 bytes make 56. A
  // changed parameter list changes this name too.
  resolve(library, "_KOVAX_BREIDL@104", out.routines.breidl, out.error);
  resolve(library, "_KOVAX_BREFLSH@72", out.routines.breflsh, out.error);
  resolve(library, "_KOVAX_GETCAS@4", out.routines.getcas, out.error);
  resolve(library, "_KOVAX_TERMINATE@0", out.routines.terminate, out.error);
  return out;
}
#else
template <class Fn>
void resolve(void* library, const char* name, Fn& fn, std::string& error) {
  void* address = dlsym(library, name);
  if (!address) error += std::string(" missing export ") + name + ";";
  fn = reinterpret_cast<Fn>(address);
}

Loaded load() {
  Loaded out;
  void* library = dlopen(KOVAX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    out.error = std::string("dlopen(") + KOVAX_PLUGIN_PATH + ") failed: " + dlerror();
    return out;
  }
  resolve(library, "KOVAX_TAVBRE", out.routines.tavbre, out.error);
  resolve(library, "KOVAX_BREIDL", out.routines.breidl, out.error);
  resolve(library, "KOVAX_BREFLSH", out.routines.breflsh, out.error);
  resolve(library, "KOVAX_GETCAS", out.routines.getcas, out.error);
  resolve(library, "KOVAX_TERMINATE", out.routines.terminate, out.error);
  return out;
}
#endif

}  // namespace

const PluginRoutines& pluginRoutines(std::string* error) {
  // Later calls get this same result, so a failed load is reported again and not retried.
  static const Loaded loaded = load();
  if (error) *error = loaded.error;
  return loaded.routines;
}

}  // namespace kovax::test
