// Control of the simulated host, for tests and the command line: what a real host would
// have set up before calling the plug-in, and what it captured from the plug-in's calls.
// Plain C functions in the ordinary calling convention (cdecl on Windows).
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

#if defined(KOVAX_HOSTSIM_BUILD)
#define KOVAX_HOSTCTL_API extern "C" KOVAX_EXPORT
#else
#define KOVAX_HOSTCTL_API extern "C"
#endif

// The host's services, for counting their calls.
enum HostService : int32_t {
  HOST_SERVICE_FINDBLOCK = 0,
  HOST_SERVICE_NEWBLOCK,
  HOST_SERVICE_COMPCAS,
  HOST_SERVICE_PACKTEXT,
  HOST_SERVICE_MSGCHECK,
  HOST_SERVICE_MSGPRINT,
  HOST_SERVICE_HISTWRITE,
  HOST_SERVICE_TERMWRITE,
  HOST_SERVICE_COUNT
};

// One call of HOST_MSGCHECK as the host received it.
struct HostMsgCheckCall {
  char name[9];  // the 8 characters handed over, zero-terminated here
  int32_t severity;
  int32_t one;
  int32_t globals6;
  int32_t globals8;
  int32_t zero;
  int32_t flag;
  int32_t msgctl20;
};

// Defaults that HostSim_Reset sets.
// Large and positive: a fraction at or above the marker counts as absent.
inline constexpr double kHostSimDefaultMissing = 1.0e35;
inline constexpr int32_t kHostSimDefaultGlobals6 = 6;
inline constexpr int32_t kHostSimDefaultGlobals8 = 8;
inline constexpr int32_t kHostSimDefaultMsgCtl20 = 20;
// The host's fixed block naming the current context (word 199) and the context's
// registration slot (word 85).
inline constexpr int32_t kHostSimRootBlockId = 2;
inline constexpr int32_t kHostSimContextWord = 199;
inline constexpr int32_t kHostSimRegistrationWord = 85;

// ---- State ------------------------------------------------------------------------------
// Empties the pool and every block, forgets components, captures and call counts, sets the
// defaults above (HOST_MSGCHECK answers 1) and creates a first host context.
KOVAX_HOSTCTL_API void HostSim_Reset();
// A new context block with an empty registration slot; block 2 names it from now on.
// Returns the context block's ID.
KOVAX_HOSTCTL_API int32_t HostSim_NewContext();
KOVAX_HOSTCTL_API int32_t HostSim_ContextBlockId();
// A pool block made by the host itself (no HOST_NEWBLOCK call is counted). Returns its
// location, 0 when the pool is full; *id receives its ID.
KOVAX_HOSTCTL_API int32_t HostSim_AllocateBlock(int32_t words, int32_t* id);
// Location of a block, 0 for an unknown ID (no HOST_FINDBLOCK call is counted).
KOVAX_HOSTCTL_API int32_t HostSim_BlockLocation(int32_t id);
KOVAX_HOSTCTL_API int32_t HostSim_BlockWords(int32_t id);  // -1 for an unknown ID

// ---- Component list -----------------------------------------------------------------------
// The current list: each CAS text as HOST_COMPCAS hands it out (at most 16 characters,
// blank-padded), status 1 each; molecular weights from the host's catalogue (0 when the
// catalogue lacks the number). Sets HOST_PROPCTL word 13 and HOST_COMPCOUNTS word 1.
// Returns 0, or -1 for a negative count or a null text.
KOVAX_HOSTCTL_API int32_t HostSim_SetComponents(int32_t count, const char* const* casTexts);
// The same by catalogue name or CAS text; -1 (list unchanged) when one is not in the catalogue.
KOVAX_HOSTCTL_API int32_t HostSim_SetComponentsByName(int32_t count, const char* const* names);
KOVAX_HOSTCTL_API int32_t HostSim_ComponentCount();
// The status HOST_COMPCAS gives for component (1-based); -1 for an index out of the list.
KOVAX_HOSTCTL_API int32_t HostSim_SetComponentStatus(int32_t component, int32_t status);
KOVAX_HOSTCTL_API double HostSim_ComponentMolecularWeight(int32_t component);  // 1-based; 0 if unknown
KOVAX_HOSTCTL_API const char* HostSim_ComponentCas(int32_t component);         // 1-based; "" if none

// The host's catalogue (0-based).
KOVAX_HOSTCTL_API int32_t HostSim_CatalogueSize();
KOVAX_HOSTCTL_API const char* HostSim_CatalogueName(int32_t index);
KOVAX_HOSTCTL_API const char* HostSim_CatalogueCas(int32_t index);
KOVAX_HOSTCTL_API double HostSim_CatalogueMolecularWeight(int32_t index);
KOVAX_HOSTCTL_API int32_t HostSim_FindCatalogue(const char* nameOrCas);  // -1 if absent

// ---- Host settings --------------------------------------------------------------------------
KOVAX_HOSTCTL_API void HostSim_SetMissingValue(double missing);  // HOST_RGLOBALS[0]
KOVAX_HOSTCTL_API void HostSim_SetMsgCheckAnswer(int32_t answer);
// Writers that overwrite the byte just after the text they were given (as a host writer
// that pads in place may): bit 0 the history writer, bit 1 the terminal writer.
KOVAX_HOSTCTL_API void HostSim_SetWritersOverwriteAfterText(int32_t writers);

// ---- Captures -------------------------------------------------------------------------------
// Texts are returned zero-terminated; each pointer stays valid until the next reset or clear.
KOVAX_HOSTCTL_API void HostSim_ClearCaptures();  // captures and call counts; the pool stays
KOVAX_HOSTCTL_API int32_t HostSim_HistoryCount();
KOVAX_HOSTCTL_API const char* HostSim_HistoryLine(int32_t index);  // 0-based; null past the end
KOVAX_HOSTCTL_API int32_t HostSim_HistoryLength(int32_t index);    // the length handed over; -1 past the end
KOVAX_HOSTCTL_API int32_t HostSim_HistoryWidth(int32_t index);     // the width handed over; -1 past the end
KOVAX_HOSTCTL_API int32_t HostSim_TerminalCount();
KOVAX_HOSTCTL_API const char* HostSim_TerminalLine(int32_t index);
KOVAX_HOSTCTL_API int32_t HostSim_TerminalLength(int32_t index);
// Lines printed by HOST_MSGPRINT, 80 columns each, in print order.
KOVAX_HOSTCTL_API int32_t HostSim_PrintedCount();
KOVAX_HOSTCTL_API const char* HostSim_PrintedLine(int32_t index);
// The line counts HOST_MSGPRINT was called with, one per call.
KOVAX_HOSTCTL_API int32_t HostSim_MsgPrintCall(int32_t index);  // -1 past the end
KOVAX_HOSTCTL_API int32_t HostSim_MsgCheckCount();
KOVAX_HOSTCTL_API int32_t HostSim_MsgCheckCallAt(int32_t index, HostMsgCheckCall* call);  // 1 if found
// Component index and "one" argument of each HOST_COMPCAS call.
KOVAX_HOSTCTL_API int32_t HostSim_CompCasCallAt(int32_t index, int32_t* component, int32_t* one);  // 1 if found
KOVAX_HOSTCTL_API int32_t HostSim_CallCount(int32_t service);  // a HostService; -1 for another value
// Every service call in the order made, for checks of what came first.
KOVAX_HOSTCTL_API int32_t HostSim_CallSequenceLength();
KOVAX_HOSTCTL_API int32_t HostSim_CallSequenceAt(int32_t index);  // a HostService; -1 past the end
