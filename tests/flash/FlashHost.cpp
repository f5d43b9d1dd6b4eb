/*
 * Runs one flash at a time against the simulated host and reports both its results and its stray
 * writes. Each call begins with layOut, which takes pool blocks and fills them, the buffers and
 * the work areas with one guard pattern. The request's values go in next, and snapshotWorkAreas
 * has to come after them so that inputs count as the baseline. Once the plug-in returns,
 * untouched, readOutcome and findDamage only read what is there. The pool and work areas are
 * globals shared by successive calls; FlashHost itself keeps just the molecular weights, whose
 * count is n(). start must succeed before the first flash.
 */
#include "tests/flash/FlashHost.h"

#include <cstring>
#include <numeric>

#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "interfaces/HostServices.h"
#include "tests/support/PluginRoutines.h"

namespace kovax::test {
namespace {

constexpr unsigned char kGuardByte = 0xA5;  // every guard and every output before the call
// The repeated byte forms an ordinary finite double, not a NaN, so copying it into vectors keeps
// its bits and isGuard can compare bytes.
double guardValue() {
  double value;
  std::memset(&value, kGuardByte, sizeof value);
  return value;
}
bool isGuard(const void* p, std::size_t bytes) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < bytes; ++i)
    if (b[i] != kGuardByte) return false;
  return true;
}

// Pool indices count from 1, and reals overlay integers: RB(4) starts at byte 24, which is also
// IB(7).
double* poolReal(int32_t k) { return reinterpret_cast<double*>(reinterpret_cast<char*>(HOST_POOL) + 8 * (k - 1)); }
int32_t* poolInteger(int32_t k) { return &HOST_POOL[k - 1]; }
char* streamWorkBytes() { return reinterpret_cast<char*>(HOST_STREAMWORK); }
char* flashWorkBytes() { return reinterpret_cast<char*>(HOST_FLASHWORK); }
// Copies the bytes out because the area is declared as integers; a double read through a cast
// pointer would break aliasing rules and might be misaligned.
double streamWorkReal(int offset) {
  double v;
  std::memcpy(&v, streamWorkBytes() + offset, sizeof v);
  return v;
}
double flashWorkReal(int offset) {
  double v;
  std::memcpy(&v, flashWorkBytes() + offset, sizeof v);
  return v;
}

// The byte ranges of the work areas that the flash writes.
struct ByteRange {
  // Half-open: from is included, to is not, so {8, 12} covers bytes 8 to 11.
  int from, to;
};
// In order: the listed-component count, then temperature, pressure and vapour fraction, then beta.
// readOutcome reads these same offsets, so the two must change together.
constexpr ByteRange kStreamWorkOutputs[] = {{8, 12}, {64, 88}, {96, 104}};
// Sixteen doubles, four groups of four phases, as read at the end of readOutcome.
constexpr ByteRange kFlashWorkOutputs[] = {{184, 312}};

bool inRanges(int byte, const ByteRange* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (byte >= ranges[i].from && byte < ranges[i].to) return true;
  return false;
}

// The pool arrays and host arrays of one call, each between guard words.
struct Layout {
  int32_t n = 0;
  // Bases added to the 1-based offsets below; each is one less than the first index of its range,
  // so offset 1 is the leading guard.
  int32_t s1 = 0, s2 = 0;
  int32_t realFirst = 0, realCount = 0;  // RB range laid out, guards included
  int32_t integerFirst = 0, integerCount = 0;
  int32_t offsets[5] = {};           // F15..F19
  int32_t listOffset = 0;            // F26
  std::vector<double> streamBuffer;  // guard, n + 9, guard
  std::vector<double> kValueBuffer;  // guard, n, guard, n, guard
  // 1-based positions of the two K-value arrays inside kValueBuffer.
  int32_t p1 = 0, p2 = 0;
  int32_t nameBlockId = 0, nameLocation = 0;
  // Both copies stay uninitialised until snapshotWorkAreas runs, so untouched and findDamage
  // depend on it.
  unsigned char streamWorkBefore[sizeof(int32_t) * kHostStreamWorkWords];
  unsigned char flashWorkBefore[sizeof(int32_t) * kHostFlashWorkWords];

  double* stream() { return streamBuffer.data() + 1; }
  double* array(int a) { return poolReal(s1 + offsets[a]); }
  int32_t* list() { return poolInteger(s2 + listOffset); }
};

// Returns false when an allocation yields location 0, before anything is written to the pool or
// work areas.
bool layOut(Layout& l, int32_t n, const std::string& package) {
  l.n = n;
  int32_t realsId = 0, listId = 0;
  // One leading guard, then five arrays of n values each followed by a guard; for n = 3 that is 21
  // reals.
  l.realCount = 1 + 5 * (n + 1);
  // Two words per real, plus two spare so the reals still fit when the block starts on an even
  // index and the first word must be skipped.
  const int32_t realsAt = HostSim_AllocateBlock(2 * l.realCount + 2, &realsId);
  const int32_t listAt = HostSim_AllocateBlock(n + 2, &listId);
  // Name block: the name, then two words the flash must not take for part of it.
  l.nameLocation = HostSim_AllocateBlock(4, &l.nameBlockId);
  if (!realsAt || !listAt || !l.nameLocation) return false;

  // RB(k) shares the bytes of IB(2k - 1): the first real is the first whole one in the block.
  l.realFirst = realsAt / 2 + 1;
  l.s1 = l.realFirst - 1;
  for (int32_t k = 0; k < l.realCount; ++k) *poolReal(l.realFirst + k) = guardValue();
  // For n = 3 the offsets are 2, 6, 10, 14 and 18, leaving guards at 1, 5, 9, 13, 17 and 21.
  for (int a = 0; a < 5; ++a) l.offsets[a] = 2 + a * (n + 1);
  l.integerFirst = listAt;
  l.integerCount = n + 2;
  l.s2 = listAt - 1;
  l.listOffset = 2;
  std::memset(poolInteger(l.integerFirst), kGuardByte, sizeof(int32_t) * static_cast<std::size_t>(l.integerCount));

  char name[16];
  // Blanks go in first so a short name is padded: "PR" becomes PR and six blanks. Longer names are
  // cut to 8 characters.
  std::memset(name, ' ', 8);
  std::memcpy(name, package.data(), package.size() < 8 ? package.size() : 8);
  std::memcpy(name + 8, "XXXXYYYY", 8);
  std::memcpy(poolInteger(l.nameLocation), name, 16);

  l.streamBuffer.assign(static_cast<std::size_t>(n) + 11, guardValue());
  l.kValueBuffer.assign(2 * static_cast<std::size_t>(n) + 3, guardValue());
  l.p1 = 2;
  // Skips the leading guard, n values and the middle guard: for n = 3, p2 is 6, element 5 counted
  // from zero.
  l.p2 = n + 3;

  // The fill has to precede the assignments below, which place the bases and offsets the flash
  // reads.
  std::memset(streamWorkBytes(), kGuardByte, sizeof l.streamWorkBefore);
  std::memset(flashWorkBytes(), kGuardByte, sizeof l.flashWorkBefore);
  HOST_STREAMWORK[0] = l.s1;
  HOST_STREAMWORK[1] = l.s2;
  HOST_FLASHWORK[6] = l.p1;
  HOST_FLASHWORK[7] = l.p2;
  for (int a = 0; a < 5; ++a) HOST_FLASHWORK[14 + a] = l.offsets[a];
  HOST_FLASHWORK[25] = l.listOffset;
  return true;
}

void snapshotWorkAreas(Layout& l) {
  std::memcpy(l.streamWorkBefore, streamWorkBytes(), sizeof l.streamWorkBefore);
  std::memcpy(l.flashWorkBefore, flashWorkBytes(), sizeof l.flashWorkBefore);
}

// Collects every violation instead of stopping at the first, naming pool and K-value guards by
// their 1-based positions.
void findDamage(Layout& l, std::vector<std::string>& damage) {
  const int32_t n = l.n;
  // Pool reals: a guard before each array and after the last.
  for (int a = 0; a <= 5; ++a) {
    // The sixth pass checks the guard after the last array; the others check the one just before
    // array a.
    const int32_t k = a < 5 ? l.s1 + l.offsets[a] - 1 : l.s1 + l.offsets[4] + n;
    if (!isGuard(poolReal(k), 8)) damage.push_back("pool real guard RB(" + std::to_string(k) + ")");
  }
  if (!isGuard(poolInteger(l.integerFirst), 4)) damage.push_back("component list guard before");
  if (!isGuard(poolInteger(l.integerFirst + n + 1), 4)) damage.push_back("component list guard after");
  if (!isGuard(&l.streamBuffer.front(), 8)) damage.push_back("stream guard before");
  if (!isGuard(&l.streamBuffer.back(), 8)) damage.push_back("stream guard after");
  for (int32_t at : {0, n + 1, 2 * n + 2}) {
    if (!isGuard(&l.kValueBuffer[static_cast<std::size_t>(at)], 8))
      damage.push_back("K-value array guard at " + std::to_string(at + 1));
  }
  if (std::memcmp(poolInteger(l.nameLocation + 2), "XXXXYYYY", 8) != 0) damage.push_back("name block tail");
  for (int b = 0; b < static_cast<int>(sizeof l.streamWorkBefore); ++b) {
    // The cast matters where char is signed: a fill byte would promote to -91 and never equal the
    // snapshot's 165.
    if (!inRanges(b, kStreamWorkOutputs, std::size(kStreamWorkOutputs)) &&
        static_cast<unsigned char>(streamWorkBytes()[b]) != l.streamWorkBefore[b]) {
      damage.push_back("HOST_STREAMWORK byte " + std::to_string(b));
    }
  }
  for (int b = 0; b < static_cast<int>(sizeof l.flashWorkBefore); ++b) {
    if (!inRanges(b, kFlashWorkOutputs, std::size(kFlashWorkOutputs)) &&
        static_cast<unsigned char>(flashWorkBytes()[b]) != l.flashWorkBefore[b]) {
      damage.push_back("HOST_FLASHWORK byte " + std::to_string(b));
    }
  }
}

std::vector<double> copyOf(const double* p, int32_t n) { return std::vector<double>(p, p + n); }

void readOutcome(Layout& l, FlashOutcome& out) {
  const int32_t n = l.n;
  out.temperature = streamWorkReal(64);
  out.pressure = streamWorkReal(72);
  out.vapourFraction = streamWorkReal(80);
  out.beta = streamWorkReal(96);
  std::memcpy(&out.nListed, streamWorkBytes() + 8, sizeof out.nListed);
  out.zFeed = copyOf(l.array(0), n);
  out.xLiquid = copyOf(l.array(1), n);
  out.xLiquid1 = copyOf(l.array(2), n);
  out.xLiquid2 = copyOf(l.array(3), n);
  out.yVapour = copyOf(l.array(4), n);
  out.kLiquid1 = copyOf(&l.kValueBuffer[static_cast<std::size_t>(l.p1 - 1)], n);
  out.kLiquid2 = copyOf(&l.kValueBuffer[static_cast<std::size_t>(l.p2 - 1)], n);
  out.componentList.assign(l.list(), l.list() + n);
  out.stream = copyOf(l.stream(), n + 9);
  // The area holds vapour, whole liquid, first liquid, second liquid.
  const int bases[4] = {248, 184, 216, 280};
  double* groups[4] = {out.volume, out.enthalpy, out.entropy, out.value11};
  for (int g = 0; g < 4; ++g) {
    groups[g][kVapour] = flashWorkReal(bases[g]);
    groups[g][kWholeLiquid] = flashWorkReal(bases[g] + 8);
    groups[g][kLiquid1] = flashWorkReal(bases[g] + 16);
    groups[g][kLiquid2] = flashWorkReal(bases[g] + 24);
  }
}

// With a length function the text needs no terminator and may contain zero bytes; a null length
// falls back to strlen.
std::vector<std::string> captured(int32_t (*count)(), const char* (*line)(int32_t), int32_t (*length)(int32_t)) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < count(); ++i) {
    const char* text = line(i);
    lines.emplace_back(text, length ? static_cast<std::size_t>(length(i)) : std::strlen(text));
  }
  return lines;
}

}  // namespace

namespace {
// A refused list returns before the weights are cleared, so n() keeps its previous value.
bool setHostComponents(const std::vector<std::string>& casTexts, std::vector<double>& molecularWeights) {
  std::vector<const char*> texts;
  for (const auto& t : casTexts) texts.push_back(t.c_str());
  if (HostSim_SetComponents(static_cast<int32_t>(texts.size()), texts.data()) != 0) return false;
  molecularWeights.clear();
  for (int32_t k = 1; k <= static_cast<int32_t>(casTexts.size()); ++k)
    molecularWeights.push_back(HostSim_ComponentMolecularWeight(k));
  return true;
}

// Every byte the call could have written is as it was before.
bool untouched(Layout& l, const std::vector<double>& streamBefore) {
  // Output arrays held nothing but the fill before the call, so checking for the pattern serves as
  // the comparison. The stream and work areas carry inputs and need saved copies.
  for (int32_t k = 0; k < l.realCount; ++k)
    if (!isGuard(poolReal(l.realFirst + k), 8)) return false;
  if (!isGuard(poolInteger(l.integerFirst), sizeof(int32_t) * static_cast<std::size_t>(l.integerCount))) return false;
  if (!isGuard(l.kValueBuffer.data(), sizeof(double) * l.kValueBuffer.size())) return false;
  if (std::memcmp(l.stream(), streamBefore.data(), sizeof(double) * streamBefore.size()) != 0) return false;
  return std::memcmp(streamWorkBytes(), l.streamWorkBefore, sizeof l.streamWorkBefore) == 0 &&
         std::memcmp(flashWorkBytes(), l.flashWorkBefore, sizeof l.flashWorkBefore) == 0;
}
}  // namespace

// Skips getCas on purpose of the test, yet refreshes the weights, so n() and later layouts follow
// the new list.
void FlashHost::changeComponentListWithoutRegistering(const std::vector<std::string>& casTexts) {
  setHostComponents(casTexts, molecularWeights_);
}

// On failure error is written through without a null check, so callers must pass a valid pointer.
bool FlashHost::start(const std::vector<std::string>& casTexts, std::string* error) {
  std::string loadError;
  const PluginRoutines& plugin = pluginRoutines(&loadError);
  if (!plugin.breflsh || !plugin.getCas || !plugin.terminate) {
    *error = "plug-in not usable:" + loadError;
    return false;
  }
  HostSim_Reset();
  if (!setHostComponents(casTexts, molecularWeights_)) {
    *error = "the simulated host refused the component list";
    return false;
  }
  int32_t registered = 0;
  // Runs after the component list is set, since that list is what it registers; a result other
  // than 1 counts as failure.
  plugin.getCas(&registered);
  if (registered != 1) {
    *error = "KOVAX_GETCAS did not register the component list";
    return false;
  }
  return true;
}

// Flow-weighted mean: flows 1 and 3 with weights 16 and 44 give 148 / 4 = 37. A zero total gives 0
// instead of dividing.
double FlashHost::molecularWeightOf(const std::vector<double>& flows) const {
  double total = 0, mass = 0;
  for (std::size_t i = 0; i < flows.size() && i < molecularWeights_.size(); ++i) {
    total += flows[i];
    mass += flows[i] * molecularWeights_[i];
  }
  return total != 0 ? mass / total : 0;
}

double FlashHost::missing() const { return HOST_RGLOBALS[0]; }
void FlashHost::setMissing(double missing) { HostSim_SetMissingValue(missing); }

FlashOutcome FlashHost::flash(const FlashRequest& request) { return call(request, true); }
FlashOutcome FlashHost::flashWithoutName(const FlashRequest& request) { return call(request, false); }

FlashOutcome FlashHost::call(const FlashRequest& request, bool withName) {
  FlashOutcome out;
  Layout l;
  // On this path only damage is filled and status is still 0, so a test has to look at damage
  // before trusting status.
  if (!layOut(l, n(), request.package)) {
    out.damage.push_back("the pool is full");
    return out;
  }
  double* stream = l.stream();
  for (int32_t i = 0; i < n(); ++i) stream[i] = i < static_cast<int32_t>(request.flows.size()) ? request.flows[i] : 0;
  stream[n()] = request.totalFlow ? *request.totalFlow
                                  : std::accumulate(request.flows.begin(), request.flows.end(), 0.0);
  stream[n() + 3] = request.specificEnthalpy;
  stream[n() + 6] = request.specificEntropy;
  stream[n() + 8] = request.molecularWeight >= 0 ? request.molecularWeight : molecularWeightOf(request.flows);
  // Byte 72 is both input and output. It is set after layOut, whose fill would erase it, and
  // before the snapshot, so an unchanged pressure compares equal.
  std::memcpy(streamWorkBytes() + 72, &request.streamPressure, sizeof(double));
  snapshotWorkAreas(l);
  out.streamBefore = copyOf(stream, n() + 9);
  out.pressureBefore = request.streamPressure;

  // withName false wins over an ID in the request; otherwise a nonzero request ID replaces the
  // block just laid out.
  const int32_t nameId = !withName ? 0 : request.nameBlockId != 0 ? request.nameBlockId : l.nameBlockId;
  const int32_t code = request.flashCode;
  const int32_t update = request.updateStream;
  // Local copies are passed by address, so any write by the flash shows up in spec1After and
  // spec2After while the request stays intact.
  double spec1 = request.spec1, spec2 = request.spec2;
  out.status = request.statusBefore;
  int unused[16] = {};
  HostSim_ClearCaptures();
  pluginRoutines().breflsh(stream, unused, unused, unused, &nameId, &code, unused, unused, unused, unused, unused,
                           unused, &update, l.kValueBuffer.data(), unused, &out.status, &spec1, &spec2);
  out.spec1After = spec1;
  out.spec2After = spec2;
  out.history = captured(HostSim_HistoryCount, HostSim_HistoryLine, HostSim_HistoryLength);
  out.printed = captured(HostSim_PrintedCount, HostSim_PrintedLine, nullptr);
  for (int32_t i = 0; i < HostSim_CallSequenceLength(); ++i) out.services.push_back(HostSim_CallSequenceAt(i));
  out.hostUntouched = untouched(l, out.streamBefore);
  readOutcome(l, out);
  findDamage(l, out.damage);
  return out;
}

int32_t liveEngineObjects() { return ZivAreControl_LiveEngineObjects(); }

void terminatePlugin() {
  // A null routine makes this a no-op, so teardown can follow a failed start.
  if (pluginRoutines().terminate) pluginRoutines().terminate();
}

}  // namespace kovax::test
