// The property calculator: the engine's property codes on a list of components of one
// environment, with the environment's property package. The environment's own calculator
// follows the environment's component list; a new one has a list of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/com/EngineObject.h"
#include "engine/com/EnvironmentState.h"

namespace zivare::com {

class PhysProp final : public ComObject<PhysProp, bre::IPhysProp, ObjectClass::PhysProp> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x09);
  enum class Follows { Environment, OwnList };
  PhysProp(std::shared_ptr<EnvironmentState> state, Follows follows)
      : state_(std::move(state)), followsEnvironment_(follows == Follows::Environment) {}

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  HRESULT STDMETHODCALLTYPE CalcComponent(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                          double pressure, SAFEARRAY** composition, SAFEARRAY** values) override;
  HRESULT STDMETHODCALLTYPE CalcComponent_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                             double pressure, SAFEARRAY** composition,
                                             SAFEARRAY** derivatives) override;
  HRESULT STDMETHODCALLTYPE CalcInterPhase(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                           double pressure, SAFEARRAY** composition, SAFEARRAY** composition2,
                                           double* value) override;
  HRESULT STDMETHODCALLTYPE CalcInterPhase_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                              double pressure, SAFEARRAY** composition, SAFEARRAY** composition2,
                                              double* derivative) override;
  HRESULT STDMETHODCALLTYPE CalcMixture(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                        double pressure, SAFEARRAY** composition, double* value) override;
  HRESULT STDMETHODCALLTYPE CalcMixture_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                           double pressure, SAFEARRAY** composition, double* derivative) override;
  HRESULT STDMETHODCALLTYPE CalcPure(LONG code, LONG phase, LONG zero, LONG* info, double temperature, double pressure,
                                     LONG component, double* value) override;
  HRESULT STDMETHODCALLTYPE CalcPure_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                        double pressure, LONG component, double* derivative) override;
  ZIVARE_UNUSED_SLOT(18)
  ZIVARE_UNUSED_SLOT(19)
  HRESULT STDMETHODCALLTYPE GetComponents(SAFEARRAY** components) override;
  HRESULT STDMETHODCALLTYPE PutComponents(VARIANT components) override;

 private:
  // The inputs of the last answer of one kind of operation: a client asks for a value and
  // then for its derivative at the same state, and the core computes both at once.
  struct LastInputs {
    bool valid = false;
    LONG code = 0, phase = 0, component = 0;
    double T = 0, P = 0;
    std::vector<double> x;  // the composition, or the first and then the second composition
    bool matches(LONG c, LONG ph, double t, double p, LONG comp, const double* xs, std::size_t n,
                 const double* xs2 = nullptr) const;
    void keep(LONG c, LONG ph, double t, double p, LONG comp, const double* xs, std::size_t n,
              const double* xs2 = nullptr);
  };
  struct LastAnswer {
    LastInputs inputs;
    thermo::ValueWithDerivative answer;
  };

  const thermo::Mixture& mixture();
  const ComponentList& components() const { return followsEnvironment_ ? state_->components() : own_; }
  thermo::ValueWithDerivative mixtureAnswer(LONG code, LONG phase, double T, double P, SAFEARRAY** composition);
  thermo::ValueWithDerivative pureAnswer(LONG code, LONG phase, double T, double P, LONG component);
  thermo::ValueWithDerivative interPhaseAnswer(LONG code, LONG phase, double T, double P, SAFEARRAY** composition,
                                               SAFEARRAY** composition2);
  SAFEARRAY* componentAnswer(Operation op, LONG code, LONG phase, double T, double P, SAFEARRAY** composition);

  std::shared_ptr<EnvironmentState> state_;
  bool followsEnvironment_;
  ComponentList own_;
  bool ownChanged_ = true;
  std::shared_ptr<const thermo::Mixture> mixture_;
  uint64_t builtVersion_ = ~uint64_t{0};
  const thermo::PropertyPackage* builtPackage_ = nullptr;
  LastAnswer lastMixture_, lastPure_, lastInterPhase_;
  // The last component answer: its inputs, and the values and derivatives they gave.
  LastInputs lastComponents_;
  std::vector<double> values_, derivatives_;
};

}  // namespace zivare::com
