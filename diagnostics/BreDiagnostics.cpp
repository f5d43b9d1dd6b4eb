// The plug-in's diagnostics: free texts through the host's two writers, numbered errors
// through the host's error system.
#include "diagnostics/BreDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "interfaces/HostServices.h"

namespace {

// Each numbered-error line starts after this many blank columns.
constexpr int kIndent = 5;

// One buffer line: the indentation, the text, blanks to the full width.
void fillLine(char* line, const char* text) {
  std::memset(line, ' ', kHostMsgLineLength);
  std::size_t room = kHostMsgLineLength - kIndent;
  std::size_t n = std::strlen(text);
  std::memcpy(line + kIndent, text, n < room ? n : room);
}

// A host writer may have written past the text it was given; the text ends where it did.
void restoreTerminator(const char* text, std::size_t length) {
  if (text[length] != '\0') const_cast<char*>(text)[length] = '\0';
}

}  // namespace

void BreWriteMessage(const char* text) {
  static const int32_t kHistoryWidth = 132;
  std::size_t n = std::strlen(text);
  HOST_HISTWRITE(text, static_cast<int32_t>(n), &kHistoryWidth);
  restoreTerminator(text, n);
  std::size_t m = std::strlen(text);
  HOST_TERMWRITE(text, static_cast<int32_t>(m));
  restoreTerminator(text, m);
}

KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_BREERR(const int32_t* code) {
  static const char kName[8] = {'B', 'R', 'E', 'U', 'T', 'I', 'L', 'S'};
  static const int32_t kOne = 1;
  static const int32_t kZero = 0;
  const bool calculation = *code == kovax::hosterror::kCalculation;
  const int32_t severity = calculation ? 2 : -1;
  const int32_t flag = calculation ? 1 : 0;
  if (HOST_MSGCHECK(kName, &severity, &kOne, &HOST_GLOBALS[5], &HOST_GLOBALS[7], &kZero, &flag, &HOST_MSGCTL[19]) == 0)
    return;
  const kovax::HostErrorLines lines = kovax::HostErrorLinesOf(*code);
  for (int i = 0; i < lines.count; ++i) fillLine(HOST_MSGLINES + i * kHostMsgLineLength, lines.lines[i]);
  const int32_t count = lines.count;
  HOST_MSGPRINT(&count);
}

namespace kovax {

void BreFail(std::initializer_list<const char*> texts, int32_t code) noexcept {
  try {
    for (const char* text : texts) BreWriteMessage(text);
  } catch (...) {
    // A writer that failed (no memory for the host's copy): the host error still follows.
  }
  try {
    BreRaiseHostError(code);
  } catch (...) {
  }
}

BreText BreFormat(const char* format, ...) noexcept {
  BreText out;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(out.text, sizeof out.text, format, arguments);
  va_end(arguments);
  return out;
}

}  // namespace kovax
