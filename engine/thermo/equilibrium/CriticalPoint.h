// The critical point of a feed computed directly by the Heidemann-Khalil criteria in
// Michelsen's tangent-plane form: at (T, V) the matrix
//   B_ij = delta_ij + sqrt(z_i z_j) d ln phi_i / d n_j   (at constant T and total volume)
// (the Hessian of the Helmholtz tangent-plane distance at the feed in the variables
// n_i = z_i + s sqrt(z_i) u_i) has a zero smallest eigenvalue, and the cubic term of the
// distance along its eigenvector u is zero. Newton's method in (ln T, ln V) on the two
// criteria, with their derivatives by central differences; P follows from the cubic.
#pragma once

#include <string>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

struct CriticalPointResult {
  bool found = false;
  double T = 0, P = 0;
  double eigenvalue = 0;  // smallest eigenvalue of B at the answer
  double cubic = 0;       // the cubic term along its eigenvector
  int iterations = 0;
  std::string message;  // why it failed, or empty
};

// The two criteria at (T, P), the feed on its root of lower Gibbs energy: the smallest eigenvalue of B and the cubic term along its unit
// eigenvector u, whose sign is chosen so that u leans toward the components of lower Tc (the
// cubic term changes sign with u). False where the model refuses the state.
bool criticalCriteria(const Mixture& mixture, const std::vector<double>& z, double T, double P, double& eigenvalue,
                      double& cubic);

// The pseudo-critical start: T the mean of the components' Tc weighted by z_i Tc_i / Pc_i
// (their covolumes), P the mole-fraction mean of their Pc.
void pseudoCriticalStart(const Mixture& mixture, const std::vector<double>& z, double& T, double& P);

// Newton from (T0, P0) (the pseudo-critical start where either is 0 or less). The feed needs
// at least two components present; the answer is converged when the last step in ln T and
// ln V is below 1e-10.
CriticalPointResult criticalPoint(const Mixture& mixture, const std::vector<double>& z, double T0 = 0, double P0 = 0);

}  // namespace zivare::thermo::equilibrium
