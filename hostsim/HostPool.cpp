// The pool and the host's shared blocks, and the bump allocator behind HOST_NEWBLOCK.
// Blocks are never moved or freed, so every location handed out stays valid until reset.
#include <cstring>

#include "hostsim/HostState.h"
#include "interfaces/HostServices.h"

// Every block is 8-byte aligned so that its INTEGER and REAL*8 views line up.
alignas(8) int32_t HOST_POOL[kHostPoolWords];
alignas(8) int32_t HOST_PROPCTL[kHostPropCtlWords];
alignas(8) int32_t HOST_GLOBALS[kHostGlobalsWords];
alignas(8) int32_t HOST_MSGCTL[kHostMsgCtlWords];
alignas(8) char HOST_MSGLINES[kHostMsgLines * kHostMsgLineLength];
alignas(8) double HOST_RGLOBALS[kHostRGlobalsReals];
alignas(8) int32_t HOST_COMPCOUNTS[kHostCompCountsWords];
alignas(8) int32_t HOST_STREAMWORK[kHostStreamWorkWords];
alignas(8) int32_t HOST_FLASHWORK[kHostFlashWorkWords];

namespace kovax::hostsim {

HostState& hostState() {
  static HostState state;
  return state;
}

int32_t allocateBlock(int32_t words, int32_t* id) {
  HostState& s = hostState();
  if (words < 0) return 0;
  // Each block starts on an odd word (an 8-byte boundary) and takes at least two words,
  // so that no two blocks share a location.
  int64_t span = words < 2 ? 2 : words + (words & 1);
  if (s.nextLocation - 1 + span > kHostPoolWords) return 0;
  int32_t location = s.nextLocation;
  s.nextLocation += static_cast<int32_t>(span);
  int32_t blockId = (id && *id != 0) ? *id : s.nextId++;
  s.blocks[blockId] = PoolBlock{location, words};
  if (id) *id = blockId;
  return location;
}

int32_t blockLocation(int32_t id) {
  const auto& blocks = hostState().blocks;
  auto it = blocks.find(id);
  return it == blocks.end() ? 0 : it->second.location;
}

void countCall(HostService service) {
  HostCaptures& c = hostState().captures;
  ++c.calls[service];
  c.sequence.push_back(service);
}

}  // namespace kovax::hostsim
