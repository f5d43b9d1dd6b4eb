/*
 * Opens the plug-in library and fills the routine table by looking up each name the table asks
 * for. openPlugin() and addressOf() hide the platform's loader, load() joins them, and
 * pluginRoutines() keeps the one result for the process. The library handle is not closed, so the
 * resolved addresses stay usable.
 */
#include "tests/support/PluginRoutines.h"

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

// If the library does not open, the table stays as constructed and the error holds the loader's
// message; otherwise each missing export adds its name to the text.
Loaded load() {
  Loaded out;
  Library library = openPlugin(out.error);
  if (!library) return out;
  ResolveRoutines(out.routines, [&](const std::string& name) {
    void* address = addressOf(library, name);
    if (!address) out.error += " missing export " + name + ";";
    return address;
  });
  return out;
}

}  // namespace

// The static is initialised on the first call, so later calls hand back the same table and the
// same error text, which is empty when everything resolved.
const PluginRoutines& pluginRoutines(std::string* error) {
  static const Loaded loaded = load();
  if (error) *error = loaded.error;
  return loaded.routines;
}

}  // namespace kovax::test
