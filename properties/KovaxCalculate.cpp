// KOVAX_CALCULATE's parts out of line: the texts of failed operations, the per-component
// and inter-phase operations, the general handler; and KOVAX_CALCULATE itself. The request
// is BreCalculate (properties/KovaxCalculate.h). No unit is converted here.
#include "properties/KovaxCalculate.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "common/ComError.h"
#include "common/ComOwners.h"
#include "diagnostics/BreDiagnostics.h"
#include "interfaces/BreInterfaces.h"
#include "properties/BreComposition.h"
#include "properties/BrePropertyCodes.h"

namespace kovax {
namespace calculation {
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

// One operation of the per-component or the inter-phase family: the value or the
// derivative. x2: the second composition, made for the inter-phase operations only.
HRESULT callFamily(Request& r, BreCalcFamily family, bool derivative, BreComposition& x, BreComposition* x2,
                   double* out) {
  if (family == BreCalcFamily::Component) return callComponent(r, derivative, x, out);
  return derivative ? r.pp->CalcInterPhase_dT(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), x2->address(), out)
                    : r.pp->CalcInterPhase(r.code, r.phase, 0, &r.info, r.T, r.P, x.address(), x2->address(), out);
}

}  // namespace

void reportNoCalculator(int32_t* status) {
  reportFailure("Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr", status);
}

void reportFailure(Failed which, int32_t* status) {
  switch (which) {
    case Failed::Pure: reportFailure("Failed in CalcPure : KOVAX_CALCULATE", status); return;
    case Failed::PureDerivative: reportFailure("Failed in CalcPure_dT : KOVAX_CALCULATE", status); return;
    case Failed::Mixture: reportFailure("Failed in CalcMixture : KOVAX_CALCULATE", status); return;
    case Failed::MixtureDerivative: reportFailure("Failed in CalcMixture_dT : KOVAX_CALCULATE", status); return;
  }
}

void raise(HRESULT hr, bre::IPhysProp* pp) { throw ComError(hr, pp, &bre::IID_IPhysProp); }

// The same way as the mixture operations: an unusable composition (for the inter-phase
// codes either of the two) gives the missing value, n doubles for the per-component codes,
// and calls nothing. If the last operation called failed, its HRESULT is raised to the
// general handler. A code of no family is reported, then raised as E_FAIL.
void calculateOtherFamily(bre::IPhysProp* pp, int32_t code, int32_t phase, double T, double P, int32_t n,
                          BreComposition& x, const double* x2Fractions, int32_t kind, double* value, double* derivative,
                          double missing, int32_t* status) {
  const BreCalcFamily family = BreCalcFamilyOf(code);
  if (family == BreCalcFamily::Invalid) {
    reportFailure("Invalid property ID specified : KOVAX_CALCULATE", status);
    throw ComError(E_FAIL);
  }
  Request r{pp, code, phase, 0, T, P, n};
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

// It runs where the host gets control back next, so nothing may leave it: should a text not
// be made or written (no memory left for the description), the status and the host error
// are still given.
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

}  // namespace calculation
}  // namespace kovax

KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_CALCULATE(const char* name, const int32_t* code, const int32_t* phase,
                                                  const int32_t* /*unused*/, const int32_t* list, const int32_t* n,
                                                  const double* temperature, const double* pressure, const double* x,
                                                  const double* x2, const int32_t* kind, double* value,
                                                  double* derivative, const double* missing, int32_t* status) {
  kovax::BreCalculate(name, code, phase, list, n, temperature, pressure, x, x2, kind, value, derivative, missing,
                      status);
}
