#include "tests/support/PluginRoutines.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "routines/RoutineSymbol.h"

namespace kovax::test {
namespace {

struct Loaded {
  PluginRoutines routines;
  std::string error;
};

#if defined(_WIN32)
using Library = HMODULE;
Library openPlugin(std::string& error) {
  HMODULE library = LoadLibraryA("kovax.dll");
  if (!library) error = "LoadLibraryA(\"kovax.dll\") failed with error " + std::to_string(GetLastError());
  return library;
}
void* addressOf(Library library, const std::string& name) {
  return reinterpret_cast<void*>(reinterpret_cast<void (*)()>(GetProcAddress(library, name.c_str())));
}
#else
using Library = void*;
Library openPlugin(std::string& error) {
  void* library = dlopen(KOVAX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library) error = std::string("dlopen(") + KOVAX_PLUGIN_PATH + ") failed: " + dlerror();
  return library;
}
void* addressOf(Library library, const std::string& name) { return dlsym(library, name.c_str()); }
#endif

template <class Fn>
void resolve(Library library, const std::string& name, Fn& fn, std::string& error) {
  void* address = addressOf(library, name);
  if (!address) error += " missing export " + name + ";";
  fn = reinterpret_cast<Fn>(address);
}

Loaded load() {
  Loaded out;
  Library library = openPlugin(out.error);
  if (!library) return out;
  // Each name is the one the host looks up, made from the routine's declaration.
  resolve(library, KOVAX_ROUTINE_SYMBOL(KOVAX_TAVBRE), out.routines.tavbre, out.error);
  resolve(library, KOVAX_ROUTINE_SYMBOL(KOVAX_BREIDL), out.routines.breidl, out.error);
  resolve(library, KOVAX_ROUTINE_SYMBOL(KOVAX_BREFLSH), out.routines.breflsh, out.error);
  resolve(library, KOVAX_ROUTINE_SYMBOL(KOVAX_GETCAS), out.routines.getcas, out.error);
  resolve(library, KOVAX_ROUTINE_SYMBOL(KOVAX_TERMINATE), out.routines.terminate, out.error);
  return out;
}

}  // namespace

const PluginRoutines& pluginRoutines(std::string* error) {
  static const Loaded loaded = load();
  if (error) *error = loaded.error;
  return loaded.routines;
}

}  // namespace kovax::test
