// An in-memory registry: HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER
// trees of keys (names compared without regard to case, as Windows does). Only keys are
// kept: the project tests keys for existence and stores no values natively.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/ComPlatform.h"

namespace {

struct Registry {
  std::mutex lock;
  std::set<std::string> keys;                // "root\\path\\...", lower case
  std::map<uintptr_t, std::string> handles;  // open handle -> its path
  uintptr_t nextHandle = 0x1000;
  bool denied = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The full path of subKey under key, or "" for an unknown handle.
std::string pathOf(Registry& r, HKEY key, LPCSTR subKey) {
  std::string base;
  auto value = reinterpret_cast<uintptr_t>(key);
  if (key == HKEY_LOCAL_MACHINE)
    base = "hklm";
  else if (key == HKEY_CLASSES_ROOT)
    base = "hkcr";
  else if (key == HKEY_CURRENT_USER)
    base = "hkcu";
  else {
    auto it = r.handles.find(value);
    if (it == r.handles.end()) return {};
    base = it->second;
  }
  std::string sub = subKey ? lower(subKey) : std::string();
  while (!sub.empty() && sub.back() == '\\') sub.pop_back();
  while (!sub.empty() && sub.front() == '\\') sub.erase(sub.begin());
  return sub.empty() ? base : base + "\\" + sub;
}

bool isRoot(const std::string& path) { return path.find('\\') == std::string::npos; }

HKEY openHandle(Registry& r, const std::string& path) {
  uintptr_t h = r.nextHandle++;
  r.handles[h] = path;
  return reinterpret_cast<HKEY>(h);
}

// What every call that names a key does first: the lock, the denied switch, the key's
// path. `body` runs under the lock; an allocation failure answers ERROR_OUTOFMEMORY, as
// the system's calls answer with a status and never throw.
template <class Body>
LSTATUS onKey(HKEY key, LPCSTR subKey, Body&& body) {
  try {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.denied) return ERROR_ACCESS_DENIED;
    const std::string path = pathOf(r, key, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    return body(r, path);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

}  // namespace

KOVAX_COM_API LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                                             DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  return onKey(key, subKey, [&](Registry& r, const std::string& path) {
    const bool existed = isRoot(path) || r.keys.count(path) > 0;
    // Every key on the way is created too; the roots always exist and are not kept.
    for (std::size_t at = path.find('\\', path.find('\\') + 1); at != std::string::npos; at = path.find('\\', at + 1))
      r.keys.insert(path.substr(0, at));
    if (!isRoot(path)) r.keys.insert(path);
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = openHandle(r, path);
    return ERROR_SUCCESS;
  });
}

KOVAX_COM_API LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  return onKey(key, subKey, [&](Registry& r, const std::string& path) {
    if (!isRoot(path) && r.keys.count(path) == 0) return ERROR_FILE_NOT_FOUND;
    *result = openHandle(r, path);
    return ERROR_SUCCESS;
  });
}

KOVAX_COM_API LSTATUS WINAPI RegCloseKey(HKEY key) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  return r.handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Deletes a key that has no subkeys, as Windows does.
KOVAX_COM_API LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  return onKey(key, subKey, [&](Registry& r, const std::string& path) {
    if (r.keys.count(path) == 0) return ERROR_FILE_NOT_FOUND;
    // Subkeys sort together from path + "\\"; a sibling such as "path 2" sorts before them.
    const std::string children = path + "\\";
    auto next = r.keys.lower_bound(children);
    if (next != r.keys.end() && next->compare(0, children.size(), children) == 0) return ERROR_ACCESS_DENIED;
    r.keys.erase(path);
    return ERROR_SUCCESS;
  });
}

KOVAX_COM_API void KovaxCom_SetRegistryDenied(int denied) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.denied = denied != 0;
}
