// The CAS table and the link start: KOVAX_INITIALIZE with any count and any table bytes,
// and KOVAX_GETCAS on host component lists whose CAS texts hold any bytes.
#include <cstring>
#include <memory>
#include <string>

#include "common/KovaxCom.h"
#include "fuzz/FuzzHarness.h"
#include "hostsim/HostControl.h"
#include "routines/KovaxRoutines.h"

namespace {

using namespace kovax::fuzz;

// One 16-byte entry: a catalogue number's digits (as the registration leaves them, or with
// its hyphens, or with a stray byte), or any 16 bytes.
std::string pickEntry(FuzzedDataProvider& in) {
  std::string cas = HostSim_CatalogueCas(in.ConsumeIntegralInRange<int32_t>(0, HostSim_CatalogueSize() - 1));
  std::string entry;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      for (char c : cas)
        if (c != '-') entry += c;
      break;
    case 1: entry = cas; break;
    case 2:
      entry = cas;
      entry[in.ConsumeIntegralInRange<std::size_t>(0, entry.size() - 1)] = static_cast<char>(
          in.ConsumeIntegral<uint8_t>());
      break;
    default: entry = in.ConsumeBytesAsString(16); break;
  }
  entry.resize(16, ' ');
  return entry;
}

// A CAS text as the host hands it out: a catalogue number, one with bytes around it, or
// any text of up to 16 bytes.
std::string pickCasText(FuzzedDataProvider& in) {
  std::string cas = HostSim_CatalogueCas(in.ConsumeIntegralInRange<int32_t>(0, HostSim_CatalogueSize() - 1));
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return cas;
    case 1: return in.ConsumeBytesAsString(2) + cas + in.ConsumeBytesAsString(3);
    default: return in.ConsumeRandomLengthString(16);
  }
}

void initializeWithAnyTable(FuzzedDataProvider& in) {
  const int32_t n = in.ConsumeIntegralInRange<int32_t>(-3, 24);
  const std::size_t entries = n > 0 ? static_cast<std::size_t>(n) : 0;
  // Exactly the table's bytes (none for an empty list), so that reading one byte past it is caught.
  std::unique_ptr<char[]> table(new char[16 * entries]);
  for (std::size_t i = 0; i < entries; ++i) std::memcpy(&table[16 * i], pickEntry(in).data(), 16);
  const std::string before(table.get(), 16 * entries);
  int32_t status = -1;
  callWithHostTraps("KOVAX_INITIALIZE", [&] { KOVAX_INITIALIZE(&n, table.get(), &status); });
  if (status != 0 && status != 3) fail("KOVAX_INITIALIZE gave status %d for n = %d", status, n);
  if (std::memcmp(before.data(), table.get(), before.size()) != 0) fail("KOVAX_INITIALIZE wrote into its CAS table");
  // The same list again is the cheap path and keeps the answer.
  int32_t again = -1;
  if (status == 0) {
    callWithHostTraps("KOVAX_INITIALIZE", [&] { KOVAX_INITIALIZE(&n, table.get(), &again); });
    if (again != 0) fail("KOVAX_INITIALIZE gave status %d for the list it had just accepted", again);
  }
}

void registerAnyHostList(FuzzedDataProvider& in) {
  HostSim_Reset();
  const int32_t count = in.ConsumeIntegralInRange<int32_t>(0, 12);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < count; ++i) texts.push_back(pickCasText(in));
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  if (HostSim_SetComponents(count, pointers.data()) != 0) return;
  for (int32_t i = 1; i <= count; ++i)
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
      HostSim_SetComponentStatus(i, in.ConsumeIntegralInRange<int32_t>(-1, 2));
  int32_t ready = -1;
  callWithHostTraps("KOVAX_GETCAS", [&] { KOVAX_GETCAS(&ready); });
  if (ready != 0 && ready != 1) fail("KOVAX_GETCAS answered ready = %d", ready);
  int32_t again = -1;
  callWithHostTraps("KOVAX_GETCAS", [&] { KOVAX_GETCAS(&again); });
  if (again != ready) fail("KOVAX_GETCAS answered %d, then %d on the same list", ready, again);
}

// With the link down and the installation key unreadable the start must refuse with 2.
void initializeWithoutInstallation(FuzzedDataProvider& in) {
  KOVAX_TERMINATE();
  KovaxCom_SetRegistryDenied(1);
  const std::string entry = pickEntry(in);
  const int32_t n = 1;
  int32_t status = -1;
  callWithHostTraps("KOVAX_INITIALIZE", [&] { KOVAX_INITIALIZE(&n, entry.data(), &status); });
  KovaxCom_SetRegistryDenied(0);
  if (status != 2) fail("KOVAX_INITIALIZE gave status %d without an installation, not 2", status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  beginInput();
  FuzzedDataProvider in(data, size);
  const int route = in.ConsumeIntegralInRange<int>(0, 15);
  if (route == 0) {
    initializeWithoutInstallation(in);
  } else if (route % 2 == 1) {
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) KOVAX_TERMINATE();
    initializeWithAnyTable(in);
  } else {
    registerAnyHostList(in);
  }
  return 0;
}
