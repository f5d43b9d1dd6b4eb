/*
 * Builds the pool arrays and work-area words through which a flash finds its data, and gives
 * access to single work-area values by byte offset. The layout call takes one block for reals and
 * one for integers, stores their bases in HOST_STREAMWORK and the offsets within them in
 * HOST_FLASHWORK, and returns the same places as pointers. Bases lie one below the first element
 * because offsets count from 1. A later layout overwrites these words. The accessors share one
 * bounds check: outside it a read gives 0 and a write is dropped.
 */
#include "hostsim/HostWorkAreas.h"

#include <cstring>

#include "interfaces/HostServices.h"
#include "interfaces/HostWorkAreaLayout.h"

namespace {

using namespace kovax::hostlayout;

double* poolReal(int32_t k) { return reinterpret_cast<double*>(HOST_POOL) + (k - 1); }

template <class T>
T* at(int32_t* area, int32_t byteOffset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(area) + byteOffset);
}

// The sign is tested first, since a negative offset cast to size_t would become huge. In a 64-word
// area of 256 bytes the last double that fits starts at byte 248.
bool inside(int32_t byteOffset, int32_t words, std::size_t size) {
  return byteOffset >= 0 &&
         static_cast<std::size_t>(byteOffset) + size <= sizeof(int32_t) * static_cast<std::size_t>(words);
}

}  // namespace

KOVAX_HOSTCTL_API int32_t HostSim_LayOutFlashWorkAreas(int32_t n, HostFlashAreas* areas) {
  if (n < 0 || !areas) return -1;
  int32_t realId = 0, listId = 0;
  // Ten words per component and two to spare, so the reals can start on an 8-byte boundary.
  int32_t realsAt = HostSim_AllocateBlock(10 * n + 2, &realId);
  int32_t listAt = HostSim_AllocateBlock(n > 0 ? n : 1, &listId);
  // Checked before any work-area word is written, so a failure leaves the previous layout's bases
  // and offsets in place.
  if (realsAt == 0 || listAt == 0) return -1;
  // IB(w) shares its bytes with RB(k) when w = 2k - 1: take the first odd word of the block.
  int32_t firstOddWord = (realsAt % 2 == 1) ? realsAt : realsAt + 1;
  // With realsAt = 5, s1 is 2, and offset 1 then reaches RB(3), which begins at IB(5).
  int32_t s1 = (firstOddWord + 1) / 2 - 1;
  int32_t s2 = listAt - 1;
  *at<int32_t>(HOST_STREAMWORK, kStreamS1) = s1;
  *at<int32_t>(HOST_STREAMWORK, kStreamS2) = s2;
  int32_t* offsets = at<int32_t>(HOST_FLASHWORK, kFlashZFeedOffset);  // feed, liquid, liquid 1, liquid 2, vapour
  // For n = 3 the offsets are 1, 4, 7, 10 and 13; the last array ends at real 15, which is 30 of
  // the 32 words requested.
  for (int32_t a = 0; a < 5; ++a) offsets[a] = 1 + a * n;
  *at<int32_t>(HOST_FLASHWORK, kFlashListOffset) = 1;
  *at<int32_t>(HOST_FLASHWORK, kFlashK1Position) = 1;
  *at<int32_t>(HOST_FLASHWORK, kFlashK2Position) = n + 1;
  areas->zFeed = poolReal(s1 + offsets[0]);
  areas->xLiquid = poolReal(s1 + offsets[1]);
  areas->xLiquid1 = poolReal(s1 + offsets[2]);
  areas->xLiquid2 = poolReal(s1 + offsets[3]);
  areas->yVapour = poolReal(s1 + offsets[4]);
  areas->componentList = &HOST_POOL[s2];  // IB(S2 + F26) with F26 = 1
  areas->kValuePosition1 = 1;
  areas->kValuePosition2 = n + 1;
  return 0;
}

// Returns the block's ID, not its location, or 0 if no block was allocated. Longer names are cut
// to eight characters, and a null name gives eight blanks.
KOVAX_HOSTCTL_API int32_t HostSim_NewNameBlock(const char* name) {
  int32_t id = 0;
  int32_t location = HostSim_AllocateBlock(2, &id);
  if (location == 0) return 0;
  char text[8];
  std::memset(text, ' ', sizeof text);
  if (name) {
    std::size_t n = std::strlen(name);
    std::memcpy(text, name, n < 8 ? n : 8);
  }
  std::memcpy(&HOST_POOL[location - 1], text, 8);
  return id;
}

KOVAX_HOSTCTL_API double HostSim_StreamWorkReal(int32_t byteOffset) {
  return inside(byteOffset, kHostStreamWorkWords, sizeof(double)) ? *at<double>(HOST_STREAMWORK, byteOffset) : 0.0;
}

KOVAX_HOSTCTL_API int32_t HostSim_StreamWorkInteger(int32_t byteOffset) {
  return inside(byteOffset, kHostStreamWorkWords, sizeof(int32_t)) ? *at<int32_t>(HOST_STREAMWORK, byteOffset) : 0;
}

KOVAX_HOSTCTL_API double HostSim_FlashWorkReal(int32_t byteOffset) {
  return inside(byteOffset, kHostFlashWorkWords, sizeof(double)) ? *at<double>(HOST_FLASHWORK, byteOffset) : 0.0;
}

KOVAX_HOSTCTL_API void HostSim_SetStreamWorkReal(int32_t byteOffset, double value) {
  if (inside(byteOffset, kHostStreamWorkWords, sizeof(double))) *at<double>(HOST_STREAMWORK, byteOffset) = value;
}

KOVAX_HOSTCTL_API void HostSim_SetFlashWorkReal(int32_t byteOffset, double value) {
  if (inside(byteOffset, kHostFlashWorkWords, sizeof(double))) *at<double>(HOST_FLASHWORK, byteOffset) = value;
}
