// KOVAX_CALCULATE: finds the engine calculator for the request's package name and
// component list, dispatches to one of the eight Calc operations and copies the answers
// into the caller's arrays. No unit is converted here.
#include "properties/KovaxCalculate.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "common/ComError.h"
#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "diagnostics/BreDiagnostics.h"
#include "interfaces/BreInterfaces.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLinkState.h"
#include "properties/BreComposition.h"
#include "properties/BrePropertyCodes.h"

namespace kovax {
namespace {

constexpr int32_t kReportedFailure = 4;
constexpr int32_t kGeneralFailure = 1;

void reportFailure(const char* text, int32_t* status) {
  *status = kReportedFailure;
  BreFail({text});
}

// Everything one request hands to each Calc operation in the same way.
struct Request {
  bre::IPhysProp* pp;
  LONG code, phase;
  LONG info = 0;  // shared by every operation of the request, never read
  double T, P;
  int32_t n;
};

// The texts of the operations of one family: value first, derivative second.
struct FamilyTexts {
  const char* value;
  const char* derivative;
};

constexpr FamilyTexts kComponentTexts{"Failed in CalcComponent : KOVAX_CALCULATE",
                                      "Failed in CalcComponent_dT : KOVAX_CALCULATE"};
constexpr FamilyTexts kMixtureTexts{"Failed in CalcMixture : KOVAX_CALCULATE",
                                    "Failed in CalcMixture_dT : KOVAX_CALCULATE"};
constexpr FamilyTexts kInterPhaseTexts{"Failed in CalcInterPhase : KOVAX_CALCULATE",
                                       "Failed in CalcInterPhase_dT : KOVAX_CALCULATE"};

// One per-component operation: the engine's array is copied into out only when the call
// succeeded and gave at least n doubles (a shorter answer counts as a failed operation).
HRESULT callComponent(Request& r, bool derivative, BreComposition& x, double* out) {
  SafeArray answer;
  const HRESULT hr = derivative
                         ? r.pp->CalcComponent_dT(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), answer.put())
                         : r.pp->CalcComponent(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), answer.put());
  if (FAILED(hr)) return hr;
  if (!answer.holds(VT_R8) || answer.size() < static_cast<ULONG>(r.n)) return E_UNEXPECTED;
  if (r.n > 0) {
    SafeArrayData<double> data(answer.get());
    std::copy(data.data(), data.data() + r.n, out);
  }
  return hr;
}

// One component: value and derivative from the pure operations. A failure is reported
// here and goes no further.
void calculatePure(Request& r, int32_t position, int32_t kind, double* value, double* derivative, int32_t* status) {
  if (kind == 1 || kind == 3) {
    if (FAILED(r.pp->CalcPure(r.code, r.phase, 0, &r.info, r.T, r.P, position, value)))
      reportFailure("Failed in CalcPure : KOVAX_CALCULATE", status);
  }
  if (kind == 2 || kind == 3) {
    if (FAILED(r.pp->CalcPure_dT(r.code, r.phase, 0, &r.info, r.T, r.P, position, derivative)))
      reportFailure("Failed in CalcPure_dT : KOVAX_CALCULATE", status);
  }
}

// One operation of a family of several components: the value or the derivative of the
// per-component, mixture or inter-phase operations. x2: the second composition, made for
// the inter-phase operations only.
HRESULT callFamily(Request& r, BreCalcFamily family, bool derivative, BreComposition& x, BreComposition* x2,
                   double* out) {
  switch (family) {
    case BreCalcFamily::Component: return callComponent(r, derivative, x, out);
    case BreCalcFamily::Mixture:
      return derivative ? r.pp->CalcMixture_dT(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), out)
                        : r.pp->CalcMixture(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), out);
    default:
      return derivative
                 ? r.pp->CalcInterPhase_dT(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), x2->address(), out)
                 : r.pp->CalcInterPhase(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), x2->address(), out);
  }
}

bool asksValue(int32_t kind) { return kind == 1 || kind == 3; }
bool asksDerivative(int32_t kind) { return kind == 2 || kind == 3; }

// The mixture operations, the common request: the value and the derivative called here one
// after the other, with the request's scalars as they are, without a Request built first.
// An unusable composition gives the missing value and calls nothing. Answers the HRESULT
// of the last operation called (S_OK when none was).
HRESULT calculateMixture(bre::IPhysProp* pp, LONG code, LONG phase, double T, double P, BreComposition& x, int32_t kind,
                         double* value, double* derivative, double missing, int32_t* status) {
  LONG info = 0;  // shared by both operations, never read
  HRESULT last = S_OK;
  if (asksValue(kind)) {
    if (x.unusable) {
      *value = missing;
    } else if (FAILED(last = pp->CalcMixture(code, phase, 0, &info, T, P, x.address(), value))) {
      reportFailure(kMixtureTexts.value, status);
    }
  }
  if (asksDerivative(kind)) {
    if (x.unusable) {
      *derivative = missing;
    } else if (FAILED(last = pp->CalcMixture_dT(code, phase, 0, &info, T, P, x.address(), derivative))) {
      reportFailure(kMixtureTexts.derivative, status);
    }
  }
  return last;
}

// The per-component and the inter-phase operations, the same way as the mixture ones. If
// the last operation called failed, its HRESULT is raised to the general handler.
void calculateOtherFamily(Request& r, BreCalcFamily family, BreComposition& x, const double* x2Fractions, int32_t kind,
                          double* value, double* derivative, double missing, int32_t* status) {
  std::optional<BreComposition> x2;
  if (family == BreCalcFamily::InterPhase) {
    x2.emplace(BreMakeComposition(x2Fractions, r.n, &missing, false));
    x.unusable = x.unusable || x2->unusable;
  }
  const FamilyTexts& texts = family == BreCalcFamily::Component ? kComponentTexts : kInterPhaseTexts;
  const int32_t results = family == BreCalcFamily::Component ? r.n : 1;
  HRESULT last = S_OK;
  for (const bool isDerivative : {false, true}) {
    if (!(isDerivative ? asksDerivative(kind) : asksValue(kind))) continue;
    double* out = isDerivative ? derivative : value;
    if (x.unusable) {
      std::fill(out, out + results, missing);
      continue;
    }
    last = callFamily(r, family, isDerivative, x, x2 ? &*x2 : nullptr, out);
    if (FAILED(last)) reportFailure(isDerivative ? texts.derivative : texts.value, status);
  }
  // Raised while the second composition is still held: it goes as the error leaves.
  if (FAILED(last)) throw ComError(last, r.pp, &bre::IID_IPhysProp);
}

// The scalars are read through their addresses only where they are used: those held in
// the caller's frame need no copy of their own kept across the calculator's lookup.
void calculate(const BreLink& link, const char* name, const int32_t* code, const int32_t* phase, const int32_t* list,
               int32_t n, const double* T, const double* P, const double* x, const double* x2, const int32_t* kind,
               double* value, double* derivative, const double* missing, int32_t* status) {
  ComPtr<bre::IPhysProp> pp = GetPhysPropPtr(link, HostPackageName{name}, n, list, status);
  if (!pp) {
    reportFailure("Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr", status);
    return;
  }
  if (n == 1) {
    // A pure request addresses its component by position and takes no composition.
    Request r{pp.get(), *code, *phase, 0, *T, *P, n};
    const int32_t position = link.breIndexOfHost[static_cast<std::size_t>(list[0] - 1)];
    calculatePure(r, position, *kind, value, derivative, status);
    return;
  }
  BreComposition composition = BreMakeComposition(x, n, missing, true);
  if (BreIsMixtureCode(*code)) {
    const HRESULT last = calculateMixture(pp.get(), *code, *phase, *T, *P, composition, *kind, value, derivative,
                                          *missing, status);
    // If the last operation called failed, its HRESULT is raised to the general handler.
    if (FAILED(last)) throw ComError(last, pp.get(), &bre::IID_IPhysProp);
    return;
  }
  const BreCalcFamily family = BreCalcFamilyOf(*code);
  if (family == BreCalcFamily::Invalid) {
    reportFailure("Invalid property ID specified : KOVAX_CALCULATE", status);
    throw ComError(E_FAIL);
  }
  Request r{pp.get(), *code, *phase, 0, *T, *P, n};
  calculateOtherFamily(r, family, composition, x2, *kind, value, derivative, *missing, status);
}

// The general handler: its texts, status 1 and host error 4. It runs where the host gets
// control back next, so nothing may leave it: should a text not be made or written (no
// memory left for the description), the status and the host error are still given.
void reportGeneralFailure(const HRESULT* hr, int32_t* status) noexcept {
  *status = kGeneralFailure;
  try {
    if (hr) {
      const std::string description = comErrorDescription(*hr);
      BreFail({"Error in KOVAX_CALCULATE", description.c_str()});
      return;
    }
  } catch (...) {
    // No memory for the description: the failure is still reported, without it.
  }
  BreFail({"Error in KOVAX_CALCULATE"});
}

}  // namespace

}  // namespace kovax

KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_CALCULATE(const char* name, const int32_t* code, const int32_t* phase,
                                                  const int32_t* /*unused*/, const int32_t* list, const int32_t* n,
                                                  const double* temperature, const double* pressure, const double* x,
                                                  const double* x2, const int32_t* kind, double* value,
                                                  double* derivative, const double* missing, int32_t* status) {
  using namespace kovax;
  // Reached only from inside the plug-in: the exported routine that called it holds the
  // floating-point guard.
  // The count is read before the status is written, so that it is not read again after it.
  const int32_t count = *n;
  *status = 0;
  try {
    // The link, looked up once for the whole request: nothing the request calls starts or
    // stops it.
    const BreLink* link = breLinkState().breLink.get();
    if (!link || count < 0) {
      reportFailure("Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr", status);
      return;
    }
    calculate(*link, name, code, phase, list, count, temperature, pressure, x, x2, kind, value, derivative, missing,
              status);
  } catch (const ComError& e) {
    const HRESULT hr = e.hr();
    reportGeneralFailure(&hr, status);
  } catch (...) {
    reportGeneralFailure(nullptr, status);
  }
}
