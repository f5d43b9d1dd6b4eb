// The host's services and shared data blocks, as the plug-in calls and reads them. All
// services use the host's calling convention; every argument is by address, a text is
// its address followed by its length by value.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

#if defined(_WIN32) && !defined(KOVAX_HOSTSIM_BUILD)
#define KOVAX_HOST_DATA extern "C" __declspec(dllimport)
#elif defined(_WIN32)
#define KOVAX_HOST_DATA extern "C"
#else
#define KOVAX_HOST_DATA extern "C" KOVAX_EXPORT
#endif

#if defined(KOVAX_HOSTSIM_BUILD)
#define KOVAX_HOST_API extern "C" KOVAX_EXPORT
#else
#define KOVAX_HOST_API extern "C"
#endif

// Sizes of the shared blocks, in 32-bit words.
inline constexpr int kHostPoolWords = 1 << 22;
inline constexpr int kHostPropCtlWords = 64;
inline constexpr int kHostGlobalsWords = 64;
inline constexpr int kHostMsgCtlWords = 64;
inline constexpr int kHostMsgLines = 10;
inline constexpr int kHostMsgLineLength = 80;
inline constexpr int kHostRGlobalsReals = 16;
inline constexpr int kHostCompCountsWords = 16;
inline constexpr int kHostStreamWorkWords = 64;
inline constexpr int kHostFlashWorkWords = 128;

// The pool: IB(k) = HOST_POOL[k - 1]; RB(k) is the REAL*8 at byte offset 8(k - 1).
KOVAX_HOST_DATA int32_t HOST_POOL[];
KOVAX_HOST_DATA int32_t HOST_PROPCTL[];     // word 13: components in the current list
KOVAX_HOST_DATA int32_t HOST_GLOBALS[];     // words 6 and 8 go to HOST_MSGCHECK
KOVAX_HOST_DATA int32_t HOST_MSGCTL[];      // word 20 goes to HOST_MSGCHECK
KOVAX_HOST_DATA char HOST_MSGLINES[];       // 10 lines of 80 characters
KOVAX_HOST_DATA double HOST_RGLOBALS[];     // first real: the missing-value marker
KOVAX_HOST_DATA int32_t HOST_COMPCOUNTS[];  // word 1: number of host components
KOVAX_HOST_DATA int32_t HOST_STREAMWORK[];  // stream work area (8-byte aligned)
KOVAX_HOST_DATA int32_t HOST_FLASHWORK[];   // flash work area (8-byte aligned)

KOVAX_HOST_API int32_t KOVAX_STDCALL HOST_FINDBLOCK(const int32_t* id);
KOVAX_HOST_API void KOVAX_STDCALL HOST_NEWBLOCK(const int32_t* words, int32_t* id, int32_t* location);
KOVAX_HOST_API void KOVAX_STDCALL HOST_COMPCAS(const int32_t* component, int32_t* work, int32_t* destination,
                                               const int32_t* one, int32_t* status);
KOVAX_HOST_API void KOVAX_STDCALL HOST_PACKTEXT(const int32_t* count, const char* text, int32_t textLength,
                                                const int32_t* words, int32_t* destination);
KOVAX_HOST_API int32_t KOVAX_STDCALL HOST_MSGCHECK(const char* name8, const int32_t* severity, const int32_t* one,
                                                   const int32_t* globals6, const int32_t* globals8,
                                                   const int32_t* zero, const int32_t* flag, const int32_t* msgctl20);
KOVAX_HOST_API void KOVAX_STDCALL HOST_MSGPRINT(const int32_t* lines);
KOVAX_HOST_API void KOVAX_STDCALL HOST_HISTWRITE(const char* text, int32_t textLength, const int32_t* width);
KOVAX_HOST_API void KOVAX_STDCALL HOST_TERMWRITE(const char* text, int32_t textLength);
