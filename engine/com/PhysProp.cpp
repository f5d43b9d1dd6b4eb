#include "engine/com/PhysProp.h"

#include <cstring>

#include "engine/com/ArrayArgs.h"

namespace zivare::com {
namespace {

constexpr const char* kSource = "ZivAre.PhysProp";

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool PhysProp::LastAnswer::matches(LONG c, LONG ph, double t, double p, const double* xs, std::size_t n,
                                   LONG comp) const {
  return valid && code == c && phase == ph && component == comp && sameBits(T, t) && sameBits(P, p) &&
         x.size() == n && (n == 0 || std::memcmp(x.data(), xs, n * sizeof(double)) == 0);
}

void PhysProp::LastAnswer::keep(LONG c, LONG ph, double t, double p, const double* xs, std::size_t n, LONG comp,
                                thermo::ValueWithDerivative a) {
  code = c;
  phase = ph;
  component = comp;
  T = t;
  P = p;
  x.assign(xs, xs + n);
  answer = a;
  valid = true;
}

const thermo::Mixture& PhysProp::mixture() {
  if (followsEnvironment_) {
    if (builtVersion_ != state_->version() || !mixture_) {
      lastMixture_.valid = lastPure_.valid = false;
      mixture_ = state_->mixture();
      builtVersion_ = state_->version();
    }
  } else if (ownChanged_ || builtPackage_ != state_->package() || !mixture_) {
    lastMixture_.valid = lastPure_.valid = false;
    mixture_ = state_->mixtureOf(own_);
    builtPackage_ = state_->package();
    ownChanged_ = false;
  }
  return *mixture_;
}

thermo::ValueWithDerivative PhysProp::mixtureAnswer(LONG code, LONG phase, double T, double P,
                                                    SAFEARRAY** composition) {
  const thermo::Mixture& m = mixture();
  const DoubleArrayArg x(composition, m.size(), "composition");
  if (lastMixture_.matches(code, phase, T, P, x.data(), m.size(), 0)) return lastMixture_.answer;
  const thermo::ValueWithDerivative a = m.mixtureProperty(code, phase, T, P, x.data());
  lastMixture_.keep(code, phase, T, P, x.data(), m.size(), 0, a);
  return a;
}

thermo::ValueWithDerivative PhysProp::pureAnswer(LONG code, LONG phase, double T, double P, LONG component) {
  const thermo::Mixture& m = mixture();
  if (component < 0 || static_cast<std::size_t>(component) >= m.size())
    invalidArgument("component position " + std::to_string(component) + " is out of range: the calculator has " +
                    std::to_string(m.size()) + " components, at positions 0 to " +
                    std::to_string(static_cast<long long>(m.size()) - 1));
  if (lastPure_.matches(code, phase, T, P, nullptr, 0, component)) return lastPure_.answer;
  const thermo::ValueWithDerivative a = m.pureProperty(code, phase, T, P, static_cast<std::size_t>(component));
  lastPure_.keep(code, phase, T, P, nullptr, 0, component, a);
  return a;
}

thermo::ValueWithDerivative PhysProp::interPhaseAnswer(LONG code, LONG phase, double T, double P,
                                                       SAFEARRAY** composition, SAFEARRAY** composition2) {
  const thermo::Mixture& m = mixture();
  const DoubleArrayArg x(composition, m.size(), "first composition");
  const DoubleArrayArg x2(composition2, m.size(), "second composition");
  return m.interPhaseProperty(code, phase, T, P, x.data(), x2.data());
}

SAFEARRAY* PhysProp::componentAnswer(Operation op, LONG code, LONG phase, double T, double P,
                                     SAFEARRAY** composition) {
  const thermo::Mixture& m = mixture();
  const std::size_t n = m.size();
  values_.resize(n);
  derivatives_.resize(n);
  {
    const DoubleArrayArg x(composition, n, "composition");
    m.componentProperty(code, phase, T, P, x.data(), values_.data(), derivatives_.data());
  }
  std::vector<double>& answer = op == Operation::CalcComponent ? values_ : derivatives_;
  if (control::hasNumberInjection(op))
    for (double& v : answer) v = control::adjusted(op, v);
  return newDoubleArray(answer.data(), control::answerLength(op, n));
}

HRESULT PhysProp::CalcMixture(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                              double* value) {
  return guarded(Operation::CalcMixture, kSource, bre::IID_IPhysProp, [&] {
    requireOut(value, "the value");
    *value = control::adjusted(Operation::CalcMixture, mixtureAnswer(code, phase, T, P, composition).value);
  });
}

HRESULT PhysProp::CalcMixture_dT(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                                 double* derivative) {
  return guarded(Operation::CalcMixture_dT, kSource, bre::IID_IPhysProp, [&] {
    requireOut(derivative, "the derivative");
    *derivative = control::adjusted(Operation::CalcMixture_dT, mixtureAnswer(code, phase, T, P, composition).dT);
  });
}

HRESULT PhysProp::CalcPure(LONG code, LONG phase, LONG, LONG*, double T, double P, LONG component, double* value) {
  return guarded(Operation::CalcPure, kSource, bre::IID_IPhysProp, [&] {
    requireOut(value, "the value");
    *value = control::adjusted(Operation::CalcPure, pureAnswer(code, phase, T, P, component).value);
  });
}

HRESULT PhysProp::CalcPure_dT(LONG code, LONG phase, LONG, LONG*, double T, double P, LONG component,
                              double* derivative) {
  return guarded(Operation::CalcPure_dT, kSource, bre::IID_IPhysProp, [&] {
    requireOut(derivative, "the derivative");
    *derivative = control::adjusted(Operation::CalcPure_dT, pureAnswer(code, phase, T, P, component).dT);
  });
}

HRESULT PhysProp::CalcInterPhase(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                                 SAFEARRAY** composition2, double* value) {
  return guarded(Operation::CalcInterPhase, kSource, bre::IID_IPhysProp, [&] {
    requireOut(value, "the value");
    *value = control::adjusted(Operation::CalcInterPhase,
                               interPhaseAnswer(code, phase, T, P, composition, composition2).value);
  });
}

HRESULT PhysProp::CalcInterPhase_dT(LONG code, LONG phase, LONG, LONG*, double T, double P,
                                    SAFEARRAY** composition, SAFEARRAY** composition2, double* derivative) {
  return guarded(Operation::CalcInterPhase_dT, kSource, bre::IID_IPhysProp, [&] {
    requireOut(derivative, "the derivative");
    *derivative = control::adjusted(Operation::CalcInterPhase_dT,
                                    interPhaseAnswer(code, phase, T, P, composition, composition2).dT);
  });
}

HRESULT PhysProp::CalcComponent(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                                SAFEARRAY** values) {
  if (values) *values = nullptr;
  return guarded(Operation::CalcComponent, kSource, bre::IID_IPhysProp, [&] {
    requireOut(values, "the values");
    *values = componentAnswer(Operation::CalcComponent, code, phase, T, P, composition);
  });
}

HRESULT PhysProp::CalcComponent_dT(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                                   SAFEARRAY** derivatives) {
  if (derivatives) *derivatives = nullptr;
  return guarded(Operation::CalcComponent_dT, kSource, bre::IID_IPhysProp, [&] {
    requireOut(derivatives, "the derivatives");
    *derivatives = componentAnswer(Operation::CalcComponent_dT, code, phase, T, P, composition);
  });
}

HRESULT PhysProp::GetComponents(SAFEARRAY** out) {
  if (out) *out = nullptr;
  return guarded(Operation::GetComponents, kSource, bre::IID_IPhysProp, [&] {
    requireOut(out, "the component array");
    const ComponentList& list = components();
    *out = newComponentArray(list, control::answerLength(Operation::GetComponents, list.size()));
  });
}

HRESULT PhysProp::PutComponents(VARIANT components) {
  return guarded(Operation::PutComponents, kSource, bre::IID_IPhysProp, [&] {
    own_ = componentsOfVariant(components, "component array");
    followsEnvironment_ = false;
    ownChanged_ = true;
  });
}

}  // namespace zivare::com
