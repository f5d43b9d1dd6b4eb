// The host's services as the plug-in calls them, each keeping its contract and recording
// what it was handed.
#include <algorithm>
#include <cstring>

#include "hostsim/HostState.h"
#include "interfaces/HostServices.h"

using namespace kovax::hostsim;

// Answers the block's 1-based location in HOST_POOL, so 0 is free to mean an unknown ID or a null
// argument.
KOVAX_HOST_API int32_t KOVAX_STDCALL HOST_FINDBLOCK(const int32_t* id) {
  countCall(HOST_SERVICE_FINDBLOCK);
  return id ? blockLocation(*id) : 0;
}

// The caller's *id is output only: newId starts at 0, which makes allocateBlock draw the next free
// ID. A null or negative size or a full pool sets both outputs to 0.
KOVAX_HOST_API void KOVAX_STDCALL HOST_NEWBLOCK(const int32_t* words, int32_t* id, int32_t* location) {
  countCall(HOST_SERVICE_NEWBLOCK);
  int32_t newId = 0;
  int32_t at = words ? allocateBlock(*words, &newId) : 0;
  if (id) *id = at ? newId : 0;
  if (location) *location = at;
}

KOVAX_HOST_API void KOVAX_STDCALL HOST_COMPCAS(const int32_t* component, int32_t* /*work*/, int32_t* destination,
                                               const int32_t* one, int32_t* status) {
  countCall(HOST_SERVICE_COMPCAS);
  HostState& s = hostState();
  int32_t index = component ? *component : 0;
  // Recorded before the range check, so a call with an out-of-range component is captured too.
  s.captures.compCasCalls.push_back({index, one ? *one : 0});
  if (index < 1 || index > static_cast<int32_t>(s.components.size())) {
    if (status) *status = 0;
    return;
  }
  const HostComponent& c = s.components[index - 1];
  // The host writes the CAS text whatever the status it reports.
  if (destination) {
    // The text fills exactly four words, blank-padded and without a terminator: "7732-18-5" gives
    // nine characters and seven blanks, and anything past 16 is cut.
    char text[16];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, c.casText.data(), std::min<std::size_t>(c.casText.size(), sizeof text));
    std::memcpy(destination, text, sizeof text);
  }
  if (status) *status = c.status;
}

KOVAX_HOST_API void KOVAX_STDCALL HOST_PACKTEXT(const int32_t* count, const char* text, int32_t textLength,
                                                const int32_t* words, int32_t* destination) {
  countCall(HOST_SERVICE_PACKTEXT);
  // With no usable destination size nothing is written, not even blanks.
  if (!count || !words || !destination || *words <= 0) return;
  int32_t bytes = *words * 4;
  // The smallest of the three limits wins, and a negative one counts as 0. With count 5,
  // textLength 12 and 2 words, bytes is 8, so five characters are copied and three blanks follow.
  int32_t copied = std::max(0, std::min({*count, textLength, bytes}));
  char* out = reinterpret_cast<char*>(destination);
  // memmove, because the source text may overlap the destination words.
  if (text && copied > 0) std::memmove(out, text, static_cast<std::size_t>(copied));
  std::memset(out + copied, ' ', static_cast<std::size_t>(bytes - copied));
}

KOVAX_HOST_API int32_t KOVAX_STDCALL HOST_MSGCHECK(const char* name8, const int32_t* severity, const int32_t* one,
                                                   const int32_t* globals6, const int32_t* globals8,
                                                   const int32_t* zero, const int32_t* flag, const int32_t* msgctl20) {
  countCall(HOST_SERVICE_MSGCHECK);
  HostMsgCheckCall call{};
  // Takes exactly eight bytes, so the name needs no terminator but must be that long. A null name
  // leaves the zeros from call{}.
  if (name8) std::memcpy(call.name, name8, 8);
  auto read = [](const int32_t* p) { return p ? *p : 0; };
  call.severity = read(severity);
  call.one = read(one);
  call.globals6 = read(globals6);
  call.globals8 = read(globals8);
  call.zero = read(zero);
  call.flag = read(flag);
  call.msgctl20 = read(msgctl20);
  HostState& s = hostState();
  s.captures.msgChecks.push_back(call);
  return s.msgCheckAnswer;
}

KOVAX_HOST_API void KOVAX_STDCALL HOST_MSGPRINT(const int32_t* lines) {
  countCall(HOST_SERVICE_MSGPRINT);
  HostCaptures& c = hostState().captures;
  int32_t n = lines ? *lines : 0;
  // The count is kept as handed over, before clamping: 12 is recorded as 12, yet only the 10
  // existing lines are copied.
  c.msgPrintCalls.push_back(n);
  n = std::clamp(n, 0, kHostMsgLines);
  for (int32_t i = 0; i < n; ++i) c.printed.emplace_back(HOST_MSGLINES + i * kHostMsgLineLength, kHostMsgLineLength);
}

namespace {

// A writer set to overwrite the byte after the text does so, as a host padding in place would.
void overwriteAfterText(const char* text, int32_t textLength, int32_t writerBit) {
  // Bit 1 stands for the history writer and bit 2 for the terminal writer, so 3 sets both. While a
  // bit is set, the caller's text must be writable and have one more byte behind it; a zero length
  // overwrites text[0].
  if ((hostState().overwritingWriters & writerBit) && text && textLength >= 0)
    const_cast<char*>(text)[textLength] = '#';
}

}  // namespace

KOVAX_HOST_API void KOVAX_STDCALL HOST_HISTWRITE(const char* text, int32_t textLength, const int32_t* width) {
  countCall(HOST_SERVICE_HISTWRITE);
  HostCaptures& c = hostState().captures;
  // The copy is taken before overwriteAfterText runs, so the capture holds the text as it was
  // handed in. An empty text still adds an entry, which keeps history and historyWidths in step.
  c.history.emplace_back(text && textLength > 0 ? std::string(text, static_cast<std::size_t>(textLength))
                                                : std::string());
  c.historyWidths.push_back(width ? *width : 0);
  overwriteAfterText(text, textLength, 1);
}

KOVAX_HOST_API void KOVAX_STDCALL HOST_TERMWRITE(const char* text, int32_t textLength) {
  countCall(HOST_SERVICE_TERMWRITE);
  hostState().captures.terminal.emplace_back(
      text && textLength > 0 ? std::string(text, static_cast<std::size_t>(textLength)) : std::string());
  overwriteAfterText(text, textLength, 2);
}
