#include "link/BreEnvironmentCache.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/ComOwners.h"
#include "diagnostics/BreDiagnostics.h"
#include "link/BreLinkState.h"

namespace kovax {

namespace {

constexpr std::size_t kNameCapacity = sizeof(BreEnvironment::name);  // with its terminating zero

// Creates the environment of `record`, loads its property package and gives it every
// available component with the full set as its calculator. Each failure is reported here
// and ends the build; the record keeps what was made.
void buildEnvironment(const BreLink& link, BreEnvironment& record) {
  const std::string name = record.name;
  const ComPtr<bre::IBreWorkspace>& workspace = breLinkState().breWorkspace;
  try {
    ComPtr<bre::IBreEnvironments> environments;
    comCall(workspace, &bre::IBreWorkspace::GetEnvironments, environments.put());
    Variant nameValue = Variant::bstr(name);
    Variant missing = Variant::missing();
    comCall(environments, &bre::IBreEnvironments::Add, *nameValue.get(), *missing.get(), record.environment.put());
  } catch (const ComError&) {
    BreFail({"Failed to create BRE environment"});
    return;
  }

  try {
    ComPtr<bre::IBrePropertyPackage> package;
    comCall(record.environment, &bre::IBreEnvironment::GetPropertyPackage, package.put());
    Variant nameValue = Variant::bstr(name);
    Variant missing = Variant::missing();
    comCall(package, &bre::IBrePropertyPackage::Load, *nameValue.get(), *missing.get());
  } catch (const ComError&) {
    // Made in a buffer of its own: the report must not need memory the build may have run out of.
    char text[sizeof kFailedPackageText + sizeof record.name];
    std::snprintf(text, sizeof text, "%s%s", kFailedPackageText, record.name);
    BreFail({text});
    return;
  }

  try {
    ComPtr<bre::IBreComponentList> list;
    comCall(record.environment, &bre::IBreEnvironment::GetComponentList, list.put());
    const auto m = static_cast<std::size_t>(link.availableCount);
    Variant components = Variant::array(SafeArray::objects(bre::IID_IBreComponent, static_cast<ULONG>(m),
                                                           [&](ULONG k) { return link.breComponents[k].get(); }),
                                        VT_DISPATCH);
    comCall(list, &bre::IBreComponentList::AddComponents, *components.get());
    components.clear();

    auto full = std::make_unique<BreComponentSet>();
    full->count = link.availableCount;
    full->hostIndices = link.hostIndexOfBre;
    full->owner = &record;
    record.fullSet = full.get();
    record.componentSets = std::move(full);
    comCall(record.environment, &bre::IBreEnvironment::GetPhysProp, record.fullSet->physProp.put());
  } catch (const ComError&) {
    BreFail({"Failed to create BRE environment"});
  }
}

// A new record for `name` at the head of the link's list, listed whether or not its build
// succeeds.
BreEnvironment& addEnvironment(BreLink& link, const char* name) {
  auto record = std::make_unique<BreEnvironment>();
  std::strncpy(record->name, name, kNameCapacity - 1);
  record->componentCount = link.componentCount;
  BreEnvironment& added = *record;
  record->next = std::move(link.environments);
  link.environments = std::move(record);
  buildEnvironment(link, added);
  return added;
}

// Puts into the set's calculator exactly its components, taken from the environment's own
// component objects in the set's order.
HRESULT ApplyComponents(const BreLink& link, BreComponentSet& set) {
  const BreComponentSet& full = *set.owner->fullSet;
  SafeArray all;
  comCall(full.physProp, &bre::IPhysProp::GetComponents, all.put());
  if (!all.holds(VT_DISPATCH)) throw ComError(DISP_E_TYPEMISMATCH, full.physProp.get(), &bre::IID_IPhysProp);
  const std::size_t available = all.size();

  SafeArray chosen;
  {
    SafeArrayData<IDispatch*> elements(all.get());
    chosen = SafeArray::objects(IID_IDispatch, static_cast<ULONG>(set.count), [&](ULONG k) {
      const int32_t position = link.breIndexOfHost[static_cast<std::size_t>(set.hostIndices[k] - 1)];
      // An engine answering fewer components than it was given: never read past its array.
      if (position < 0 || static_cast<std::size_t>(position) >= available) {
        throw ComError(DISP_E_BADINDEX, full.physProp.get(), &bre::IID_IPhysProp);
      }
      return elements[static_cast<std::size_t>(position)];
    });
  }
  all.reset();

  Variant components = Variant::array(std::move(chosen), VT_DISPATCH);
  const HRESULT hr = set.physProp ? set.physProp->PutComponents(*components.get()) : E_POINTER;
  components.clear();
  if (FAILED(hr)) {
    BreWriteMessage("Error: Failed in PutComponents");
    return E_FAIL;
  }
  return S_OK;
}

// A new calculator of exactly `hostIndices` in the record's environment; raises a ComError,
// and the half-made set goes, when it cannot be made.
std::unique_ptr<BreComponentSet> newComponentSet(const BreLink& link, BreEnvironment& owner, int32_t count,
                                                 const int32_t* hostIndices) {
  auto set = std::make_unique<BreComponentSet>();
  set->count = count;
  if (count > 0) set->hostIndices.assign(hostIndices, hostIndices + count);
  set->owner = &owner;
  comCall(owner.environment, &bre::IBreEnvironment::NewPhysProp, set->physProp.put());
  checkHr(ApplyComponents(link, *set), set->physProp.get(), &bre::IID_IPhysProp);
  return set;
}

bool sameIndices(const BreComponentSet& set, int32_t count, const int32_t* hostIndices) {
  if (set.count != count) return false;
  return count == 0 ||
         std::memcmp(set.hostIndices.data(), hostIndices, sizeof(int32_t) * static_cast<std::size_t>(count)) == 0;
}

BreEnvironment* findRecord(const BreLink& link, const char* name) {
  for (BreEnvironment* record = link.FirstEnvironment(); record; record = record->next.get()) {
    if (std::strcmp(record->name, name) == 0) return record;
  }
  return nullptr;
}

// A record's name is zero-padded to its full size, a package name to nine bytes: equal
// nine bytes are equal names, a longer record name differs at the ninth byte at the latest.
static_assert(sizeof(BreEnvironment::name) >= sizeof(PackageName::text));
BreEnvironment* findRecord(const BreLink& link, const PackageName& name) {
  for (BreEnvironment* record = link.FirstEnvironment(); record; record = record->next.get()) {
    if (std::memcmp(record->name, name.text, sizeof name.text) == 0) return record;
  }
  return nullptr;
}

// Whether host component k (1-based) is one the engine has; numbers outside the list are not.
bool isFound(const BreLink& link, int32_t hostNumber) {
  return hostNumber >= 1 && hostNumber <= link.componentCount &&
         link.available[static_cast<std::size_t>(hostNumber - 1)] != 0;
}

// The set whose calculator holds exactly those components in the record's environment,
// made once; for one component the full set.
BreComponentSet* GetComponentSet(const BreLink& link, BreEnvironment& record, int32_t count,
                                 const int32_t* hostIndices) {
  if (count < 0) {
    char text[128];
    std::snprintf(text, sizeof text, "Error: Component count %d in component list is negative",
                  static_cast<int>(count));
    BreWriteMessage(text);
    return nullptr;
  }
  // A set is made only for a list whose components were all found, and what was found
  // stays so for the link's life: a list of a set already made needs no check.
  BreComponentSet* made = nullptr;
  if (count != 1) {
    // The full set, asked for by every flash, is the oldest and so the last in the list: try it first.
    if (record.fullSet && sameIndices(*record.fullSet, count, hostIndices)) made = record.fullSet;
    for (BreComponentSet* set = record.componentSets.get(); set && !made; set = set->next.get())
      if (set != record.fullSet && sameIndices(*set, count, hostIndices)) made = set;
  }
  if (!made && FAILED(CheckComponentsFound(count, hostIndices))) return nullptr;
  // A record whose build failed is never used: its missing parts are an empty reference.
  if (!record.environment || !record.fullSet || !record.fullSet->physProp) {
    throw ComError(E_POINTER, record.environment.get(), &bre::IID_IBreEnvironment);
  }
  // One component is addressed by its position in the full set.
  if (count == 1) return record.fullSet;
  if (made) return made;
  std::unique_ptr<BreComponentSet> added = newComponentSet(link, record, count, hostIndices);
  added->next = std::move(record.componentSets);
  record.componentSets = std::move(added);
  return record.componentSets.get();
}

ComPtr<bre::IPhysProp> shareCalculator(const BreComponentSet* set) {
  return ComPtr<bre::IPhysProp>::share(set ? set->physProp.get() : nullptr);
}

// The set for a package name: its record found or built, then the pure request of a built
// record straight to the full set, any other through the component-set lookup.
BreComponentSet* lookUpSet(BreLink& link, const PackageName& name, int32_t count, const int32_t* hostIndices) {
  BreEnvironment* record = findRecord(link, name);
  if (!record) record = &addEnvironment(link, name.text);
  BreComponentSet* full = record->fullSet;
  if (count == 1 && full && full->physProp && record->environment && isFound(link, hostIndices[0])) return full;
  return GetComponentSet(link, *record, count, hostIndices);
}

BreLink& currentLink() {
  BreLink* link = breLinkState().breLink.get();
  if (!link) throw ComError(E_POINTER);
  return *link;
}

}  // namespace

PackageName PackageNameOf(const char* name8) {
  PackageName name{};
  for (int i = 0; i < 8 && name8[i] != ' ' && name8[i] != '\0'; ++i) name.text[i] = name8[i];
  return name;
}

ComPtr<bre::IPhysProp> GetPhysPropPtr(const char* name, int32_t count, const int32_t* hostIndices, int32_t* status) {
  *status = 0;
  BreLink& link = currentLink();
  if (std::strlen(name) >= kNameCapacity) {
    char text[160];
    std::snprintf(text, sizeof text, "Error: Property package name %.40s... is longer than %d characters", name,
                  static_cast<int>(kNameCapacity - 1));
    BreWriteMessage(text);
    throw ComError(E_INVALIDARG);
  }
  BreEnvironment* record = findRecord(link, name);
  if (!record) record = &addEnvironment(link, name);
  return shareCalculator(GetComponentSet(link, *record, count, hostIndices));
}

ComPtr<bre::IPhysProp> GetPhysPropPtr(const PackageName& name, int32_t count, const int32_t* hostIndices,
                                      int32_t* status) {
  *status = 0;
  return shareCalculator(lookUpSet(currentLink(), name, count, hostIndices));
}

bre::IPhysProp* LookUpPhysProp(HostPackageName name, int32_t count, const int32_t* hostIndices, int32_t* status) {
  *status = 0;
  BreLink& link = currentLink();
  BreComponentSet* set = lookUpSet(link, PackageNameOf(name.chars), count, hostIndices);
  if (!set) return nullptr;
  link.lastLookup.Remember(name.chars, count, hostIndices, *set);
  return set->physProp.get();
}

ComPtr<bre::IPhysProp> LookUpPhysPropPtr(const HostPackageName& name, int32_t count, const int32_t* hostIndices,
                                         int32_t* status) {
  return ComPtr<bre::IPhysProp>::share(LookUpPhysProp(name, count, hostIndices, status));
}

BreEnvironment* FindEnvironment(const char* name) {
  const BreLink* link = breLinkState().breLink.get();
  return link ? findRecord(*link, name) : nullptr;
}

BreEnvironment* FindEnvironment(const PackageName& name) {
  const BreLink* link = breLinkState().breLink.get();
  return link ? findRecord(*link, name) : nullptr;
}

HRESULT CheckComponentsFound(int32_t count, const int32_t* hostIndices) {
  const BreLink* link = breLinkState().breLink.get();
  const int32_t n = link ? link->ComponentCount() : 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t hostNumber = hostIndices[k];
    // A number outside the host's list has no engine counterpart either.
    if (hostNumber < 1 || hostNumber > n || !link->IsAvailable(hostNumber)) {
      char text[128];
      std::snprintf(text, sizeof text, "Error: Component number %d in component list not found in ZivAre database",
                    static_cast<int>(hostNumber));
      BreWriteMessage(text);
      return E_FAIL;
    }
  }
  return S_OK;
}

}  // namespace kovax
