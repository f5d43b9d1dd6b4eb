// A property package applied to a list of components: the cubic equations of state
// (Peng-Robinson 1978 and Soave-Redlich-Kwong) with van der Waals mixing, and every
// property the engine answers, each with its exact temperature derivative. No COM here.
//
// Units: K, Pa, J/mol, J/(mol K), m3/mol, mole fractions. Reference state: the ideal gas
// at 298.15 K and 101325 Pa has H = 0 and S = 0 for every component.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/thermo/model/Component.h"
#include "engine/thermo/model/PhysicalConstants.h"
#include "engine/thermo/model/PropertyPackage.h"
#include "engine/thermo/model/ThermoError.h"

namespace zivare::thermo {

struct CubicForm;
struct MixingState;
class MixtureModel;

// Which root of the cubic a phase uses: vapour = largest Z, liquid = smallest Z,
// stable = the one of lower Gibbs energy where there are two.
enum class Root { Vapour, Liquid, Stable };

// Engine phase numbers: 0 vapour, 1 first liquid, 2 second liquid.
Root rootOfPhase(int phase);  // ThermoError(InvalidInput) for any other number

// The stable root of one composition: its Z and which root it is (Vapour where it is the
// largest root, Liquid otherwise), with the Z the liquid root has (the smallest root; Z itself
// where the cubic has one).
struct StableRoot {
  double Z = 0;
  Root root = Root::Vapour;
  double zLiquid = 0;
};

// The mixing sums one ln phi evaluation worked out (Mixture::lnPhiKeeping), kept in the
// caller's storage so that the composition Jacobian at the same state and root can be worked
// out later, only where it is needed, without mixing again.
struct KeptMixing {
  double* work = nullptr;  // Mixture::mixingDoubles(n) doubles of the caller's: the sums per component
  double T = 0, P = 0, b = 0, a = 0, Z = 0;
};

struct ValueWithDerivative {
  double value = 0;
  double dT = 0;  // exact temperature derivative at constant P and composition
};

// Everything about one phase at (T, P, x) on one root.
struct PhaseState {
  double Z = 0, V = 0, H = 0, S = 0, G = 0, Cp = 0, Cv = 0, speedOfSound = 0;
  double dZdT = 0, dVdT = 0, dHdT = 0, dSdT = 0, dGdT = 0, dCpdT = 0, dSpeedOfSounddT = 0;
  std::vector<double> lnPhi, dLnPhidT;
  bool twoRoots = false;  // the cubic had two distinct physical roots
};

// How liquid-like one phase is (see Mixture::phaseIdentity).
struct PhaseIdentity {
  double pip = 0;       // phase identification parameter: above 1 liquid-like, below 1 vapour-like
  double V = 0;         // molar volume, m3/mol
  double covolume = 0;  // b of the mixture, m3/mol: the volume the molecules themselves take
};

// A property package applied to an ordered list of components. Per (T, x) the mixing
// sums are computed once and reused by every property and derivative.
class Mixture {
 public:
  Mixture(const PropertyPackage& package, std::vector<const Component*> components);
  std::size_t size() const { return components_.size(); }
  const Component& component(std::size_t i) const { return *components_[i]; }
  const PropertyPackage& package() const { return *package_; }

  // Full state of one phase. x need not be normalised: only the ratios matter.
  PhaseState phase(double T, double P, const double* x, Root root) const;
  // The same without the fugacity coefficients (lnPhi and dLnPhidT left empty): the bulk
  // values, to the bit as phase() gives them, with no allocation.
  PhaseState bulkPhase(double T, double P, const double* x, Root root) const;

  // ln phi_i and, where the pointers are given, d ln phi_i / dT and the composition
  // Jacobian d ln phi_i / d n_j (n x n, row-major, for one mole in all) -- the lean
  // path the flash iterates on. Returns Z.
  // rootTaken, where given, receives which root Z is: Vapour where it is the largest root
  // (or the only one), Liquid otherwise -- the root to pin a phase to after a Stable call.
  double lnPhi(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT = nullptr,
               double* dLnPhidn = nullptr, Root* rootTaken = nullptr) const;

  // lnPhi for a solver's iterates, whose compositions come from its own arithmetic: T and P
  // are checked, the fractions one by one are not; a composition gone non-finite is still
  // refused (ThermoError(InvalidInput)), from the covolume it gives.
  // stable, where given, receives the stable root at the same (T, P, x) with its label as
  // rootTaken gives it: a solver that iterated on a pinned root learns from its last
  // evaluation whether that root is the stable one, without evaluating again.
  double lnPhiIterate(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT = nullptr,
                      double* dLnPhidn = nullptr, Root* rootTaken = nullptr, StableRoot* stable = nullptr) const;

  // lnPhiIterate (ln phi only, with the stable root) keeping its mixing sums in `kept`,
  // whose work storage the caller gives: compositionJacobian(kept, ...) is then the
  // Jacobian lnPhiIterate would have given with these ln phi, to the bit.
  double lnPhiKeeping(double T, double P, const double* x, Root root, double* lnPhi, KeptMixing& kept,
                      StableRoot* stable = nullptr) const;
  // The doubles the mixing sums of one composition of n components are worked out in.
  static std::size_t mixingDoubles(std::size_t n) { return 4 * n; }
  void compositionJacobian(const KeptMixing& kept, double* dLnPhidn) const;

  // Which root the stable phase at (T, P, x) is on, as rootTaken above, from one mixing
  // evaluation and no fugacities; checks as lnPhiIterate. Z and Zvapour, where given, receive the stable root's Z
  // and the largest root.
  Root stableRoot(double T, double P, const double* x, double* Z = nullptr, double* Zvapour = nullptr) const;

  // Molar enthalpy and entropy with their T derivatives (the flash's energy balance).
  void enthalpyEntropy(double T, double P, const double* x, Root root, ValueWithDerivative* H,
                       ValueWithDerivative* S) const;

  // The same with ln phi and d ln phi / dT of the phase on that root (as lnPhiIterate gives
  // them), from the one mixing evaluation; returns Z.
  double enthalpyEntropy(double T, double P, const double* x, Root root, ValueWithDerivative* H, ValueWithDerivative* S,
                         double* lnPhi, double* dLnPhidT) const;

  // lnPhiIterate with d ln phi / dT and the stable root, the composition Jacobian where
  // dLnPhidn is given, and where H or S is given the phase's molar H and S with their T
  // derivatives (as enthalpyEntropy gives them, to the bit), all from one mixing evaluation:
  // what a Newton step on a split's mole numbers and T together needs of each phase.
  double lnPhiWithEnergies(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT,
                           double* dLnPhidn, StableRoot& stable, ValueWithDerivative* H, ValueWithDerivative* S) const;

  // The phase identification parameter of one phase with its volume and covolume.
  PhaseIdentity phaseIdentity(double T, double P, const double* x, Root root) const;
  // The same with the phase's molar H and S (as enthalpyEntropy gives them), from the one
  // mixing evaluation: what a flash's answer needs of each phase.
  PhaseIdentity phaseIdentity(double T, double P, const double* x, Root root, ValueWithDerivative* H,
                              ValueWithDerivative* S) const;

  // The engine's property codes (value and exact T derivative). A code an operation does
  // not support, a phase other than 0..2, a non-finite or non-positive T or P, or a
  // negative or non-finite fraction: ThermoError(InvalidInput) naming the value.
  ValueWithDerivative pureProperty(int code, int phase, double T, double P, std::size_t component) const;
  ValueWithDerivative mixtureProperty(int code, int phase, double T, double P, const double* x) const;
  void componentProperty(int code, int phase, double T, double P, const double* x, double* values,
                         double* derivatives) const;
  // Code 10: tpd = sum x2_i [ln x2_i + ln phi_i(x2) - ln x_i - ln phi_i(x)], both
  // compositions normalised and on the given phase's root; components absent from x2 add
  // nothing, a component in x2 but absent from x is refused.
  ValueWithDerivative interPhaseProperty(int code, int phase, double T, double P, const double* x,
                                         const double* x2) const;

 private:
  friend class MixtureModel;
  PhaseState phaseState(double T, double P, const double* x, Root root, bool withFugacities) const;
  // T, P and x checked, then the mixing sums with their T derivatives at them, worked out in
  // ws (MixtureModel::workspaceSize doubles): where every bulk and phase answer starts.
  void mixChecked(double T, double P, const double* x, double* ws, MixingState& st) const;
  double lnPhiOfMixing(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT,
                       double* dLnPhidn, Root* rootTaken, StableRoot* stable = nullptr) const;
  const PropertyPackage* package_;
  std::vector<const Component*> components_;
  // Per-component constants (a_c, b, m) and the (1 - k_ij) matrix, set up once.
  std::vector<double> ac_, b_, m_, oneMinusKij_;
  // sqrt(a_i alpha_i(T)) = sOffset_i - sSlope_i sqrt(T): the mixing rule works on these.
  std::vector<double> sOffset_, sSlope_;
  // Ideal-gas Cp/R coefficients (5 per component) and molar masses, contiguous.
  std::vector<double> cpPoly_, mw_;
  const CubicForm* form_ = nullptr;
};

}  // namespace zivare::thermo
