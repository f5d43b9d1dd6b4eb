// Flashes with whatever a host hands over: KOVAX_BREFLSH with any flash code, any
// specifications, any stream vector and package name, and the work areas' offsets placed
// anywhere inside the host's arrays. The routine must return, give 0 or -1 (or leave the
// status alone when there is nothing to do) and write nothing of the host's outside its
// outputs.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzHarness.h"
#include "hostsim/HostControl.h"
#include "hostsim/HostWorkAreas.h"
#include "interfaces/HostServices.h"
#include "interfaces/HostWorkAreaLayout.h"
#include "routines/KovaxRoutines.h"

namespace {

using namespace kovax::fuzz;

// Byte ranges of the work areas the flash writes (its outputs); the rest is only read.
struct ByteRange {
  int32_t from, to;
};
using namespace kovax::hostlayout;
const ByteRange kStreamWorkOutputs[] = {{kStreamListed, kStreamListed + 4},
                                        {kStreamTemperature, kStreamVapourFraction + 8},
                                        {kStreamBeta, kStreamBeta + 8}};
const ByteRange kFlashWorkOutputs[] = {{kFlashVapourEnthalpy, kFlashVapourValue11 + 32}};

bool inRanges(int32_t byte, const ByteRange* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (byte >= ranges[i].from && byte < ranges[i].to) return true;
  return false;
}

template <std::size_t N>
void checkArea(const char* what, const int32_t* area, const std::vector<int32_t>& before, const ByteRange (&outputs)[N],
               bool mayWrite) {
  const auto* now = reinterpret_cast<const unsigned char*>(area);
  const auto* was = reinterpret_cast<const unsigned char*>(before.data());
  for (int32_t b = 0; b < static_cast<int32_t>(before.size() * 4); ++b)
    if (now[b] != was[b] && !(mayWrite && inRanges(b, outputs, N)))
      fail("%s: byte %d written, it is not one of the flash's outputs", what, b);
}

// The pool words the flash may write: the five composition arrays in the block of reals and
// the component list in the block of integers.
struct PoolOutputs {
  std::vector<std::pair<std::size_t, std::size_t>> words;  // [from, to) in HOST_POOL indices
  bool allows(std::size_t w) const {
    for (const auto& range : words)
      if (w >= range.first && w < range.second) return true;
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  beginInput();
  FuzzedDataProvider in(data, size);
  const int32_t linked = static_cast<int32_t>(hostComponents().size());
  if (in.ConsumeIntegralInRange<int>(0, 31) == 0) KOVAX_TERMINATE();   // a flash with the link down
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) startHostAndLink();  // the pool from scratch

  // The host's count; now and then not the count the link was built for.
  const int32_t n = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegralInRange<int32_t>(0, linked + 3)
                                                               : linked;
  HOST_COMPCOUNTS[0] = n;
  const auto un = static_cast<std::size_t>(n);

  // Blocks of the host's own for the composition arrays and the component list, with every
  // offset somewhere inside them.
  const int32_t reals = 8 * n + 8, integers = 2 * n + 4;
  int32_t realId = 0, listId = 0;
  const int32_t realsAt = HostSim_AllocateBlock(2 * reals + 2, &realId);
  const int32_t listAt = HostSim_AllocateBlock(integers, &listId);
  if (realsAt == 0 || listAt == 0) {
    startHostAndLink();
    return 0;
  }
  const int32_t firstOddWord = (realsAt % 2 == 1) ? realsAt : realsAt + 1;
  const int32_t s1 = (firstOddWord + 1) / 2 - 1, s2 = listAt - 1;
  HOST_STREAMWORK[0] = s1;
  HOST_STREAMWORK[1] = s2;
  PoolOutputs outputs;
  for (int a = 0; a < 5; ++a) {
    const int32_t f = in.ConsumeIntegralInRange<int32_t>(1, reals - n + 1);
    HOST_FLASHWORK[14 + a] = f;
    const std::size_t first = 2 * static_cast<std::size_t>(s1 + f - 1);  // RB(s1 + f) in pool words
    outputs.words.push_back({first, first + 2 * un});
  }
  const int32_t f26 = in.ConsumeIntegralInRange<int32_t>(1, integers - n + 1);
  HOST_FLASHWORK[25] = f26;
  outputs.words.push_back({static_cast<std::size_t>(s2 + f26 - 1), static_cast<std::size_t>(s2 + f26 - 1) + un});
  const int32_t kCapacity = 3 * n + 2;
  const int32_t p1 = in.ConsumeIntegralInRange<int32_t>(1, kCapacity - n + 1);
  const int32_t p2 = in.ConsumeIntegralInRange<int32_t>(1, kCapacity - n + 1);
  HOST_FLASHWORK[6] = p1;
  HOST_FLASHWORK[7] = p2;
  for (int b = 64; b < 104; b += 8) HostSim_SetStreamWorkReal(b, pickReal(in));

  // The name block: a known name, any bytes, none (0), or an ID the host never made.
  const std::string name = pickPackageName(in);
  int32_t nameBlock = HostSim_NewNameBlock("");
  if (nameBlock != 0) std::memcpy(&HOST_POOL[HostSim_BlockLocation(nameBlock) - 1], name.data(), 8);
  const int nameChoice = in.ConsumeIntegralInRange<int>(0, 15);
  if (nameChoice == 0) nameBlock = 0;

  const int32_t flashCode = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, 8)
                                             : in.ConsumeIntegral<int32_t>();
  const int32_t updateStream = pickInteger(in, 0, 2);
  const double spec1 = pickReal(in), spec2 = pickReal(in);
  const double spec1Copy = spec1, spec2Copy = spec2;

  GuardedReals stream(un + 9, 0.0);
  for (std::size_t i = 0; i < un + 9; ++i) stream.data()[i] = pickReal(in);
  if (in.ConsumeBool()) {  // a consistent total flow now and then, so that flashes solve
    double total = 0;
    for (std::size_t i = 0; i < un; ++i) total += stream.data()[i];
    stream.data()[un] = total;
  }
  stream.snapshot();
  GuardedReals kValues(static_cast<std::size_t>(kCapacity), guardReal());

  const std::vector<int32_t> streamWorkBefore(HOST_STREAMWORK, HOST_STREAMWORK + kHostStreamWorkWords);
  const std::vector<int32_t> flashWorkBefore(HOST_FLASHWORK, HOST_FLASHWORK + kHostFlashWorkWords);
  const std::size_t poolUsed = static_cast<std::size_t>(listAt - 1 + integers) + 64;
  const std::vector<int32_t> poolBefore(HOST_POOL, HOST_POOL + poolUsed);

  if (std::getenv("KOVAX_FUZZ_TRACE")) {  // the decoded request, for a report of a finding
    std::fprintf(stderr, "flash code %d, spec1 %.17g, spec2 %.17g, updateStream %d, n %d, name block %d \"%.8s\"\n",
                 flashCode, spec1, spec2, updateStream, n, nameBlock, name.c_str());
    for (std::size_t i = 0; i < un + 9; ++i) std::fprintf(stderr, "  stream[%zu] = %.17g\n", i, stream.data()[i]);
    for (int b = 64; b < 104; b += 8)
      std::fprintf(stderr, "  stream work byte %d = %.17g\n", b, HostSim_StreamWorkReal(b));
  }
  const int32_t statusBefore = 12345;
  int32_t status = statusBefore;
  const void* never = reinterpret_cast<const void*>(uintptr_t{16});  // arguments never read
  callWithHostTraps("KOVAX_BREFLSH", [&] {
    KOVAX_BREFLSH(stream.data(), never, never, never, &nameBlock, &flashCode, never, never, never, never, never, never,
                  &updateStream, kValues.data(), never, &status, &spec1, &spec2);
  });

  const bool nothingToDo = nameBlock == 0;
  if (nothingToDo && status != statusBefore) fail("KOVAX_BREFLSH with no name block set the status to %d", status);
  if (!nothingToDo && status != 0 && status != -1)
    fail("KOVAX_BREFLSH gave status %d (flash code %d)", status, flashCode);
  if (std::memcmp(&spec1, &spec1Copy, sizeof spec1) != 0 || std::memcmp(&spec2, &spec2Copy, sizeof spec2) != 0)
    fail("KOVAX_BREFLSH changed the host's specification values");
  checkArea("HOST_STREAMWORK", HOST_STREAMWORK, streamWorkBefore, kStreamWorkOutputs, !nothingToDo);
  checkArea("HOST_FLASHWORK", HOST_FLASHWORK, flashWorkBefore, kFlashWorkOutputs, !nothingToDo);
  for (std::size_t w = 0; w < poolUsed; ++w)
    if (HOST_POOL[w] != poolBefore[w] && (nothingToDo || !outputs.allows(w)))
      fail("HOST_POOL word %zu written, outside the flash's composition arrays and component list", w + 1);
  // Positions P1 and P2 of the K-value array receive n values each; the stream vector's
  // results (n+1 to n+7) only on success with updateStream = 1.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kCapacity); ++i) {
    const bool inK1 = i + 1 >= static_cast<std::size_t>(p1) && i + 1 < static_cast<std::size_t>(p1) + un;
    const bool inK2 = i + 1 >= static_cast<std::size_t>(p2) && i + 1 < static_cast<std::size_t>(p2) + un;
    if (nothingToDo || !(inK1 || inK2)) kValues.checkUnchanged("K-value array", i, i + 1);
  }
  kValues.checkUnchanged("K-value array guards", 0, 0);
  // A status of success never carries a number that is not finite: T, P, the vapour
  // fraction and beta, and each phase's enthalpy, entropy, volume and value 11.
  if (!nothingToDo && status == 0) {
    for (int b = kStreamTemperature; b <= kStreamVapourFraction; b += 8)
      if (!std::isfinite(HostSim_StreamWorkReal(b)))
        fail("KOVAX_BREFLSH gave status 0 with stream work byte %d not finite", b);
    if (!std::isfinite(HostSim_StreamWorkReal(kStreamBeta))) fail("KOVAX_BREFLSH gave status 0 with beta not finite");
    for (int b = kFlashVapourEnthalpy; b < kFlashVapourValue11 + 32; b += 8)
      if (!std::isfinite(HostSim_FlashWorkReal(b)))
        fail("KOVAX_BREFLSH gave status 0 with flash work byte %d not finite", b);
  }
  const bool updates = !nothingToDo && status == 0 && updateStream == 1;
  stream.checkUnchanged("stream vector (flows, total, molecular weight)", 0, un + 1);
  stream.checkUnchanged("stream vector (molecular weight)", un + 8, un + 9);
  if (!updates) stream.checkUnchanged("stream vector without an update", 0, un + 9);
  return 0;
}
