// Michelsen's tangent-plane stability test of a phase of composition z at (T, P).
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// d_i = ln z_i + ln phi_i(z) of the phase tested.
void tangentPlaneReference(const Mixture& mixture, double T, double P, const double* z, Root root, double* d,
                           FlashWorkspace& ws);

// Successive substitution on ln W_i = d_i - ln phi_i(w), accelerated by the dominant
// eigenvalue every few steps, from the trial in `w` (mole numbers, any scale). Returns
// the modified tangent-plane distance tm = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1) at
// the point reached and leaves the normalised trial composition in `w`. tm < 0 means the
// tested phase is unstable. `trivial` is set when the trial collapsed onto z. Unless
// `converge` is set the search stops as soon as tm is clearly negative. Where substitution
// is slow (next to a phase boundary or a critical point) Newton's method on tm finishes
// the search; it uses the workspace's hess, grad, step, sens and lnPhiSaved as scratch.
// `converged` (where given) tells whether the point reached is a stationary point other
// than z itself, whose tm is then exact to about 1e-14. The trial is evaluated on
// `trialRoot`: the stable root by default; a vapour trial of a feed that is one component in
// effect needs the vapour root, since at its bubble point the liquid root is as stable.
double stationaryPoint(const Mixture& mixture, double T, double P, const double* z, const double* d, double* w,
                       FlashWorkspace& ws, bool& trivial, bool converge = false, bool* converged = nullptr,
                       Root trialRoot = Root::Stable);

// Tests z against the usual trials (Wilson vapour- and liquid-like, near-pure water where
// water is present, and the extra trials given). On instability returns true and leaves
// the trial composition of lowest tm in `best`. A converged stationary point counts as
// unstable from tm < -1e-11, one cut short from tm < -1e-8: next to a bubble or dew point,
// where tm goes to zero with the distance, the incipient phase is found within about 1e-7
// (relative pressure) even close to the critical point. `thorough` converges every trial
// to its stationary point instead of stopping at the first clearly negative tm: the start
// of a third phase needs the composition the new phase will have, not just a sign.
bool findInstability(const Mixture& mixture, double T, double P, const double* z, Root root, FlashWorkspace& ws,
                     double* best, double* tmBest, bool thorough = false);

// findInstability (not thorough) of phase x of a converged split whose other phase is
// `other`: a trial that reaches `other`, the tangent plane's other point of contact, ends
// there as trivially as one that returns to x.
bool findInstabilityBeside(const Mixture& mixture, double T, double P, const double* x, Root root, const double* other,
                           FlashWorkspace& ws, double* best, double* tmBest);

}  // namespace zivare::thermo::equilibrium
