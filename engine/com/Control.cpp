// Injections and counters behind the control API.
#include "engine/com/Control.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "engine/com/EngineErrors.h"
#include "engine/com/ZivAreControl.h"

namespace zivare::com {
namespace {

// Count stands last in each enum, so its value is the number of real entries before it.
constexpr int kOperations = static_cast<int>(Operation::Count);
constexpr int kClasses = static_cast<int>(ObjectClass::Count);

// Indexed by the value of Operation, so the order must match the enum exactly. A name missing at
// the end would leave a null pointer that operationIndex hands to strcmp. Control API callers pass
// these strings, including the "Create:" forms, which differ from the enumerator names.
const char* const kOperationNames[kOperations] = {"GetWorkspace",
                                                  "GetEnvironments",
                                                  "GetComponentDatabase",
                                                  "Item",
                                                  "Add",
                                                  "GetPropertyPackage",
                                                  "GetPhysProp",
                                                  "NewPhysProp",
                                                  "GetComponentList",
                                                  "Load",
                                                  "AddComponents",
                                                  "CalcComponent",
                                                  "CalcComponent_dT",
                                                  "CalcInterPhase",
                                                  "CalcInterPhase_dT",
                                                  "CalcMixture",
                                                  "CalcMixture_dT",
                                                  "CalcPure",
                                                  "CalcPure_dT",
                                                  "GetComponents",
                                                  "PutComponents",
                                                  "PutEnvironment",
                                                  "GetComposition",
                                                  "PutComposition",
                                                  "GetPhaseValue",
                                                  "GetValue",
                                                  "Solve",
                                                  "QueryInterface",
                                                  "Run",
                                                  "Create:Application",
                                                  "Create:Stream",
                                                  "Create:Flash"};

// Indexed by the value of ObjectClass, in the same order as that enum.
const char* const kClassNames[kClasses] = {"Application",     "Workspace",     "ComponentDatabase",
                                           "Component",       "Environments",  "Environment",
                                           "PropertyPackage", "ComponentList", "PhysProp",
                                           "Stream",          "Flash",         "ClassFactory"};

enum class Failure { None, Hresult, BadAlloc };

// What a test asked of one operation. The failure, the short answer and the non-finite answer are
// independent, so one operation can carry all three; the defaults mean nothing is injected.
struct Injection {
  Failure failure = Failure::None;
  HRESULT hr = S_OK;
  int32_t onCall = 0;  // 0: every call
  int32_t seen = 0;    // calls since the injection was set
  // Negative means no shortening; 0 is a real request for an empty answer.
  int32_t shortLength = -1;
  int32_t nonFinite = -1;  // 0 NaN, 1 +infinity
};

struct ItemFailure {
  int32_t cas;
  HRESULT hr;
};

// The lock guards every other member; the code that reads or changes them takes it first.
struct Injections {
  std::mutex lock;
  Injection operations[kOperations];
  ItemFailure items[16];
  int itemCount = 0;
};

// A local static is built on first use, and the language makes that safe when several threads
// arrive together.
Injections& injections() {
  static Injections table;
  return table;
}

// Gives -1 for a null or unknown name, which the exported functions pass on as their failure
// answer. The match is exact, including case.
int operationIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kOperations; ++i)
    if (std::strcmp(name, kOperationNames[i]) == 0) return i;
  return -1;
}

std::string hex(HRESULT hr) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  const uint32_t v = static_cast<uint32_t>(hr);
  // Takes four bits at a time from the top, so there are always eight digits: 0x80040301 gives 8,
  // 0, 0, 4, 0, 3, 0, 1.
  for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
  return s;
}

}  // namespace

const char* operationName(Operation op) { return kOperationNames[static_cast<int>(op)]; }

namespace control {

// These are atomics outside the injection lock, so counting a call or an object never waits for
// it.
std::atomic<int32_t> callCounts[kOperations];
std::atomic<int32_t> liveObjects[kClasses];
std::atomic<int32_t> serverLocks{0};
std::atomic<bool> anyInjection{false};

// Reached from enter when the flag is up, which may be due to another operation, so finding
// nothing to do here is normal.
void applyInjection(Operation op) {
  Failure failure;
  HRESULT hr;
  {
    Injections& t = injections();
    std::lock_guard<std::mutex> guard(t.lock);
    Injection& in = t.operations[static_cast<int>(op)];
    if (in.failure == Failure::None) return;
    ++in.seen;
    // With onCall 3, the first two calls after the injection pass, the third fails and later ones
    // pass again. With 0 each call fails.
    if (in.onCall != 0 && in.seen != in.onCall) return;
    failure = in.failure;
    hr = in.hr;
  }
  // The choice was copied out above, so the lock is already released when the message is built and
  // the exception thrown.
  if (failure == Failure::BadAlloc) throw std::bad_alloc();
  throw EngineError(hr, std::string(operationName(op)) + " failed with " + hex(hr) +
                            " because the test control API asked for it");
}

HRESULT itemFailure(int32_t casNumber) {
  // The flag spares the lock when no test has injected anything.
  if (!anyInjection.load(std::memory_order_relaxed)) return S_OK;
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  // The first matching entry decides if a number was added twice.
  for (int i = 0; i < t.itemCount; ++i)
    if (t.items[i].cas == casNumber) return t.items[i].hr;
  return S_OK;
}

bool hasNumberInjection(Operation op) {
  if (!anyInjection.load(std::memory_order_relaxed)) return false;
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.operations[static_cast<int>(op)].nonFinite >= 0;
}

// Replaces a computed number with the NaN or infinity a test asked for; any other state returns
// the value untouched.
double adjustedSlow(Operation op, double value) {
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  switch (t.operations[static_cast<int>(op)].nonFinite) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    default: return value;
  }
}

std::size_t answerLengthSlow(Operation op, std::size_t length) {
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  const int32_t shortLength = t.operations[static_cast<int>(op)].shortLength;
  // An answer is only ever shortened: for length 5, a request of 3 gives 3, while 5 or 7 gives 5.
  // The sign is tested first because a negative number cast to size_t would become huge.
  if (shortLength < 0 || static_cast<std::size_t>(shortLength) >= length) return length;
  return static_cast<std::size_t>(shortLength);
}

// Each counter is read separately, so the sum is exact only while no other thread creates or
// destroys objects.
int32_t liveTotal() {
  int32_t total = 0;
  for (const auto& c : liveObjects) total += c.load();
  return total;
}

}  // namespace control
}  // namespace zivare::com

using namespace zivare::com;

namespace {

// Shared path of the exported setters for operations: finds the entry, applies the change under
// the lock and answers 0, or -1 with nothing changed when the name is unknown.
template <class Change>
int32_t changeOperation(const char* operation, Change change) {
  const int i = operationIndex(operation);
  if (i < 0) return -1;
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  change(t.operations[i]);
  // Raised under the same lock that Reset holds while clearing, so the flag and the table cannot
  // end up contradicting each other.
  control::anyInjection.store(true);
  return 0;
}

}  // namespace

KOVAX_EXTERN_C int32_t ZivAreControl_FailOperation(const char* operation, int32_t hr, int32_t onCall) {
  // A success code would make the operation succeed with its outputs unset.
  if (SUCCEEDED(static_cast<HRESULT>(hr))) return -1;
  return changeOperation(operation, [&](Injection& in) {
    in.failure = Failure::Hresult;
    in.hr = static_cast<HRESULT>(hr);
    in.onCall = onCall;
    // Restarting the count makes onCall relative to this request, not to calls made earlier.
    in.seen = 0;
  });
}

KOVAX_EXTERN_C int32_t ZivAreControl_ThrowBadAlloc(const char* operation, int32_t onCall) {
  return changeOperation(operation, [&](Injection& in) {
    in.failure = Failure::BadAlloc;
    in.onCall = onCall;
    in.seen = 0;
  });
}

KOVAX_EXTERN_C int32_t ZivAreControl_FailItem(int32_t casNumber, int32_t hr) {
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  // The table holds 16 entries; when it is full the request is refused and only Reset makes room.
  if (t.itemCount == static_cast<int>(sizeof t.items / sizeof t.items[0])) return -1;
  t.items[t.itemCount++] = ItemFailure{casNumber, static_cast<HRESULT>(hr)};
  control::anyInjection.store(true);
  return 0;
}

KOVAX_EXTERN_C int32_t ZivAreControl_ShortAnswer(const char* operation, int32_t elements) {
  if (elements < 0) return -1;
  // Sets only this field, so a failure already injected for the operation stays in force.
  return changeOperation(operation, [&](Injection& in) { in.shortLength = elements; });
}

KOVAX_EXTERN_C int32_t ZivAreControl_NonFiniteAnswer(const char* operation, int32_t kind) {
  if (kind != 0 && kind != 1) return -1;
  return changeOperation(operation, [&](Injection& in) { in.nonFinite = kind; });
}

// Includes calls that an injection made fail, since enter counts before it consults the
// injections.
KOVAX_EXTERN_C int32_t ZivAreControl_CallCount(const char* operation) {
  const int i = operationIndex(operation);
  return i < 0 ? -1 : control::callCounts[i].load();
}

// A null or empty name asks for the total over all classes, factories included; an unknown name
// gives -1.
KOVAX_EXTERN_C int32_t ZivAreControl_LiveObjects(const char* className) {
  if (!className || !*className) return control::liveTotal();
  for (int i = 0; i < kClasses; ++i)
    if (std::strcmp(className, kClassNames[i]) == 0) return control::liveObjects[i].load();
  return -1;
}

KOVAX_EXTERN_C int32_t ZivAreControl_LiveEngineObjects() {
  // Leaves out class factories, which a client may hold without holding any engine object.
  return control::liveTotal() - control::liveObjects[static_cast<int>(ObjectClass::ClassFactory)].load();
}

KOVAX_EXTERN_C int32_t ZivAreControl_ServerLocks() { return control::serverLocks.load(); }

// Clears injections and call counts. Live-object counts and server locks stay, because they follow
// objects and locks that still exist; zeroing them would make later releases drive them negative.
KOVAX_EXTERN_C void ZivAreControl_Reset() {
  Injections& t = injections();
  std::lock_guard<std::mutex> guard(t.lock);
  control::anyInjection.store(false);
  for (Injection& in : t.operations) in = Injection{};
  t.itemCount = 0;
  for (auto& c : control::callCounts) c.store(0);
}
