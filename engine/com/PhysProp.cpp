/*
 * Answers property calls on a mixture and remembers the last answer of each kind. The Calc methods
 * go through four helpers, for mixture, pure, inter-phase and component properties. Each helper
 * first calls mixture(), which drops the remembered answers if it has to rebuild, then compares
 * the call's inputs with the last ones. A value and its derivative are computed together, so
 * asking for one and then the other with the same inputs costs one calculation. Adjustments from
 * control are applied on the way out and are not remembered.
 */
#include "engine/com/PhysProp.h"

#include <cstring>

#include "engine/com/ArrayArgs.h"

namespace zivare::com {
namespace {

constexpr const char* kSource = "ZivAre.PhysProp";

// Compares representations, not values: 0.0 and -0.0 differ, while a NaN matches a NaN of the same
// bits, which == would refuse.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool PhysProp::LastInputs::matches(LONG c, LONG ph, double t, double p, LONG comp, const double* xs, std::size_t n,
                                   const double* xs2) const {
  const std::size_t bytes = n * sizeof(double);
  // x holds the first composition and, if there is one, the second right after it: for n = 3 the
  // stored size must be 3 or 6. That test comes before the memcmp calls, so they stay inside x.
  // The n == 0 tests keep memcmp away from the null xs that pureAnswer passes.
  return valid && code == c && phase == ph && component == comp && sameBits(T, t) && sameBits(P, p) &&
         x.size() == (xs2 ? 2 * n : n) && (n == 0 || std::memcmp(x.data(), xs, bytes) == 0) &&
         (!xs2 || n == 0 || std::memcmp(x.data() + n, xs2, bytes) == 0);
}

void PhysProp::LastInputs::keep(LONG c, LONG ph, double t, double p, LONG comp, const double* xs, std::size_t n,
                                const double* xs2) {
  code = c;
  phase = ph;
  component = comp;
  T = t;
  P = p;
  // assign reuses the vector's room, so repeated calls of the same size need no new allocation.
  x.assign(xs, xs + n);
  if (xs2) x.insert(x.end(), xs2, xs2 + n);
  valid = true;
}

const thermo::Mixture& PhysProp::mixture() {
  // A calculator that follows the environment rebuilds on any version change. One with its own
  // list rebuilds only when that list was put anew or the package pointer differs: AddComponents
  // on the environment leaves it alone, and so does loading the same package again.
  const bool rebuild = followsEnvironment_ ? builtVersion_ != state_->version() || !mixture_
                                           : ownChanged_ || builtPackage_ != state_->package() || !mixture_;
  if (!rebuild) return *mixture_;
  // Answers of the old mixture do not hold for the new one.
  lastMixture_.inputs.valid = lastPure_.inputs.valid = lastInterPhase_.inputs.valid = false;
  lastComponents_.valid = false;
  if (followsEnvironment_) {
    mixture_ = state_->mixture();
    // Recorded only after the mixture was obtained. If that throws, as it does without a package,
    // the old version stays and the next call tries again.
    builtVersion_ = state_->version();
  } else {
    mixture_ = state_->mixtureOf(own_);
    builtPackage_ = state_->package();
    ownChanged_ = false;
  }
  return *mixture_;
}

thermo::ValueWithDerivative PhysProp::mixtureAnswer(LONG code, LONG phase, double T, double P,
                                                    SAFEARRAY** composition) {
  // This has to come before the lookup: it invalidates the remembered answer when the package or
  // components changed, so a match below belongs to the current mixture.
  const thermo::Mixture& m = mixture();
  const DoubleArrayArg x(composition, m.size(), "composition");
  if (lastMixture_.inputs.matches(code, phase, T, P, 0, x.data(), m.size())) return lastMixture_.answer;
  const thermo::ValueWithDerivative a = m.mixtureProperty(code, phase, T, P, x.data());
  // Reached only if the core did not throw; after a failure the earlier inputs and answer are
  // still a matching pair.
  lastMixture_.inputs.keep(code, phase, T, P, 0, x.data(), m.size());
  lastMixture_.answer = a;
  return a;
}

thermo::ValueWithDerivative PhysProp::pureAnswer(LONG code, LONG phase, double T, double P, LONG component) {
  const thermo::Mixture& m = mixture();
  // Negative positions are tested before the cast, which would turn -1 into a huge size_t. With 3
  // components, 0 to 2 pass and 3 throws. In the message the size becomes a signed long long
  // before 1 is subtracted, so that an empty list does not wrap around.
  if (component < 0 || static_cast<std::size_t>(component) >= m.size())
    invalidArgument("component position " + std::to_string(component) + " is out of range: the calculator has " +
                    std::to_string(m.size()) + " components, at positions 0 to " +
                    std::to_string(static_cast<long long>(m.size()) - 1));
  // Here the position is part of the comparison and the composition is absent, hence null and 0;
  // the other helpers pass 0 as the component instead.
  if (lastPure_.inputs.matches(code, phase, T, P, component, nullptr, 0)) return lastPure_.answer;
  const thermo::ValueWithDerivative a = m.pureProperty(code, phase, T, P, static_cast<std::size_t>(component));
  lastPure_.inputs.keep(code, phase, T, P, component, nullptr, 0);
  lastPure_.answer = a;
  return a;
}

thermo::ValueWithDerivative PhysProp::interPhaseAnswer(LONG code, LONG phase, double T, double P,
                                                       SAFEARRAY** composition, SAFEARRAY** composition2) {
  const thermo::Mixture& m = mixture();
  const DoubleArrayArg x(composition, m.size(), "first composition");
  const DoubleArrayArg x2(composition2, m.size(), "second composition");
  // Both compositions count, in order: swapping two different ones is a new calculation.
  if (lastInterPhase_.inputs.matches(code, phase, T, P, 0, x.data(), m.size(), x2.data()))
    return lastInterPhase_.answer;
  const thermo::ValueWithDerivative a = m.interPhaseProperty(code, phase, T, P, x.data(), x2.data());
  lastInterPhase_.inputs.keep(code, phase, T, P, 0, x.data(), m.size(), x2.data());
  lastInterPhase_.answer = a;
  return a;
}

SAFEARRAY* PhysProp::componentAnswer(Operation op, LONG code, LONG phase, double T, double P, SAFEARRAY** composition) {
  const thermo::Mixture& m = mixture();
  const std::size_t n = m.size();
  const DoubleArrayArg x(composition, n, "composition");
  // op is left out of the comparison because componentProperty fills both arrays at once;
  // CalcComponent_dT after CalcComponent with equal inputs only picks the other array.
  if (!lastComponents_.matches(code, phase, T, P, 0, x.data(), n)) {
    // values_ and derivatives_ are overwritten now; they belong to no inputs until the core answers.
    lastComponents_.valid = false;
    values_.resize(n);
    derivatives_.resize(n);
    m.componentProperty(code, phase, T, P, x.data(), values_.data(), derivatives_.data());
    lastComponents_.keep(code, phase, T, P, 0, x.data(), n);
  }
  const std::vector<double>& answer = op == Operation::CalcComponent ? values_ : derivatives_;
  const std::size_t length = control::answerLength(op, n);
  if (!control::hasNumberInjection(op)) return newDoubleArray(answer.data(), length);
  // Injected numbers go into a copy, so that the kept answer stays the core's.
  std::vector<double> adjusted(answer);
  for (double& v : adjusted) v = control::adjusted(op, v);
  return newDoubleArray(adjusted.data(), length);
}

// The unnamed LONG and LONG* parameters, here and in the other Calc methods, have no effect on the
// answer.
HRESULT PhysProp::CalcMixture(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                              double* value) {
  return guarded(Operation::CalcMixture, kSource, bre::IID_IPhysProp, [&] {
    // Checked before the calculation. The caller's double is written only once the answer is
    // ready, so a failed calculation leaves it as it was.
    requireOut(value, "the value");
    *value = control::adjusted(Operation::CalcMixture, mixtureAnswer(code, phase, T, P, composition).value);
  });
}

// Shares lastMixture_ with CalcMixture, so whichever of the two is called first does the work for
// both.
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

HRESULT PhysProp::CalcInterPhase_dT(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                                    SAFEARRAY** composition2, double* derivative) {
  // T, P, code, phase and both compositions must equal those of the last CalcInterPhase for its
  // answer to be reused.
  return guarded(Operation::CalcInterPhase_dT, kSource, bre::IID_IPhysProp, [&] {
    requireOut(derivative, "the derivative");
    *derivative = control::adjusted(Operation::CalcInterPhase_dT,
                                    interPhaseAnswer(code, phase, T, P, composition, composition2).dT);
  });
}

HRESULT PhysProp::CalcComponent(LONG code, LONG phase, LONG, LONG*, double T, double P, SAFEARRAY** composition,
                                SAFEARRAY** values) {
  // Cleared up front, unlike the double results above, so that a failed call does not leave the
  // client a pointer it might take for a new array.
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
    // Converted first: if this throws, the old list and mode remain. Afterwards the calculator
    // stops following the environment, and nothing in these methods switches it back. On the
    // calculator from GetPhysProp this affects every holder, since they share one object.
    own_ = componentsOfVariant(components, "component array");
    followsEnvironment_ = false;
    // Only marks the change; the next mixture() call rebuilds. Components can therefore be put
    // before a package is loaded. The lists are not compared, so putting an equal one also
    // rebuilds.
    ownChanged_ = true;
  });
}

}  // namespace zivare::com
