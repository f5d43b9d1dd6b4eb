/*
 * Turns an HRESULT into text, asking the system first and building a numbered or hexadecimal text
 * only when it has none.
 */
#include "common/ComError.h"

#include <cstdint>
#include <cstdio>

namespace kovax {

std::string comErrorDescription(HRESULT hr) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(hr),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  if (n > 0) {
    std::string s(text, n);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
    return s;
  }
  const auto code = static_cast<unsigned long>(static_cast<uint32_t>(hr));
  // 0x80040201 gives #1 and 0x8004FFFF gives #65023; 0x80040200 itself lies outside the range and
  // is written in hex.
  if (code >= 0x80040201ul && code <= 0x8004FFFFul) {
    std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(code - 0x80040200ul));
  } else {
    std::snprintf(text, sizeof text, "Unknown error 0x%0lX", code);
  }
  return text;
}

}  // namespace kovax
