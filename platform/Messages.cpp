// The system's message texts for the codes the project meets, in Windows' wording, and
// the code page conversions.
#include <cstring>

#include "platform/ComPlatform.h"

namespace {

// Kept per thread, so a failure on one thread does not disturb what another reads. Success leaves
// the old value in place, and so does a null text in the conversions, which answers 0 without
// setting a code.
thread_local DWORD lastError = 0;

struct MessageText {
  uint32_t code;
  const char* text;
};

// HRESULTs, and the Win32 errors they carry (FACILITY_WIN32 maps to the same text).
constexpr MessageText kMessages[] = {
    {0x00000000u, "The operation completed successfully.\r\n"},
    {0x00000001u, "Incorrect function.\r\n"},
    {0x00000002u, "The system cannot find the file specified.\r\n"},
    {0x00000005u, "Access is denied.\r\n"},
    {0x00000006u, "The handle is invalid.\r\n"},
    {0x0000000Eu, "Not enough memory resources are available to complete this operation.\r\n"},
    {0x00000057u, "The parameter is incorrect.\r\n"},
    {0x0000007Au, "The data area passed to a system call is too small.\r\n"},
    {0x80004001u, "Not implemented\r\n"},
    {0x80004002u, "No such interface supported\r\n"},
    {0x80004003u, "Invalid pointer\r\n"},
    {0x80004004u, "Operation aborted\r\n"},
    {0x80004005u, "Unspecified error\r\n"},
    {0x8000FFFFu, "Catastrophic failure\r\n"},
    {0x80020003u, "Member not found.\r\n"},
    {0x80020004u, "Parameter not found.\r\n"},
    {0x80020005u, "Type mismatch.\r\n"},
    {0x80020008u, "Bad variable type.\r\n"},
    {0x80020009u, "Exception occurred.\r\n"},
    {0x8002000Au, "Out of present range.\r\n"},
    {0x8002000Bu, "Invalid index.\r\n"},
    {0x8002000Du, "Memory is locked.\r\n"},
    {0x80010106u, "Cannot change thread mode after it is set.\r\n"},
    {0x800401F0u, "CoInitialize has not been called.\r\n"},
    {0x80040154u, "Class not registered\r\n"},
    {0x80040110u, "Class does not support aggregation (or class object is remote)\r\n"},
    {0x80040111u, "ClassFactory cannot supply requested class\r\n"},
    {0x80040201u, "An event was unable to invoke any of the subscribers\r\n"},
};

// Answers a string literal that the caller must not free, or null for a code the table does not
// hold.
const char* findText(uint32_t code) {
  // 0x80070005 is cut to 5 and finds "Access is denied.", while 0x80004005 has another upper half
  // and is looked up whole.
  if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFFu;  // HRESULT_FROM_WIN32
  for (const auto& m : kMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

}  // namespace

KOVAX_COM_API DWORD WINAPI GetLastError() { return lastError; }
KOVAX_COM_API void WINAPI SetLastError(DWORD error) { lastError = error; }

KOVAX_COM_API DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                                          va_list*) {
  // The text can only be copied into memory the caller already owns. With the allocate flag,
  // buffer would instead be the place to store a new pointer.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = findText(messageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::size_t n = std::strlen(text);
  // The terminator needs room too, though the answer leaves it out: "Access is denied." with its
  // line end is 19 characters, so size must be at least 20. A shorter buffer is left unwritten,
  // not filled with a cut text.
  if (n + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, n + 1);
  return static_cast<DWORD>(n);
}

KOVAX_COM_API int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR text, int bytes, LPWSTR out, int outChars) {
  if (!text) return 0;
  // A negative length takes the terminator along: "abc" gives 4 with -1, but 3 with 3, and then no
  // terminator is written.
  int n = bytes < 0 ? static_cast<int>(std::strlen(text)) + 1 : bytes;
  // A size query, answered before out is looked at, so out may be null here.
  if (outChars == 0) return n;
  if (!out || outChars < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would widen as a negative
  // number.
  for (int i = 0; i < n; ++i) out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
  return n;
}

KOVAX_COM_API int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int chars, LPSTR out, int outBytes,
                                             LPCSTR defaultChar, BOOL* usedDefault) {
  if (!text) return 0;
  int n = chars;
  if (chars < 0) {
    n = 0;
    while (text[n]) ++n;
    ++n;
  }
  if (outBytes == 0) return n;
  if (!out || outBytes < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Cleared before the loop, so that TRUE can only come from a character replaced in this call. A
  // size query returns earlier and leaves it untouched.
  if (usedDefault) *usedDefault = FALSE;
  for (int i = 0; i < n; ++i) {
    auto c = static_cast<uint32_t>(text[i]);
    // One character always gives one byte, replaced or not, which keeps the n answered to a size
    // query exact: 0x20AC becomes the caller's default character, or '?' without one.
    if (c > 0xFF) {
      out[i] = defaultChar ? *defaultChar : '?';
      if (usedDefault) *usedDefault = TRUE;
    } else {
      out[i] = static_cast<char>(c);
    }
  }
  return n;
}
