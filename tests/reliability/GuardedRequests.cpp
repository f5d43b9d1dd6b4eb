/*
 * Each request helper fills host memory with known values, calls one exported routine and compares
 * that memory bit for bit with what it held before. Arrays passed as arguments sit in a Guarded,
 * while the host's pool and work areas are copied into a HostSnapshot. A change outside the
 * permitted outputs becomes a line of text in the result's `damage`; nothing is asserted here, so
 * the test decides. Inputs must be stored before the copy is taken, and the copy before the call.
 * requestFlash also needs a component list already set in the host.
 */
#include "tests/reliability/GuardedRequests.h"

#include <cstring>

#include "hostsim/HostControl.h"
#include "hostsim/HostWorkAreas.h"
#include "interfaces/HostServices.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {

namespace {

constexpr std::size_t kGuardWords = 3;
constexpr double kGuard = -4242.4242;  // no calculation gives it
constexpr double kFill = -777.5;       // an output before the call

// A host array between guard words: `size` elements filled with `fill`.
struct Guarded {
  // For size 2 there are 8 cells: 0 to 2 are guards, 3 and 4 the elements, 5 to 7 guards. A caller
  // that stores inputs afterwards must refresh `before` ahead of the call.
  Guarded(std::size_t size, double fill) : cells(size + 2 * kGuardWords, kGuard) {
    for (std::size_t i = 0; i < size; ++i) cells[kGuardWords + i] = fill;
    before = cells;
  }
  double* data() { return cells.data() + kGuardWords; }
  // Elements at or past `written` and every guard must be as they were.
  void check(const std::string& what, std::size_t written, std::vector<std::string>& damage) const {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // The first test keeps the unsigned subtraction from wrapping on the leading guards, and the
      // last stops a large `written` from excusing the trailing ones. With size 2 and `written` 1
      // only cell 3 may change. Leading guards are reported as elements -3 to -1.
      const bool mayChange = i >= kGuardWords && i - kGuardWords < written && i < cells.size() - kGuardWords;
      if (!mayChange && !sameBits(cells[i], before[i]))
        damage.push_back(what + " element " + std::to_string(static_cast<long>(i) - static_cast<long>(kGuardWords)));
    }
  }
  std::vector<double> cells, before;
};

std::string hostName(const std::string& package) {
  std::string name = package;
  name.resize(8, ' ');
  return name + "XXXXXXXX";  // what follows the 8 characters must not be read as part of the name
}

// Words of the host's pool, stream work area and flash work area before a call.
struct HostSnapshot {
  std::vector<int32_t> pool, streamWork, flashWork;
  void take(std::size_t poolWords) {
    pool.assign(HOST_POOL, HOST_POOL + poolWords);
    streamWork.assign(HOST_STREAMWORK, HOST_STREAMWORK + kHostStreamWorkWords);
    flashWork.assign(HOST_FLASHWORK, HOST_FLASHWORK + kHostFlashWorkWords);
  }
};

// Byte ranges with the upper end excluded: one 32-bit word at 8, three reals at 64, 72 and 80, and
// one at 96. requestFlash reads those four reals back.
bool streamWorkOutput(int32_t byte) {
  return (byte >= 8 && byte < 12) || (byte >= 64 && byte < 88) || (byte >= 96 && byte < 104);
}
bool flashWorkOutput(int32_t byte) { return byte >= 184 && byte < 312; }

// Compares bytes because the output ranges are byte offsets, so one changed word can add up to
// four entries.
void compareArea(const char* what, const int32_t* now, const std::vector<int32_t>& before, bool (*output)(int32_t),
                 std::vector<std::string>& damage) {
  const auto* a = reinterpret_cast<const unsigned char*>(now);
  const auto* b = reinterpret_cast<const unsigned char*>(before.data());
  for (int32_t i = 0; i < static_cast<int32_t>(before.size() * 4); ++i)
    if (a[i] != b[i] && !output(i)) damage.push_back(std::string(what) + " byte " + std::to_string(i));
}

}  // namespace

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const std::vector<std::string>& reliabilityComponents() {
  static const std::vector<std::string> components = {"74-82-8", "74-98-6", "110-54-3"};
  return components;
}

void setUpReliabilityHost() {
  HostSim_Reset();
  setHostComponents(reliabilityComponents());
}

PropertyResult requestProperty(const PropertyRequest& r) {
  const auto n = static_cast<int32_t>(r.list.size());
  const std::size_t slots = n > 1 ? static_cast<std::size_t>(n) : 1;
  // With two components, code 1 may write both elements, while code 3 may write only the first and
  // the second is checked as untouched. An empty list still gets one slot, so the routine receives
  // a real address.
  const bool componentCode = n != 1 && (r.code == 1 || r.code == 9 || r.code == 22);
  const std::size_t extent = componentCode ? static_cast<std::size_t>(n) : 1;
  Guarded value(slots, kFill), derivative(slots, kFill);
  const std::string name = hostName(r.package);
  const int32_t phase = 0, flag = 0;
  PropertyResult out;
  KOVAX_TAVBRE(name.data(), &r.code, &phase, &flag, r.list.data(), &n, &r.temperature, &r.pressure, r.x.data(),
               r.x2.data(), &r.mode, value.data(), derivative.data(), &out.status);
  value.check("value", extent, out.damage);
  derivative.check("derivative", extent, out.damage);
  out.value.assign(value.data(), value.data() + extent);
  out.derivative.assign(derivative.data(), derivative.data() + extent);
  return out;
}

PropertyResult requestIdealGasEnthalpy(const std::string& package, int32_t component, double temperature) {
  const std::string name = hostName(package);
  const double x = 1.0;
  const int32_t n = 1;
  const int32_t modes[6] = {3, 0, 0, 0, 0, 0};
  // Twelve separate arrays, so that a write to a skipped request's output is reported under its
  // own name. The names start at 14 because the first output is the call's 14th argument.
  std::vector<Guarded> outputs(12, Guarded(1, kFill));
  auto o = [&](int i) { return outputs[static_cast<std::size_t>(i)].data(); };
  PropertyResult out;
  KOVAX_BREIDL(name.data(), &temperature, &x, &x, &n, &component, nullptr, &modes[0], &modes[1], &modes[2], &modes[3],
               &modes[4], &modes[5], o(0), o(1), o(2), o(3), o(4), o(5), o(6), o(7), o(8), o(9), o(10), o(11),
               &out.status);
  // Request 1 writes its value to output 1 and its derivative to output 4; the skipped
  // requests write nothing.
  for (int i = 0; i < 12; ++i)
    outputs[static_cast<std::size_t>(i)].check("BREIDL output " + std::to_string(i + 14), i == 0 || i == 3 ? 1 : 0,
                                               out.damage);
  out.value = {*o(0)};
  out.derivative = {*o(3)};
  return out;
}

FlashResult requestFlash(const FlashRequest& r) {
  const int32_t n = HostSim_ComponentCount();
  const auto un = static_cast<std::size_t>(n);
  // A pool block of guard words before and after the work arrays, so that the snapshot
  // covers a margin on both sides.
  int32_t guardId = 0;
  HostSim_AllocateBlock(8, &guardId);
  HostFlashAreas areas{};
  // Without the areas no call can be made, so the default result goes back: status -99 and empty
  // vectors.
  if (HostSim_LayOutFlashWorkAreas(n, &areas) != 0) return {};
  const int32_t nameBlock = HostSim_NewNameBlock(r.package.c_str());
  const int32_t tailAt = HostSim_AllocateBlock(8, &guardId);
  const std::size_t poolWords = static_cast<std::size_t>(tailAt) + 8;
  for (std::size_t i = 0; i < un; ++i) {
    areas.zFeed[i] = areas.xLiquid[i] = areas.xLiquid1[i] = areas.xLiquid2[i] = areas.yVapour[i] = kFill;
    areas.componentList[i] = -5;
  }
  HostSim_SetStreamWorkReal(72, r.spec1);

  Guarded stream(un + 9, 0.0);
  double total = 0, mw = 0;
  for (std::size_t i = 0; i < un; ++i) {
    stream.data()[i] = r.flows[i];
    total += r.flows[i];
    mw += r.flows[i] * HostSim_ComponentMolecularWeight(static_cast<int32_t>(i) + 1);
  }
  stream.data()[un] = r.totalFlow >= 0 ? r.totalFlow : total;
  stream.data()[un + 3] = r.specificEnthalpy;
  stream.data()[un + 6] = r.specificEntropy;
  // Flows of 1 and 3 with weights 20 and 40 give 140 / 4 = 35. The test on `total` keeps 0 / 0
  // from trapping here, before the routine is even called, when the flows are all zero.
  stream.data()[un + 8] = total > 0 ? mw / total : 0.0;  // the host computes it too, traps and all
  // The inputs were stored after construction; without this copy, check would report them as
  // damage.
  stream.before = stream.cells;
  Guarded kValues(2 * un, kFill);

  HostSnapshot before;
  before.take(poolWords);
  FlashResult out;
  out.status = 12345;
  KOVAX_BREFLSH(stream.data(), nullptr, nullptr, nullptr, &nameBlock, &r.flashCode, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, &r.updateStream, kValues.data(), nullptr, &out.status, &r.spec1, &r.spec2);

  // Pool words the flash owns: five arrays of n reals and the component list.
  auto poolIndex = [&](const void* p) { return static_cast<std::size_t>(static_cast<const int32_t*>(p) - HOST_POOL); };
  std::vector<std::pair<std::size_t, std::size_t>> owned;
  // A real covers two 32-bit pool words: with three components each array owns 6 words and the
  // component list 3.
  for (const double* a : {areas.zFeed, areas.xLiquid, areas.xLiquid1, areas.xLiquid2, areas.yVapour})
    owned.push_back({poolIndex(a), poolIndex(a) + 2 * un});
  owned.push_back({poolIndex(areas.componentList), poolIndex(areas.componentList) + un});
  for (std::size_t w = 0; w < poolWords; ++w) {
    bool mine = false;
    for (const auto& range : owned) mine = mine || (w >= range.first && w < range.second);
    if (!mine && HOST_POOL[w] != before.pool[w]) out.damage.push_back("pool word " + std::to_string(w + 1));
  }
  compareArea("HOST_STREAMWORK", HOST_STREAMWORK, before.streamWork, streamWorkOutput, out.damage);
  compareArea("HOST_FLASHWORK", HOST_FLASHWORK, before.flashWork, flashWorkOutput, out.damage);
  kValues.check("K-values", 2 * un, out.damage);
  // The stream's results (n+1 to n+7) are written only by a successful flash that updates it.
  std::vector<std::string> streamDamage;
  // Passing 0 reports every changed element, and the loop then excuses the results. It takes the
  // index from the text after the last space, so the message made in Guarded::check must keep the
  // number last. With three components, elements 4 to 10 are results.
  stream.check("stream", 0, streamDamage);
  for (const std::string& d : streamDamage) {
    const long index = std::stol(d.substr(d.rfind(' ') + 1));
    const bool result = index >= n + 1 && index <= n + 7;
    if (!(result && out.status == 0 && r.updateStream == 1)) out.damage.push_back(d);
  }
  // These are read whatever the status, so after a refusal they show what the work area then
  // holds.
  out.temperature = HostSim_StreamWorkReal(64);
  out.pressure = HostSim_StreamWorkReal(72);
  out.vapourFraction = HostSim_StreamWorkReal(80);
  out.beta = HostSim_StreamWorkReal(96);
  out.stream.assign(stream.data(), stream.data() + un + 9);
  out.yVapour.assign(areas.yVapour, areas.yVapour + un);
  out.xLiquid1.assign(areas.xLiquid1, areas.xLiquid1 + un);
  return out;
}

}  // namespace kovax::test
