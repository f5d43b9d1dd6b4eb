// The engine side of the control API: every operation counts its calls and, only when a
// test has injected something, consults the injections. With nothing injected the cost
// is one relaxed atomic increment and one flag test.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/KovaxCom.h"

namespace zivare::com {

enum class Operation : int {
  GetWorkspace,
  GetEnvironments,
  GetComponentDatabase,
  Item,
  Add,
  GetPropertyPackage,
  GetPhysProp,
  NewPhysProp,
  GetComponentList,
  Load,
  AddComponents,
  CalcComponent,
  CalcComponent_dT,
  CalcInterPhase,
  CalcInterPhase_dT,
  CalcMixture,
  CalcMixture_dT,
  CalcPure,
  CalcPure_dT,
  GetComponents,
  PutComponents,
  PutEnvironment,
  GetComposition,
  PutComposition,
  GetPhaseValue,
  GetValue,
  Solve,
  QueryInterface,
  Run,
  CreateApplication,
  CreateStream,
  CreateFlash,
  Count
};

enum class ObjectClass : int {
  Application,
  Workspace,
  ComponentDatabase,
  Component,
  Environments,
  Environment,
  PropertyPackage,
  ComponentList,
  PhysProp,
  Stream,
  Flash,
  ClassFactory,
  Count
};

const char* operationName(Operation op);

namespace control {

extern std::atomic<int32_t> callCounts[static_cast<int>(Operation::Count)];
extern std::atomic<int32_t> liveObjects[static_cast<int>(ObjectClass::Count)];
extern std::atomic<int32_t> serverLocks;
extern std::atomic<bool> anyInjection;

// Injected failures of an operation: throws EngineError or std::bad_alloc.
void applyInjection(Operation op);

// Counts the call and raises what a test injected for it.
inline void enter(Operation op) {
  callCounts[static_cast<int>(op)].fetch_add(1, std::memory_order_relaxed);
  if (anyInjection.load(std::memory_order_relaxed)) applyInjection(op);
}

// The HRESULT a test set for Item of this CAS number, or S_OK.
HRESULT itemFailure(int32_t casNumber);

double adjustedSlow(Operation op, double value);
inline double adjusted(Operation op, double value) {
  return anyInjection.load(std::memory_order_relaxed) ? adjustedSlow(op, value) : value;
}
std::size_t answerLengthSlow(Operation op, std::size_t length);
inline std::size_t answerLength(Operation op, std::size_t length) {
  return anyInjection.load(std::memory_order_relaxed) ? answerLengthSlow(op, length) : length;
}
bool hasNumberInjection(Operation op);

inline void objectCreated(ObjectClass c) { liveObjects[static_cast<int>(c)].fetch_add(1); }
inline void objectDestroyed(ObjectClass c) { liveObjects[static_cast<int>(c)].fetch_sub(1); }
int32_t liveTotal();

}  // namespace control
}  // namespace zivare::com
