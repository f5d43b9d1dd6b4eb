/*
 * Holds one stream's inputs and the answer of its flash, and reads single numbers out of that
 * answer. The environment comes first, then a feed with one fraction per component of that
 * environment. A flash then takes mixtureToFlash(), writes into resultRoom() and ends with
 * keepResult(), after which the getters answer. A new environment or feed drops the earlier
 * answer, so the getters never report numbers for replaced inputs.
 */
#include "engine/com/Stream.h"

#include <atomic>
#include <cmath>

#include "engine/com/ArrayArgs.h"
#include "engine/com/Environment.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::com {
namespace {

constexpr const char* kSource = "ZivAre.Stream";
constexpr LONG kMoleFractionBasis = 5;

const char* phaseName(LONG phase) {
  switch (phase) {
    case 0: return "vapour";
    case 1: return "first liquid";
    default: return "second liquid";
  }
}

// The result room of the last stream released, for the next stream to solve: a stream made
// for one flash (the plug-in makes one per request) then allocates nothing for its answer.
// One slot for the process, taken and given back by one exchange each; constant-initialised
// and never destroyed, so that a stream released as the program exits still finds it.
std::atomic<thermo::FlashResult*> releasedResultRoom{nullptr};

}  // namespace

// The exchange gives this stream's room to the slot and returns the one waiting there, which is
// deleted, so at most one room is kept. A stream that never had a room puts null there.
Stream::~Stream() { delete releasedResultRoom.exchange(result_.release(), std::memory_order_acq_rel); }

thermo::FlashResult& Stream::resultRoom() {
  if (!result_) {
    // Taking the room leaves null behind in the same atomic step, so two streams can never own the
    // same one. It still holds the numbers of an earlier flash until the next one overwrites them.
    result_.reset(releasedResultRoom.exchange(nullptr, std::memory_order_acq_rel));
    if (!result_) result_ = std::make_unique<thermo::FlashResult>();
  }
  return *result_;
}

HRESULT Stream::PutEnvironment(bre::IBreEnvironment* environment) {
  return guarded(Operation::PutEnvironment, kSource, bre::IID_IBreStream, [&] {
    // Resolved before any member changes: if this throws, the stream keeps its old environment,
    // feed and result.
    kovax::ComPtr<Environment> env = implementationOf<Environment>(environment, "environment");
    environment_ = env->state();
    // Fractions are matched to components by position only. A feed kept from the old environment
    // could have the right length and still belong to other components.
    feed_.clear();
    forgetResult();
  });
}

HRESULT Stream::PutComposition(LONG basis, SAFEARRAY** fractions) {
  return guarded(Operation::PutComposition, kSource, bre::IID_IBreStream, [&] {
    if (basis != kMoleFractionBasis)
      invalidArgument("composition basis " + std::to_string(basis) +
                      " is not supported; give mole fractions (basis 5)");
    if (!environment_)
      throw EngineError(kNoEnvironment, "the stream has no environment: call PutEnvironment before PutComposition");
    const ComponentList& components = environment_->components();
    const DoubleArrayArg x(fractions, components.size(), "composition");
    double sum = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
      // NaN needs the isfinite test, because NaN < 0 is false.
      if (!std::isfinite(x.data()[i]) || x.data()[i] < 0)
        invalidArgument("mole fraction " + std::to_string(i) + " (" + describe(*components[i]) +
                        ") must be finite and not negative, got " + thermo::formatNumber(x.data()[i]));
      sum += x.data()[i];
    }
    // Only a positive sum is required. Fractions 2 and 6 pass and are stored as 2 and 6; nothing
    // here scales them to 1.
    if (!(sum > 0)) invalidArgument("the mole fractions sum to 0; at least one must be above zero");
    // Reached only when every check has passed, so a refused composition leaves the previous feed
    // and result in force.
    feed_.assign(x.data(), x.data() + components.size());
    forgetResult();
  });
}

std::shared_ptr<const thermo::Mixture> Stream::mixtureToFlash() {
  if (!environment_) throw EngineError(kNoEnvironment, "the stream has no environment: call PutEnvironment first");
  // The component list is read again at flash time, so a feed of 3 fractions is refused if the
  // environment now has 4 components. The empty test matters for a list of no components, where
  // the sizes would agree.
  if (feed_.empty() || feed_.size() != environment_->components().size())
    throw EngineError(kNoComposition, "the stream has no composition for the " +
                                          std::to_string(environment_->components().size()) +
                                          " components of its environment: call PutComposition first");
  return environment_->mixture();
}

void Stream::keepResult(std::shared_ptr<const thermo::Mixture> mixture) {
  // Shared ownership keeps this mixture alive for GetPhaseValue, which must evaluate with the
  // model the flash used even if the environment has since moved to another.
  solvedMixture_ = std::move(mixture);
  solved_ = true;
}

const thermo::FlashResult& Stream::solved() const {
  // Test solved_, not result_: after forgetResult() the room stays allocated with its old numbers.
  if (!solved_) throw EngineError(kNotSolved, "the stream has not been flashed: call Solve first");
  return *result_;
}

const thermo::FlashPhase& Stream::presentPhase(LONG phase) const {
  const thermo::FlashResult& r = solved();
  // Checked before the cast below, which would turn -1 into a huge index.
  if (phase < 0 || phase > 2)
    invalidArgument("phase must be 0 (vapour), 1 (first liquid) or 2 (second liquid), got " + std::to_string(phase));
  const thermo::FlashPhase& p = r.phases[static_cast<std::size_t>(phase)];
  if (!p.present)
    throw EngineError(kPhaseAbsent, std::string("the flash result at T=") + thermo::formatNumber(r.T) +
                                        " K, P=" + thermo::formatNumber(r.P) + " Pa has no " + phaseName(phase) +
                                        " (phase " + std::to_string(phase) + "); its amount is 0");
  return p;
}

HRESULT Stream::GetComposition(LONG phase, SAFEARRAY** fractions) {
  // Done outside guarded so that every failure leaves the caller a null array, not a stale
  // pointer. A null argument is refused by requireOut inside.
  if (fractions) *fractions = nullptr;
  return guarded(Operation::GetComposition, kSource, bre::IID_IBreStream, [&] {
    requireOut(fractions, "the composition");
    const std::vector<double>& x = presentPhase(phase).x;
    const std::size_t length = control::answerLength(Operation::GetComposition, x.size());
    if (!control::hasNumberInjection(Operation::GetComposition)) {
      *fractions = newDoubleArray(x.data(), length);
      return;
    }
    // Injected numbers go into a copy; the flash result stays as solved.
    std::vector<double> adjusted(x);
    for (double& v : adjusted) v = control::adjusted(Operation::GetComposition, v);
    *fractions = newDoubleArray(adjusted.data(), length);
  });
}

HRESULT Stream::GetPhaseValue(LONG code, LONG phase, double* value) {
  return guarded(Operation::GetPhaseValue, kSource, bre::IID_IBreStream, [&] {
    requireOut(value, "the value");
    // The code picks a member and s.*field reads it later: code 6 reads V. An unknown code is
    // therefore refused before the stream is even asked for a result.
    double thermo::PhaseState::*field = nullptr;
    switch (code) {
      case 3: field = &thermo::PhaseState::H; break;
      case 4: field = &thermo::PhaseState::G; break;
      case 5: field = &thermo::PhaseState::S; break;
      case 6: field = &thermo::PhaseState::V; break;
      case 7: field = &thermo::PhaseState::Z; break;
      case 8: field = &thermo::PhaseState::speedOfSound; break;
      case 11: field = &thermo::PhaseState::Cp; break;
      default:
        invalidArgument("property code " + std::to_string(code) +
                        " is not a phase value; the codes are 3, 4, 5, 6, 7, 8, 11");
    }
    const thermo::FlashPhase& p = presentPhase(phase);
    // Phase values are not stored with the result; each call evaluates the phase again at the
    // flash's T and P, on the root the flash gave it.
    const thermo::PhaseState s = solvedMixture_->bulkPhase(result_->T, result_->P, p.x.data(), p.root);
    // Tested before control::adjusted, so a non-finite number injected by a test still reaches the
    // caller.
    if (!std::isfinite(s.*field))
      throw thermo::ThermoError(thermo::ThermoError::Kind::InvalidInput,
                                "property code " + std::to_string(code) + " of phase " + std::to_string(phase) +
                                    " has no finite value at the flash's T and P");
    *value = control::adjusted(Operation::GetPhaseValue, s.*field);
  });
}

HRESULT Stream::GetValue(LONG code, double* value) {
  return guarded(Operation::GetValue, kSource, bre::IID_IBreStream, [&] {
    requireOut(value, "the value");
    const thermo::FlashResult& r = solved();
    double v = 0;
    switch (code) {
      case 0: v = r.T; break;
      case 1: v = r.P; break;
      // Codes 2 to 4 map to slots 0 to 2, so code 3 gives the amount of the first liquid, whereas
      // in GetPhaseValue code 3 is H. An absent phase is no error here.
      case 2:
      case 3:
      case 4: v = r.phases[static_cast<std::size_t>(code - 2)].amount; break;
      case 26: v = r.H; break;
      case 29: v = r.S; break;
      default:
        invalidArgument("value code " + std::to_string(code) +
                        " is not a stream value; the codes are 0 (T), 1 (P), 2, 3, 4 (vapour, first and second "
                        "liquid amounts), 26 (molar enthalpy), 29 (molar entropy)");
    }
    *value = control::adjusted(Operation::GetValue, v);
  });
}

}  // namespace zivare::com
