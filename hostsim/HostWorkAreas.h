// Control of the simulated host's stream and flash work areas: lays them out for a
// stream of n components as the host does before it calls its flash routine, and reads
// what the flash left in them.
#pragma once

#include <cstdint>

#include "hostsim/HostControl.h"

// Where the flash's composition arrays and component list were put in the pool.
struct HostFlashAreas {
  double* zFeed;
  double* xLiquid;
  double* xLiquid1;
  double* xLiquid2;
  double* yVapour;
  int32_t* componentList;
  int32_t kValuePosition1;  // 1-based positions of the two K-value arrays in the host's array
  int32_t kValuePosition2;
};

// Five REAL*8 arrays of n (base S1 in HOST_STREAMWORK word 1, offsets F15..F19 in
// HOST_FLASHWORK words 15..19), an INTEGER array of n (base S2 in word 2, offset F26 in
// word 26), and K-value positions 1 and n + 1 (words 7, 8) in an array of 2n.
// Returns 0, or -1 when n is negative or the pool is full.
KOVAX_HOSTCTL_API int32_t HostSim_LayOutFlashWorkAreas(int32_t n, HostFlashAreas* areas);
// A two-word pool block holding an 8-character property package name (blank-padded); its ID.
KOVAX_HOSTCTL_API int32_t HostSim_NewNameBlock(const char* name);
// The REAL*8 and INTEGER at a byte offset of HOST_STREAMWORK or HOST_FLASHWORK.
KOVAX_HOSTCTL_API double HostSim_StreamWorkReal(int32_t byteOffset);
KOVAX_HOSTCTL_API int32_t HostSim_StreamWorkInteger(int32_t byteOffset);
KOVAX_HOSTCTL_API double HostSim_FlashWorkReal(int32_t byteOffset);
KOVAX_HOSTCTL_API void HostSim_SetStreamWorkReal(int32_t byteOffset, double value);
KOVAX_HOSTCTL_API void HostSim_SetFlashWorkReal(int32_t byteOffset, double value);
