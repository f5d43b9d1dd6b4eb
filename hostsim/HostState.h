// The simulated host's inner state: its pool allocator, component list, settings and the
// captures of what the plug-in handed to its services.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostsim/HostControl.h"

namespace kovax::hostsim {

struct PoolBlock {
  int32_t location;  // 1-based index of the first word in HOST_POOL
  int32_t words;
};

struct HostComponent {
  std::string casText;  // as HOST_COMPCAS hands it out
  int32_t status = 1;
  double molecularWeight = 0.0;
};

struct HostCaptures {
  std::vector<std::string> history;
  std::vector<int32_t> historyWidths;
  std::vector<std::string> terminal;
  std::vector<std::string> printed;
  std::vector<int32_t> msgPrintCalls;
  std::vector<HostMsgCheckCall> msgChecks;
  std::vector<std::array<int32_t, 2>> compCasCalls;  // component, one
  std::array<int32_t, HOST_SERVICE_COUNT> calls{};
  std::vector<int32_t> sequence;  // services in call order
};

struct HostState {
  std::map<int32_t, PoolBlock> blocks;
  int32_t nextLocation = 1;  // bump allocator: first free word
  int32_t nextId = 1000;     // IDs the host hands out; fixed IDs (block 2) lie below
  int32_t contextId = 0;
  std::vector<HostComponent> components;
  int32_t msgCheckAnswer = 1;
  int32_t overwritingWriters = 0;
  HostCaptures captures;
};

HostState& hostState();

// A new pool block of `words` words with the given ID (0: the next free one). Returns
// its location, 0 when the pool has no room or the size is negative.
int32_t allocateBlock(int32_t words, int32_t* id);
int32_t blockLocation(int32_t id);
void countCall(HostService service);

}  // namespace kovax::hostsim
