// KOVAX_CALCULATE: one property request on one host component list at one temperature and
// pressure, answered by the engine's property calculator; internal, not exported, every
// argument by address as the host has them.
//
// The request itself is BreCalculate, inline: KOVAX_TAVBRE and KOVAX_BREIDL make it in their
// own bodies, so that the common request (a calculator already looked up, then the mixture
// operations or the pure ones) costs no call of fifteen arguments and no frame of its own.
// What only a rarer request needs stays out of line, in KovaxCalculate.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ComError.h"
#include "common/KovaxCall.h"
#include "interfaces/BreInterfaces.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLinkState.h"
#include "properties/BreComposition.h"
#include "properties/BrePropertyCodes.h"

namespace kovax {

// Whether a request of n components can be served at all: a link exists and n is not
// negative. A request that cannot is refused before anything is looked up or made.
// Numbers outside the map are refused by the lookup itself. Inline: every request asks.
inline bool BreLinkCanServe(int32_t n) { return breLinkState().breLink && n >= 0; }

namespace calculation {

// kind: 1 value, 2 temperature derivative, 3 both; any other value computes nothing.
inline bool asksValue(int32_t kind) { return kind == 1 || kind == 3; }
inline bool asksDerivative(int32_t kind) { return kind == 2 || kind == 3; }

// The parts out of line, each a path the common request does not take.
// No calculator for the request: its text, status 4.
void reportNoCalculator(int32_t* status);
// A failed pure, mixture or other operation: its text, status 4. Which: one of the
// operation texts of KovaxCalculate.cpp.
enum class Failed { Pure, PureDerivative, Mixture, MixtureDerivative };
void reportFailure(Failed which, int32_t* status);
// The last operation of a request of several components failed: its HRESULT, raised to
// the general handler.
[[noreturn]] void raise(HRESULT hr, bre::IPhysProp* pp);
// The per-component and the inter-phase codes, and the codes of no family.
void calculateOtherFamily(bre::IPhysProp* pp, int32_t code, int32_t phase, double T, double P, int32_t n,
                          BreComposition& x, const double* x2, int32_t kind, double* value, double* derivative,
                          double missing, int32_t* status);
// The general handler: its texts, status 1 and host error 4; hr null for a failure that
// is not a COM error. Nothing leaves it.
void reportGeneralFailure(const HRESULT* hr, int32_t* status) noexcept;

// One component: value and derivative from the pure operations, the component addressed by
// its position in the full set. A failure is reported here and goes no further.
inline void calculatePure(bre::IPhysProp* pp, LONG code, LONG phase, double T, double P, LONG position, int32_t kind,
                          double* value, double* derivative, int32_t* status) {
  LONG info = 0;  // shared by both operations, never read
  if (asksValue(kind) && FAILED(pp->CalcPure(code, phase, 0, &info, T, P, position, value)))
    reportFailure(Failed::Pure, status);
  if (asksDerivative(kind) && FAILED(pp->CalcPure_dT(code, phase, 0, &info, T, P, position, derivative)))
    reportFailure(Failed::PureDerivative, status);
}

// The mixture operations, the common request: the value and the derivative called one
// after the other. An unusable composition gives the missing value and calls nothing. If
// the last operation called failed, its HRESULT is raised to the general handler.
inline void calculateMixture(bre::IPhysProp* pp, LONG code, LONG phase, double T, double P, BreComposition& x,
                             int32_t kind, double* value, double* derivative, const double* missing, int32_t* status) {
  LONG info = 0;  // shared by both operations, never read
  HRESULT last = S_OK;
  if (asksValue(kind)) {
    if (x.unusable) {
      *value = *missing;
    } else if (FAILED(last = pp->CalcMixture(code, phase, 0, &info, T, P, x.address(), value))) {
      reportFailure(Failed::Mixture, status);
    }
  }
  if (asksDerivative(kind)) {
    if (x.unusable) {
      *derivative = *missing;
    } else if (FAILED(last = pp->CalcMixture_dT(code, phase, 0, &info, T, P, x.address(), derivative))) {
      reportFailure(Failed::MixtureDerivative, status);
    }
  }
  if (FAILED(last)) raise(last, pp);
}

}  // namespace calculation

// The request: the calculator for the package name and the component list, then the
// operations the number of components and the code choose. The scalars are read through
// their addresses only where they are used. status: 0 success, 4 a reported failure, 1 a
// failure caught by the general handler. Reached only from inside the plug-in: the
// exported routine that makes it holds the floating-point guard.
inline void BreCalculate(const char* name, const int32_t* code, const int32_t* phase, const int32_t* list,
                         const int32_t* n, const double* T, const double* P, const double* x, const double* x2,
                         const int32_t* kind, double* value, double* derivative, const double* missing,
                         int32_t* status) {
  using namespace calculation;
  // The count is read before the status is written, so that it is not read again after it.
  const int32_t count = *n;
  *status = 0;
  try {
    // The link, looked up once for the whole request: nothing the request calls starts or
    // stops it.
    const BreLink* link = breLinkState().breLink.get();
    if (!link || count < 0) {
      reportNoCalculator(status);
      return;
    }
    // Held by the link's component set for the link's life: no reference of the request's own.
    bre::IPhysProp* pp = FindPhysProp(*link, HostPackageName{name}, count, list, status);
    if (!pp) {
      reportNoCalculator(status);
      return;
    }
    if (count == 1) {
      // A pure request addresses its component by position and takes no composition.
      const int32_t position = link->breIndexOfHost[static_cast<std::size_t>(list[0] - 1)];
      calculatePure(pp, *code, *phase, *T, *P, position, *kind, value, derivative, status);
      return;
    }
    BreComposition composition = BreMakeComposition(x, count, missing, true);
    if (BreIsMixtureCode(*code)) {
      calculateMixture(pp, *code, *phase, *T, *P, composition, *kind, value, derivative, missing, status);
      return;
    }
    calculateOtherFamily(pp, *code, *phase, *T, *P, count, composition, x2, *kind, value, derivative, *missing, status);
  } catch (const ComError& e) {
    const HRESULT hr = e.hr();
    reportGeneralFailure(&hr, status);
  } catch (...) {
    reportGeneralFailure(nullptr, status);
  }
}

}  // namespace kovax

// The request in the host's convention, for a caller that has it so: BreCalculate with the
// argument it does not use. missing: the host's missing-value marker.
KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_CALCULATE(const char* name, const int32_t* code, const int32_t* phase,
                                                  const int32_t* unused, const int32_t* list, const int32_t* n,
                                                  const double* temperature, const double* pressure, const double* x,
                                                  const double* x2, const int32_t* kind, double* value,
                                                  double* derivative, const double* missing, int32_t* status);
