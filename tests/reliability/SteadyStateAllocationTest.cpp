// Property requests and flashes once the link is warm (environment, calculators and the
// engine's workspaces made by a first call) allocate nothing in the plug-in or the engine
// beyond what every call makes and destroys: a property request its composition arrays,
// a flash its feed composition, the phase compositions the engine hands back and its
// stream and flash objects. The engine's own flash allocates nothing but those arrays, and
// called directly, for any pair of specifications searched, nothing at all. Counted with a
// replaced global allocator; natively the COM layer's count of arrays made shows that no
// array more is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ComCall.h"
#include "common/ComOwners.h"
#include "common/KovaxCom.h"
#include "engine/thermo/equilibrium/Flash.h"
#include "hostsim/HostControl.h"
#include "hostsim/HostWorkAreas.h"
#include "link/BreEnvironmentCache.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/AllocationHooks.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

// A natural gas of ten components (N2, CO2, C1 to C6), two-phase at 220 K and 5 MPa.
const std::vector<std::string> kGas = {"7727-37-9", "124-38-9", "74-82-8", "74-84-0",  "74-98-6",
                                       "75-28-5",   "106-97-8", "78-78-4", "109-66-0", "110-54-3"};
const std::vector<double> kFeed = {0.01, 0.015, 0.85, 0.06, 0.03, 0.008, 0.01, 0.005, 0.004, 0.008};
constexpr int kRepeats = 20;

struct Counted {
  long heap = 0;    // operator new, and natively malloc, calloc and realloc, per call rounded up
  long arrays = 0;  // SAFEARRAYs made (natively; -1 where the COM layer is the system's)
};

long arraysMade() {
#if defined(_WIN32)
  return -1;
#else
  return KovaxCom_Counters().createdSafeArrays;
#endif
}

// kRepeats calls after as many to warm up, counted per call. The host's records of the
// warm-up calls are cleared with their room kept, so that the host itself allocates
// nothing for the counted ones.
template <class Call>
Counted perCall(Call&& call) {
  for (int k = 0; k < kRepeats; ++k) call();
  HostSim_ClearCaptures();
  const long arraysBefore = arraysMade();
  startCountingAllocations();
  for (int k = 0; k < kRepeats; ++k) call();
  const AllocationCount a = stopCountingAllocations();
  Counted c;
  // Natively operator new allocates through the counted malloc: the malloc count is then
  // every allocation, each once. Any allocation in the counted calls counts.
  const long made = countsMalloc() ? a.mallocFamily : a.operatorNew;
  c.heap = (made + kRepeats - 1) / kRepeats;
  c.arrays = arraysBefore < 0 ? -1 : (arraysMade() - arraysBefore) / kRepeats;
  return c;
}

class SteadyStateAllocationTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    startLink(kGas);
    HostSim_SetMissingValue(1.0e35);
    for (int32_t i = 0; i < n_; ++i) list_.push_back(i + 1);
  }

  int32_t tavbre(int32_t id, int32_t mode) {
    const char name[8] = {'P', 'R', ' ', ' ', ' ', ' ', ' ', ' '};
    const int32_t phase = 0, flag = 0;
    const double T = temperature_ += 0.25, P = 5.0e6;
    int32_t status = -1;
    KOVAX_TAVBRE(name, &id, &phase, &flag, list_.data(), &n_, &T, &P, kFeed.data(), x2_.data(), &mode, value_,
                 derivative_, &status);
    return status;
  }

  int32_t n_ = static_cast<int32_t>(kGas.size());
  std::vector<int32_t> list_;
  std::vector<double> x2_ = {0.02, 0.02, 0.5, 0.2, 0.1, 0.05, 0.04, 0.03, 0.02, 0.02};
  double temperature_ = 300.0;
  double value_[10] = {}, derivative_[10] = {};
};

TEST_F(SteadyStateAllocationTest, PropertyRequestsAllocateOnlyTheirArrays) {
  struct Case {
    const char* what;
    int32_t id, mode;
    long arrays;  // composition arrays per request, and the engine's answer array of a per-component code
  };
  const Case cases[] = {
      {"mixture enthalpy and derivative", 3, 3, 1},
      {"fugacity coefficients per component, value and derivative", 1, 3, 3},
      {"tangent-plane distance of two compositions", 10, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t status = -1;
    const Counted counted = perCall([&] { status = tavbre(c.id, c.mode); });
    EXPECT_EQ(status, 0);
    if (counted.arrays >= 0) {
      EXPECT_EQ(counted.arrays, c.arrays);
    }
    EXPECT_LE(counted.heap, c.arrays) << "allocations beyond the arrays made and destroyed";
    RecordProperty(std::string("allocations_per_request_id_") + std::to_string(c.id), std::to_string(counted.heap));
  }
}

TEST_F(SteadyStateAllocationTest, IdealGasRequestsAllocateNothing) {
  const char name[8] = {'P', 'R', ' ', ' ', ' ', ' ', ' ', ' '};
  const int32_t one = 1, component = 3, modes[6] = {3, 3, 3, 3, 3, 3};
  const double x = 1.0;
  double v[6] = {}, d[6] = {};
  int32_t status = -1;
  const Counted counted = perCall([&] {
    const double T = temperature_ += 0.25;
    KOVAX_BREIDL(name, &T, &x, &x, &one, &component, nullptr, &modes[0], &modes[1], &modes[2], &modes[3], &modes[4],
                 &modes[5], &v[0], &v[1], &v[2], &d[0], &d[1], &d[2], &v[3], &v[4], &v[5], &d[3], &d[4], &d[5],
                 &status);
  });
  EXPECT_EQ(status, 0);
  if (counted.arrays >= 0) {
    EXPECT_EQ(counted.arrays, 0);
  }
  EXPECT_EQ(counted.heap, 0);
}

// The engine's own calls for one T-P flash: Solve on a stream given its environment and
// feed once, then the read-back of every phase present.
struct DirectFlash {
  ComPtr<bre::IBreStream> stream;
  ComPtr<bre::IBreFlash> flash;
  ComPtr<bre::IPhysProp> calculator;
  HRESULT hr = S_OK;

  void operator()() {
    Variant T = Variant::r8(220.0), P = Variant::r8(5.0e6), missing = Variant::missing();
    LONG iterations = 0;
    hr |= flash->Solve(0, T.value(), 1, P.value(), stream.get(), missing.value(), &iterations);
    double amounts[3] = {}, t = 0, p = 0;
    for (LONG code = 2; code <= 4; ++code) hr |= stream->GetValue(code, &amounts[code - 2]);
    hr |= stream->GetValue(0, &t);
    hr |= stream->GetValue(1, &p);
    for (LONG phase = 0; phase < 3; ++phase) {
      if (!(amounts[phase] > 0)) continue;
      SafeArray x;
      hr |= stream->GetComposition(phase, x.put());
      SAFEARRAY* xa = x.get();
      for (LONG property : {3L, 5L, 6L}) {
        LONG info = 0;
        double value = 0;
        hr |= calculator->CalcMixture(property, phase, 0, &info, t, p, &xa, &value);
      }
      double q = 0;
      hr |= stream->GetPhaseValue(11, phase, &q);
    }
  }
};

TEST_F(SteadyStateAllocationTest, FlashAllocatesOnlyItsArraysAndEngineObjects) {
  HostFlashAreas areas{};
  ASSERT_EQ(HostSim_LayOutFlashWorkAreas(n_, &areas), 0);
  int32_t nameBlock = HostSim_NewNameBlock("PR");
  std::vector<double> stream(static_cast<std::size_t>(n_) + 9, 0.0), kValues(2 * static_cast<std::size_t>(n_));
  double molecularWeight = 0.0;
  for (int32_t i = 0; i < n_; ++i) {
    stream[static_cast<std::size_t>(i)] = kFeed[static_cast<std::size_t>(i)];
    molecularWeight += kFeed[static_cast<std::size_t>(i)] * HostSim_ComponentMolecularWeight(i + 1);
  }
  stream[static_cast<std::size_t>(n_)] = 1.0;
  stream[static_cast<std::size_t>(n_) + 8] = molecularWeight;
  const int32_t code = 2, update = 1;
  const double T = 220.0, P = 5.0e6;
  int32_t status = -1;
  const Counted plugin = perCall([&] {
    KOVAX_BREFLSH(stream.data(), nullptr, nullptr, nullptr, &nameBlock, &code, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, &update, kValues.data(), nullptr, &status, &T, &P);
  });
  ASSERT_EQ(status, 0);
  ASSERT_GT(stream[static_cast<std::size_t>(n_) + 4], 0.0);  // two phases were read
  ASSERT_LT(stream[static_cast<std::size_t>(n_) + 4], 1.0);

  // The same flash made directly on the plug-in's environment and calculator.
  DirectFlash direct;
  direct.calculator = calculator("PR", list_);
  const BreEnvironment* record = FindEnvironment(PackageNameOf("PR      "));
  ASSERT_TRUE(direct.calculator && record && record->environment);
  checkHr(CoCreateInstance(bre::CLSID_BreStream, nullptr, CLSCTX_INPROC_SERVER, bre::IID_IBreStream,
                           direct.stream.putVoid()));
  checkHr(
      CoCreateInstance(bre::CLSID_BreFlash, nullptr, CLSCTX_INPROC_SERVER, bre::IID_IBreFlash, direct.flash.putVoid()));
  comCall(direct.stream, &bre::IBreStream::PutEnvironment, record->environment.get());
  {
    SafeArray feed = SafeArray::vector(VT_R8, static_cast<ULONG>(n_));
    SafeArrayData<double> data(feed.get());
    for (int32_t i = 0; i < n_; ++i) data[static_cast<std::size_t>(i)] = kFeed[static_cast<std::size_t>(i)];
    SAFEARRAY* feedArray = feed.get();
    comCall(direct.stream, &bre::IBreStream::PutComposition, LONG{5}, &feedArray);
  }
  const Counted engine = perCall(direct);
  ASSERT_EQ(direct.hr, S_OK);
  // Its only allocations are the phase compositions it hands back, and natively not even
  // those: the COM layer makes them from blocks its destroyed arrays left.
  EXPECT_LE(engine.heap, engine.arrays >= 0 ? engine.arrays : 0) << "allocations in the engine's own flash";
  RecordProperty("engine_allocations_per_flash", std::to_string(engine.heap));
  RecordProperty("plugin_flash_allocations_per_flash", std::to_string(plugin.heap));

  // Beyond the engine's own calls a flash makes its feed composition, and the stream and
  // flash objects (the stream with its copy of the feed), all released before it returns.
  constexpr long kFeedArray = 1, kStreamAndItsFeed = 2, kFlashObject = 1;
  if (plugin.arrays >= 0) {
    EXPECT_EQ(plugin.arrays - engine.arrays, kFeedArray);
  }
  EXPECT_LE(plugin.heap - engine.heap, kFeedArray + kStreamAndItsFeed + kFlashObject)
      << "allocations beyond the engine's own flash (" << engine.heap << " per flash) and the flash's own objects";
}

// The engine's own flash of each specification pair, once its storage is warm and its result
// kept from flash to flash: the searches along T or P and the bubble and dew points work in
// storage each thread keeps, and allocate nothing.
TEST_F(SteadyStateAllocationTest, EngineFlashOfEachPairAllocatesNothing) {
  using namespace zivare::thermo;
  std::vector<const Component*> components;
  for (long cas : {7727379L, 124389L, 74828L, 74840L, 74986L, 75285L, 106978L, 78784L, 109660L, 110543L})
    components.push_back(ComponentDatabase::instance().find(cas));
  const Mixture gas(*PropertyPackage::find("PR"), components);
  FlashResult r;
  flash(gas, kFeed, {SpecType::Temperature, 220.0}, {SpecType::Pressure, 5.0e6}, r);
  ASSERT_GT(r.phases[0].amount, 0.0);
  ASSERT_LT(r.phases[0].amount, 1.0);
  const double H = r.H, S = r.S, beta = r.phases[0].amount;
  const FlashSpec t{SpecType::Temperature, 220.0}, p{SpecType::Pressure, 5.0e6};
  const struct {
    const char* pair;
    FlashSpec a, b;
  } cases[] = {
      {"T-P", t, p},
      {"P-H", p, {SpecType::Enthalpy, H}},
      {"P-S", p, {SpecType::Entropy, S}},
      {"T-H", t, {SpecType::Enthalpy, H}},
      {"P-VF", p, {SpecType::VapourFraction, beta}},
      {"T-VF", t, {SpecType::VapourFraction, beta}},
      {"bubble point", {SpecType::Pressure, 2.0e6}, {SpecType::VapourFraction, 0.0}},
      {"dew point", {SpecType::Pressure, 2.0e6}, {SpecType::VapourFraction, 1.0}},
      {"bubble point at T", {SpecType::Temperature, 180.0}, {SpecType::VapourFraction, 0.0}},
      {"dew point at T", {SpecType::Temperature, 250.0}, {SpecType::VapourFraction, 1.0}},
  };
  for (const auto& c : cases) {
    const Counted counted = perCall([&] { flash(gas, kFeed, c.a, c.b, r); });
    EXPECT_EQ(counted.heap, 0) << c.pair;
  }
}

}  // namespace
}  // namespace kovax::test
