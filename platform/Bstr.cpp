// BSTR: a length-prefixed wide string. The 4-byte prefix holds the byte length and
// sits directly before the characters; the characters end with a zero.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/ComPlatform.h"
#include "platform/PlatformCounters.h"

namespace {
constexpr std::size_t kPrefix = sizeof(OLECHAR) > 4 ? sizeof(OLECHAR) : 4;

BSTR allocateBytes(const void* source, UINT bytes) {
  auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  char* text = block + kPrefix;
  std::memcpy(text - 4, &bytes, 4);
  if (source)
    std::memcpy(text, source, bytes);
  else
    std::memset(text, 0, bytes);
  std::memset(text + bytes, 0, sizeof(OLECHAR));
  ++kovax::platform::counters().liveBstrs;
  return reinterpret_cast<BSTR>(text);
}
}  // namespace

KOVAX_COM_API BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

KOVAX_COM_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT chars) {
  // A length whose byte count a UINT cannot hold is refused, not wrapped to a short string.
  if (chars > UINT_MAX / sizeof(OLECHAR)) return nullptr;
  return allocateBytes(text, static_cast<UINT>(chars * sizeof(OLECHAR)));
}

KOVAX_COM_API BSTR WINAPI SysAllocStringByteLen(LPCSTR bytes, UINT length) { return allocateBytes(bytes, length); }

KOVAX_COM_API void WINAPI SysFreeString(BSTR text) {
  if (!text) return;
  --kovax::platform::counters().liveBstrs;
  std::free(reinterpret_cast<char*>(text) - kPrefix);
}

KOVAX_COM_API UINT WINAPI SysStringByteLen(BSTR text) {
  if (!text) return 0;
  UINT bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - 4, 4);
  return bytes;
}

KOVAX_COM_API UINT WINAPI SysStringLen(BSTR text) {
  return static_cast<UINT>(SysStringByteLen(text) / sizeof(OLECHAR));
}
