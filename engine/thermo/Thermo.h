// The engine's thermodynamic core: component constants, the cubic equations of state
// (Peng-Robinson 1978 and Soave-Redlich-Kwong) with van der Waals mixing, and every
// property the engine answers, each with its exact temperature derivative. No COM here.
//
// Units: K, Pa, J/mol, J/(mol K), m3/mol, mole fractions. Reference state: the ideal gas
// at 298.15 K and 101325 Pa has H = 0 and S = 0 for every component.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace zivare::thermo {

struct CubicForm;
class MixtureModel;

inline constexpr double kGasConstant = 8.31446261815324;  // J/(mol K)
inline constexpr double kReferenceT = 298.15;              // K
inline constexpr double kReferenceP = 101325.0;            // Pa

// A failure with the engine's own wording, e.g. "temperature must be above zero, got -3 K".
// The COM layer turns it into E_INVALIDARG (InvalidInput) or an engine HRESULT.
class ThermoError : public std::runtime_error {
 public:
  enum class Kind { InvalidInput, NotConverged, Unsupported };
  ThermoError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct Component {
  long casInt = 0;        // CAS digits as an integer: the database key
  std::string cas;        // with hyphens
  std::string name;
  std::string formula;
  double mw = 0;          // g/mol
  double tc = 0, pc = 0;  // K, Pa
  double omega = 0;
  std::array<double, 5> cp{};  // ideal-gas Cp/R = a0 + a1 T + ... + a4 T^4
};

// The component constants the engine ships (its own copy of the data file).
class ComponentDatabase {
 public:
  static const ComponentDatabase& instance();
  const Component* find(long casInt) const;  // nullptr when absent
  const std::vector<Component>& components() const { return components_; }

 private:
  ComponentDatabase();
  std::vector<Component> components_;
};

enum class EosKind { PR78, SRK };

// A named property package: which cubic and which binary interaction table.
class PropertyPackage {
 public:
  static const PropertyPackage* find(const std::string& name);  // "PR", "SRK"; nullptr otherwise
  static std::vector<std::string> names();                       // the known names, for messages
  const std::string& name() const { return name_; }
  EosKind kind() const { return kind_; }
  double kij(long casA, long casB) const;  // symmetric, 0 where the table has none

 private:
  PropertyPackage(std::string name, EosKind kind, const char* kijCsv);
  std::string name_;
  EosKind kind_;
  std::vector<std::array<long, 2>> pairs_;
  std::vector<double> values_;
};

// Which root of the cubic a phase uses: vapour = largest Z, liquid = smallest Z,
// stable = the one of lower Gibbs energy where there are two.
enum class Root { Vapour, Liquid, Stable };

// Engine phase numbers: 0 vapour, 1 first liquid, 2 second liquid.
Root rootOfPhase(int phase);  // ThermoError(InvalidInput) for any other number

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

  // ln phi_i and, where the pointers are given, d ln phi_i / dT and the composition
  // Jacobian d ln phi_i / d n_j (n x n, row-major, for one mole in all) -- the lean
  // path the flash iterates on. Returns Z.
  double lnPhi(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT = nullptr,
               double* dLnPhidn = nullptr) const;

  // Molar enthalpy and entropy with their T derivatives (the flash's energy balance).
  void enthalpyEntropy(double T, double P, const double* x, Root root, ValueWithDerivative* H,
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
