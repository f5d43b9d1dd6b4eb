// The control API: sets up the simulated host and reads back what it captured.
#include "hostsim/HostControl.h"

#include <cstring>

#include "hostsim/HostCatalogue.h"
#include "hostsim/HostState.h"
#include "interfaces/HostServices.h"

using namespace kovax::hostsim;

namespace {

// Block 2 and each context block are larger than the words the plug-in reads in them.
constexpr int32_t kRootBlockWords = kHostSimContextWord + 1;
// Must stay at least kHostSimRegistrationWord (85), the word HostSim_NewContext writes in the
// block.
constexpr int32_t kContextBlockWords = 128;

const std::string* at(const std::vector<std::string>& lines, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(lines.size()) ? &lines[index] : nullptr;
}

// Host component numbers start at 1, so component 1 is list[0], and 0 gives null. The pointer
// lasts only until the list is replaced.
HostComponent* component(int32_t index) {
  auto& list = hostState().components;
  return index >= 1 && index <= static_cast<int32_t>(list.size()) ? &list[index - 1] : nullptr;
}

// Reads the size of the stored list, so call it after the list has changed. Both places must hold
// the same count.
void publishComponentCount() {
  auto n = static_cast<int32_t>(hostState().components.size());
  HOST_PROPCTL[12] = n;
  HOST_COMPCOUNTS[0] = n;
}

// Needed before each catalogueEntry call that takes a caller's index, because catalogueEntry
// checks nothing.
bool validIndex(int32_t index) { return index >= 0 && index < catalogueSize(); }

}  // namespace

// A host is ready when its library is loaded: blocks set up, one context, no components.
static const bool readyAtLoad = (HostSim_Reset(), true);

// The order matters: state and memory are emptied first, then the defaults are set, then the
// blocks are allocated. Clearing the pool any later would wipe the context ID that block 2 holds.
KOVAX_HOSTCTL_API void HostSim_Reset() {
  HostState& s = hostState();
  s = HostState{};
  std::memset(HOST_POOL, 0, sizeof(int32_t) * kHostPoolWords);
  std::memset(HOST_PROPCTL, 0, sizeof(int32_t) * kHostPropCtlWords);
  std::memset(HOST_GLOBALS, 0, sizeof(int32_t) * kHostGlobalsWords);
  std::memset(HOST_MSGCTL, 0, sizeof(int32_t) * kHostMsgCtlWords);
  // An empty message line is blanks, not zero bytes.
  std::memset(HOST_MSGLINES, ' ', kHostMsgLines * kHostMsgLineLength);
  std::memset(HOST_RGLOBALS, 0, sizeof(double) * kHostRGlobalsReals);
  std::memset(HOST_COMPCOUNTS, 0, sizeof(int32_t) * kHostCompCountsWords);
  std::memset(HOST_STREAMWORK, 0, sizeof(int32_t) * kHostStreamWorkWords);
  std::memset(HOST_FLASHWORK, 0, sizeof(int32_t) * kHostFlashWorkWords);
  // The constants' names count words from 1 and the arrays from 0, so Globals6 goes to index 5 and
  // MsgCtl20 to index 19.
  HOST_GLOBALS[5] = kHostSimDefaultGlobals6;
  HOST_GLOBALS[7] = kHostSimDefaultGlobals8;
  HOST_MSGCTL[19] = kHostSimDefaultMsgCtl20;
  HOST_RGLOBALS[0] = kHostSimDefaultMissing;
  // The fixed ID goes in through the pointer; the other blocks pass 0 and read their new ID back.
  int32_t rootId = kHostSimRootBlockId;
  allocateBlock(kRootBlockWords, &rootId);
  HostSim_NewContext();
}

KOVAX_HOSTCTL_API int32_t HostSim_NewContext() {
  HostState& s = hostState();
  int32_t root = blockLocation(kHostSimRootBlockId);
  // Location 0 means there is no such block, so a missing block 2 is created here before it is
  // written to.
  if (root == 0) {
    int32_t rootId = kHostSimRootBlockId;
    root = allocateBlock(kRootBlockWords, &rootId);
    if (root == 0) return 0;
  }
  int32_t id = 0;
  int32_t location = allocateBlock(kContextBlockWords, &id);
  // Leaving before anything is linked keeps the previous context current when the pool is full.
  if (location == 0) return 0;
  // Word w of a block is HOST_POOL[location + w - 1]: at location 100, word 85 is element 184.
  HOST_POOL[location + kHostSimRegistrationWord - 1] = 0;
  // The new ID is recorded twice, in block 2 for readers of the pool and in the state for
  // HostSim_ContextBlockId; the two must agree.
  HOST_POOL[root + kHostSimContextWord - 1] = id;
  s.contextId = id;
  return id;
}

KOVAX_HOSTCTL_API int32_t HostSim_ContextBlockId() { return hostState().contextId; }

KOVAX_HOSTCTL_API int32_t HostSim_AllocateBlock(int32_t words, int32_t* id) {
  int32_t newId = 0;
  int32_t location = allocateBlock(words, &newId);
  // A failed allocation gives ID 0, whatever newId holds by then.
  if (id) *id = location ? newId : 0;
  return location;
}

KOVAX_HOSTCTL_API int32_t HostSim_BlockLocation(int32_t id) { return blockLocation(id); }

KOVAX_HOSTCTL_API int32_t HostSim_BlockWords(int32_t id) {
  const auto& blocks = hostState().blocks;
  auto it = blocks.find(id);
  return it == blocks.end() ? -1 : it->second.words;
}

// The new list is built aside and moved in only when complete, so a null text halfway leaves the
// current one as it was. A count of 0 empties the list and allows a null array.
KOVAX_HOSTCTL_API int32_t HostSim_SetComponents(int32_t count, const char* const* casTexts) {
  if (count < 0 || (count > 0 && !casTexts)) return -1;
  std::vector<HostComponent> list;
  for (int32_t i = 0; i < count; ++i) {
    if (!casTexts[i]) return -1;
    HostComponent c;
    // strnlen reads at most 16 characters, so a text that fills all 16 needs no terminator.
    c.casText.assign(casTexts[i], strnlen(casTexts[i], 16));
    // An unknown text is accepted with weight 0.0, unlike in HostSim_SetComponentsByName, which
    // rejects it.
    int32_t entry = findCatalogueEntry(c.casText.c_str());
    c.molecularWeight = entry >= 0 ? catalogueEntry(entry).molecularWeight : 0.0;
    list.push_back(c);
  }
  hostState().components = std::move(list);
  publishComponentCount();
  return 0;
}

KOVAX_HOSTCTL_API int32_t HostSim_SetComponentsByName(int32_t count, const char* const* names) {
  if (count < 0 || (count > 0 && !names)) return -1;
  std::vector<const char*> cas;
  for (int32_t i = 0; i < count; ++i) {
    // A null name also gives -1 here, so it is refused like an unknown one.
    int32_t entry = findCatalogueEntry(names[i]);
    if (entry < 0) return -1;
    cas.push_back(catalogueEntry(entry).cas);
  }
  // The pointers lead to the catalogue's static texts. With a count of 0, data() may be null,
  // which is accepted.
  return HostSim_SetComponents(count, cas.data());
}

KOVAX_HOSTCTL_API int32_t HostSim_ComponentCount() { return static_cast<int32_t>(hostState().components.size()); }

// Lasts until the list is next set, since that builds every component anew.
KOVAX_HOSTCTL_API int32_t HostSim_SetComponentStatus(int32_t index, int32_t status) {
  HostComponent* c = component(index);
  if (!c) return -1;
  c->status = status;
  return 0;
}

KOVAX_HOSTCTL_API double HostSim_ComponentMolecularWeight(int32_t index) {
  const HostComponent* c = component(index);
  return c ? c->molecularWeight : 0.0;
}

KOVAX_HOSTCTL_API const char* HostSim_ComponentCas(int32_t index) {
  const HostComponent* c = component(index);
  // The text belongs to the list entry, so setting the components again or resetting ends the
  // pointer's life.
  return c ? c->casText.c_str() : "";
}

KOVAX_HOSTCTL_API int32_t HostSim_CatalogueSize() { return catalogueSize(); }
KOVAX_HOSTCTL_API const char* HostSim_CatalogueName(int32_t index) {
  // Points to static catalogue text, which a reset does not touch.
  return validIndex(index) ? catalogueEntry(index).name : nullptr;
}
KOVAX_HOSTCTL_API const char* HostSim_CatalogueCas(int32_t index) {
  return validIndex(index) ? catalogueEntry(index).cas : nullptr;
}
KOVAX_HOSTCTL_API double HostSim_CatalogueMolecularWeight(int32_t index) {
  return validIndex(index) ? catalogueEntry(index).molecularWeight : 0.0;
}
KOVAX_HOSTCTL_API int32_t HostSim_FindCatalogue(const char* nameOrCas) { return findCatalogueEntry(nameOrCas); }

// This and the two settings below survive HostSim_ClearCaptures; HostSim_Reset puts their defaults
// back.
KOVAX_HOSTCTL_API void HostSim_SetMissingValue(double missing) { HOST_RGLOBALS[0] = missing; }
KOVAX_HOSTCTL_API void HostSim_SetMsgCheckAnswer(int32_t answer) { hostState().msgCheckAnswer = answer; }
KOVAX_HOSTCTL_API void HostSim_SetWritersOverwriteAfterText(int32_t writers) {
  hostState().overwritingWriters = writers;
}

// Emptied in place: the lists keep their room, so that calls after a clearing record
// without allocating until they outgrow the calls before it (tests count allocations).
KOVAX_HOSTCTL_API void HostSim_ClearCaptures() {
  HostCaptures& c = hostState().captures;
  c.history.clear();
  c.historyWidths.clear();
  c.terminal.clear();
  c.printed.clear();
  c.msgPrintCalls.clear();
  c.msgChecks.clear();
  c.compCasCalls.clear();
  // The counters are indexed by service number, so they are zeroed in place and not removed.
  c.calls.fill(0);
  c.sequence.clear();
}

KOVAX_HOSTCTL_API int32_t HostSim_HistoryCount() { return static_cast<int32_t>(hostState().captures.history.size()); }
KOVAX_HOSTCTL_API const char* HostSim_HistoryLine(int32_t index) {
  const std::string* line = at(hostState().captures.history, index);
  return line ? line->c_str() : nullptr;
}
KOVAX_HOSTCTL_API int32_t HostSim_HistoryLength(int32_t index) {
  const std::string* line = at(hostState().captures.history, index);
  // Counts zero bytes inside the text too, where a C string read from HostSim_HistoryLine would
  // stop early.
  return line ? static_cast<int32_t>(line->size()) : -1;
}
KOVAX_HOSTCTL_API int32_t HostSim_HistoryWidth(int32_t index) {
  const auto& widths = hostState().captures.historyWidths;
  return index >= 0 && index < static_cast<int32_t>(widths.size()) ? widths[index] : -1;
}
KOVAX_HOSTCTL_API int32_t HostSim_TerminalCount() { return static_cast<int32_t>(hostState().captures.terminal.size()); }
KOVAX_HOSTCTL_API const char* HostSim_TerminalLine(int32_t index) {
  const std::string* line = at(hostState().captures.terminal, index);
  return line ? line->c_str() : nullptr;
}
KOVAX_HOSTCTL_API int32_t HostSim_TerminalLength(int32_t index) {
  const std::string* line = at(hostState().captures.terminal, index);
  return line ? static_cast<int32_t>(line->size()) : -1;
}
KOVAX_HOSTCTL_API int32_t HostSim_PrintedCount() { return static_cast<int32_t>(hostState().captures.printed.size()); }
KOVAX_HOSTCTL_API const char* HostSim_PrintedLine(int32_t index) {
  const std::string* line = at(hostState().captures.printed, index);
  return line ? line->c_str() : nullptr;
}
KOVAX_HOSTCTL_API int32_t HostSim_MsgPrintCall(int32_t index) {
  const auto& calls = hostState().captures.msgPrintCalls;
  return index >= 0 && index < static_cast<int32_t>(calls.size()) ? calls[index] : -1;
}
KOVAX_HOSTCTL_API int32_t HostSim_MsgCheckCount() {
  return static_cast<int32_t>(hostState().captures.msgChecks.size());
}
KOVAX_HOSTCTL_API int32_t HostSim_MsgCheckCallAt(int32_t index, HostMsgCheckCall* call) {
  const auto& calls = hostState().captures.msgChecks;
  // When nothing is found, *call is left untouched. A null call only asks whether the entry
  // exists.
  if (index < 0 || index >= static_cast<int32_t>(calls.size())) return 0;
  if (call) *call = calls[index];
  return 1;
}
KOVAX_HOSTCTL_API int32_t HostSim_CompCasCallAt(int32_t index, int32_t* componentIndex, int32_t* one) {
  const auto& calls = hostState().captures.compCasCalls;
  if (index < 0 || index >= static_cast<int32_t>(calls.size())) return 0;
  // Either output may be null if the caller wants just the other.
  if (componentIndex) *componentIndex = calls[index][0];
  if (one) *one = calls[index][1];
  return 1;
}
KOVAX_HOSTCTL_API int32_t HostSim_CallCount(int32_t service) {
  // HOST_SERVICE_COUNT is itself no service: the valid numbers are 0 to 7.
  if (service < 0 || service >= HOST_SERVICE_COUNT) return -1;
  return hostState().captures.calls[service];
}
KOVAX_HOSTCTL_API int32_t HostSim_CallSequenceLength() {
  return static_cast<int32_t>(hostState().captures.sequence.size());
}
KOVAX_HOSTCTL_API int32_t HostSim_CallSequenceAt(int32_t index) {
  const auto& sequence = hostState().captures.sequence;
  // The end is marked by -1 because 0 is a real service, HOST_SERVICE_FINDBLOCK.
  return index >= 0 && index < static_cast<int32_t>(sequence.size()) ? sequence[index] : -1;
}
