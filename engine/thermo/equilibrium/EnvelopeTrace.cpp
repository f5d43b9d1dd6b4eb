// Continuation along a fixed-vapour-fraction envelope (see EnvelopeTrace.h). Each step
// specifies the variable of X = (ln K, ln T, ln P) that changes fastest along the curve
// (largest |dX/dS| from the last point), extrapolates the start along the sensitivity and
// corrects by Newton's method; the step grows when Newton needed few iterations, shrinks when
// it needed many, and is halved when a correction fails. Near the critical point the ln K
// that changes fastest is specified and stepped to the mirror of its value, so the trace
// jumps over the point where all K are 1 (there the equations have the trivial solution too).
#include "engine/thermo/equilibrium/EnvelopeTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/thermo/equilibrium/CriticalPoint.h"
#include "engine/thermo/equilibrium/EnvelopeCorrector.h"
#include "engine/thermo/equilibrium/EnvelopeSolids.h"
#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/Stability.h"
#include "engine/thermo/model/Domain.h"

namespace zivare::thermo::equilibrium {

namespace {

constexpr int kMaxNewton = 12;
constexpr int kFewIterations = 3, kManyIterations = 6;
constexpr double kFirstStep = 0.05, kMinStep = 1e-6;
constexpr double kMaxLnKStep = 0.3, kMaxLnTStep = 0.03, kMaxLnPStep = 0.15;
constexpr double kNearCritical = 0.1;     // |ln K| from which the trace jumps over the critical point
constexpr double kCriticalOffset = 0.01;  // ln K spacing of the points the critical point is extrapolated from
constexpr int kMaxFailures = 12;
// Largest |ln T| (five times that in ln P) between a point of small ln K and the critical point
// computed directly from it, for the point to be on the way to that critical point.
constexpr double kCriticalNear = 0.05;
// Relative agreement in T and P of the trace's critical point with the direct calculation.
constexpr double kCriticalAgreement = 1e-4;
// Largest bend of ln T and ln P a jump over the critical point may span.
constexpr double kMaxJumpBendT = 2e-4, kMaxJumpBendP = 1e-3;

std::string where(double T, double P) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "T = %.6g K, P = %.6g Pa", T, P);
  return buf;
}

std::size_t largestComponent(const std::vector<double>& v, std::size_t begin, std::size_t end) {
  std::size_t best = begin;
  for (std::size_t i = begin; i < end; ++i)
    if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
  return best;
}

class Tracer {
 public:
  Tracer(const Mixture& m, const std::vector<double>& z, double beta, EnvelopeTrace& out)
      : m_(m), z_(z), beta_(beta), c_(m, z.data(), beta), n_(m.size()), out_(out), solids_(m, z), ws_(m.size()) {}

  bool run(const EnvelopeOptions& options);

 private:
  void record(const std::vector<double>& X, int iterations);
  // Whether the feed at the converged point X (beta 0 or 1) passes the stability test.
  // Whether no third phase forms at the converged X: the feed (beta 0 or 1) or the liquid
  // of the split (beta inside) passes the stability test.
  bool noThirdPhase(const std::vector<double>& X);
  // The solid margin (EnvelopeSolids) of the liquid at the converged X.
  double solidMargin(const std::vector<double>& X, std::size_t& which);
  // The point between converged a (margin ma) and b (margin mb, of the other sign) where
  // the margin is zero, by the secant with the larger of ln T and ln P specified.
  std::vector<double> solidEdge(std::vector<double> a, double ma, std::vector<double> b, double mb);
  // Why a line at the model's lowest temperature did not come back: a component present
  // far above its critical temperature keeps the pressure of the bubble side up.
  std::string supercriticalNote(double T) const;
  // Scales dX/dS so that X[s] is the specified variable and returns s.
  std::size_t respecify(std::vector<double>& v) const;
  // a before the crossing (y on the root of yVapourBefore), b after it (the other root).
  void locateCritical(const std::vector<double>& a, const std::vector<double>& b, bool yVapourBefore);
  // Whether the ln K closing in on zero at the converged X lead to the feed's critical
  // point: the criteria computed directly from X's T and P land beside it. At an azeotrope
  // every K passes through 1 as well, with the phases' densities apart and no critical
  // point near.
  bool crossingIsCritical(const std::vector<double>& X);
  // The direct calculation from (T, P), or the critical point the caller already knows.
  CriticalPointResult directCritical(double T, double P);
  // Where ln K passed zero between a and b with no critical point: every K is 1 there.
  void azeotrope(const std::vector<double>& a, const std::vector<double>& b);
  void criticalByDirectCalculation(const std::vector<double>& a, const std::vector<double>& b);
  // From the converged X, converged points with ln K_j stepped to `target` (same sign).
  bool approach(std::vector<double>& X, std::size_t j, double target);
  bool polish(std::vector<double>& X, std::size_t j);
  // The stationary point of X[which] between the converged points a and b, with X[param]
  // specified: regula falsi (Illinois) on dX[which]/dX[param].
  bool refineStationary(std::vector<double> a, std::vector<double> b, std::size_t which, std::size_t param,
                        EnvelopeSpecialPoint& out);
  bool slope(const std::vector<double>& X, std::size_t which, std::size_t param, double& g);

  const Mixture& m_;
  const std::vector<double>& z_;
  double beta_;
  EnvelopeCorrector c_;
  std::size_t n_;
  EnvelopeTrace& out_;
  EnvelopeSpecialPoint known_;  // EnvelopeOptions::knownCritical
  EnvelopeSolids solids_;
  FlashWorkspace ws_;
  bool yVapour_ = true;  // whether y, the phase of amount beta, is the vapour
  bool hidden_ = false;  // the trace is where a solid is likely: no point recorded
  int crossing_ = -1;    // the next crossing of ln K = 0: -1 not judged yet, 1 critical, 0 not
};

bool Tracer::noThirdPhase(const std::vector<double>& X) {
  std::vector<double> x, y;
  c_.compositions(X.data(), x, y);
  const double* tested = z_.data();
  Root root = Root::Liquid;
  if (beta_ == 0 || beta_ == 1)
    root = ((beta_ == 1) == yVapour_) ? Root::Vapour : Root::Liquid;  // the feed is y at beta 1, x at beta 0
  else
    tested = yVapour_ ? x.data() : y.data();
  std::vector<double> best(n_);
  double tm = 0;
  try {
    return !findInstability(m_, std::exp(X[n_]), std::exp(X[n_ + 1]), tested, root, ws_, best.data(), &tm);
  } catch (const ThermoError&) {
    return true;
  }
}

double Tracer::solidMargin(const std::vector<double>& X, std::size_t& which) {
  if (!solids_.any()) return -HUGE_VAL;
  std::vector<double> x, y;
  c_.compositions(X.data(), x, y);
  return solids_.margin(std::exp(X[n_]), std::exp(X[n_ + 1]), yVapour_ ? x.data() : y.data(), which);
}

std::vector<double> Tracer::solidEdge(std::vector<double> a, double ma, std::vector<double> b, double mb) {
  const std::size_t spec = std::fabs(b[n_] - a[n_]) > std::fabs(b[n_ + 1] - a[n_ + 1]) ? n_ : n_ + 1;
  std::vector<double> X = b;
  for (int it = 0; it < 8 && std::isfinite(ma) && std::isfinite(mb); ++it) {
    const double f = ma / (ma - mb);
    std::vector<double> t(a.size());
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = a[i] + f * (b[i] - a[i]);
    int iterations;
    if (!c_.solve(t, spec, kMaxNewton, iterations)) break;
    std::size_t which = 0;
    const double mt = solidMargin(t, which);
    X = t;
    if (!std::isfinite(mt) || std::fabs(mt) < 1e-7) break;
    if ((mt < 0) == (ma < 0)) {
      a = t;
      ma = mt;
    } else {
      b = t;
      mb = mt;
    }
  }
  return X;
}

std::string Tracer::supercriticalNote(double T) const {
  std::string names;
  for (std::size_t i = 0; i < n_; ++i)
    if (z_[i] > 0 && m_.component(i).tc < 0.5 * T) {
      char text[120];
      std::snprintf(text, sizeof text, "%s (Tc %.1f K)", m_.component(i).name.c_str(), m_.component(i).tc);
      names += (names.empty() ? "" : ", ") + std::string(text);
    }
  if (names.empty()) return "";
  const double vf = yVapour_ ? beta_ : 1 - beta_;
  char branch[64];
  std::snprintf(branch, sizeof branch, "the line of VF = %g", vf);
  const std::string line = vf == 0 ? "the bubble line" : branch;
  return "; the pressure of " + line + " does not fall back to the start pressure: " + names +
         " stays far above its critical temperature and keeps it up, so " + line + " has no end at low pressure";
}

void Tracer::record(const std::vector<double>& X, int iterations) {
  EnvelopePoint p;
  p.T = std::exp(X[n_]);
  p.P = std::exp(X[n_ + 1]);
  p.yIsVapour = yVapour_;
  p.vapourFraction = p.yIsVapour ? beta_ : 1 - beta_;
  c_.compositions(X.data(), p.x, p.y);
  p.residual = c_.residual(X);
  p.iterations = iterations;
  out_.points.push_back(std::move(p));
}

std::size_t Tracer::respecify(std::vector<double>& v) const {
  const std::size_t s = largestComponent(v, 0, n_ + 2);
  const double vs = v[s];
  for (double& e : v) e /= vs;
  return s;
}

bool Tracer::slope(const std::vector<double>& X, std::size_t which, std::size_t param, double& g) {
  std::vector<double> v;
  if (!c_.sensitivity(X, param, v)) return false;
  g = v[which];
  return std::isfinite(g);
}

bool Tracer::refineStationary(std::vector<double> a, std::vector<double> b, std::size_t which, std::size_t param,
                              EnvelopeSpecialPoint& out) {
  double ga, gb;
  if (!slope(a, which, param, ga) || !slope(b, which, param, gb) || ga * gb > 0) return false;
  int side = 0;
  std::vector<double> X;
  for (int it = 0; it < 60; ++it) {
    const double Sa = a[param], Sb = b[param];
    double f = ga / (ga - gb);
    if (!(f > 0 && f < 1)) f = 0.5;
    X.resize(a.size());
    for (std::size_t i = 0; i < X.size(); ++i) X[i] = a[i] + f * (b[i] - a[i]);
    int iterations;
    if (!c_.solve(X, param, kMaxNewton, iterations)) return false;
    double g;
    if (!slope(X, which, param, g)) return false;
    if (std::fabs(Sb - Sa) < 1e-13 || g == 0) break;
    if (g * ga > 0) {
      a = X;
      ga = g;
      if (side == -1) gb /= 2;
      side = -1;
    } else {
      b = X;
      gb = g;
      if (side == 1) ga /= 2;
      side = 1;
    }
  }
  out.found = true;
  out.T = std::exp(X[n_]);
  out.P = std::exp(X[n_ + 1]);
  return true;
}

bool Tracer::approach(std::vector<double>& X, std::size_t j, double target) {
  // Halves the distance of ln K_j to zero per step, each start extrapolated along the
  // sensitivity: the curve bends too much near the point for one long step.
  std::vector<double> v;
  for (int step = 0; step < 40; ++step) {
    const double gap = target - X[j];
    if (gap == 0) return polish(X, j);
    const double move = std::fabs(gap) <= std::fabs(X[j]) / 2 ? gap : std::copysign(std::fabs(X[j]) / 2, gap);
    if (!c_.sensitivity(X, j, v)) return false;
    for (std::size_t i = 0; i < X.size(); ++i) X[i] += v[i] * move;
    X[j] = X[j] - v[j] * move + move;
    int iterations;
    const bool ok = c_.solve(X, j, 40, iterations);
    if (!ok) return false;
  }
  return false;
}

bool Tracer::polish(std::vector<double>& X, std::size_t j) {
  // The corrector stops at a residual of 1e-10; beside the critical point its system is
  // nearly singular and carries that residual into X magnified by about 1 / ln K^2 (1e-6
  // at ln K = 0.01), which the extrapolation would carry on. More Newton steps take the
  // residual to rounding level; a polish that fails keeps the converged point.
  std::vector<double> polished = X;
  int iterations;
  if (c_.solve(polished, j, 4, iterations)) X = polished;
  return true;
}

void Tracer::azeotrope(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t j = largestComponent(a, 0, n_);
  const double f = a[j] / (a[j] - b[j]);
  EnvelopeSpecialPoint p;
  p.found = true;
  p.T = std::exp(a[n_] + f * (b[n_] - a[n_]));
  p.P = std::exp(a[n_ + 1] + f * (b[n_ + 1] - a[n_ + 1]));
  out_.azeotropes.push_back(p);
}

CriticalPointResult Tracer::directCritical(double T, double P) {
  if (known_.found) {
    CriticalPointResult r;
    r.found = true;
    r.T = known_.T;
    r.P = known_.P;
    return r;
  }
  return criticalPoint(m_, z_, T, P);
}

bool Tracer::crossingIsCritical(const std::vector<double>& X) {
  const double T = std::exp(X[n_]), P = std::exp(X[n_ + 1]);
  const CriticalPointResult r = directCritical(T, P);
  return r.found && std::fabs(std::log(r.T / T)) < kCriticalNear && std::fabs(std::log(r.P / P)) < 5 * kCriticalNear;
}

void Tracer::locateCritical(const std::vector<double>& a, const std::vector<double>& b, bool yVapourBefore) {
  // The ln K that changes most across the step is the curve's parameter through the point;
  // T and P are smooth in it, so the means of the pairs of points at ln K_j = +-d, +-2d,
  // +-3d extrapolate in d^2 to ln K_j = 0 with an error of order d^6. d is not smaller
  // because the corrector's system turns singular toward the point: its converged X carries
  // the residual magnified by about 1 / ln K^2, which the extrapolation weights carry on.
  std::size_t j = 0;
  for (std::size_t i = 1; i < n_; ++i)
    if (std::fabs(b[i] - a[i]) > std::fabs(b[j] - a[j])) j = i;
  const double multiples[3] = {3, 2, 1};
  const double weights[3] = {0.05, -0.3, 0.75};  // each side, Lagrange in d^2 at 9, 4, 1
  double lnT = 0, lnP = 0;
  for (const std::vector<double>* side : {&a, &b}) {
    c_.pinRoots(side == &a ? yVapourBefore : !yVapourBefore);
    std::vector<double> X = *side;
    for (int k = 0; k < 3; ++k) {
      const double target = std::copysign(multiples[k] * kCriticalOffset, X[j]);
      if (!approach(X, j, target)) {
        c_.pinRoots(!yVapourBefore);
        criticalByDirectCalculation(a, b);
        return;
      }
      lnT += weights[k] * X[n_];
      lnP += weights[k] * X[n_ + 1];
    }
  }
  c_.pinRoots(!yVapourBefore);
  // The extrapolation checked by the criteria themselves: a point the criteria put
  // elsewhere is not reported as the trace's (the direct answer is, when it lies in the step).
  const double T = std::exp(lnT), P = std::exp(lnP);
  const CriticalPointResult r = directCritical(T, P);
  if (r.found && std::fabs(r.T / T - 1) < kCriticalAgreement && std::fabs(r.P / P - 1) < kCriticalAgreement) {
    out_.critical.found = true;
    out_.critical.T = T;
    out_.critical.P = P;
    return;
  }
  criticalByDirectCalculation(a, b);
}

void Tracer::criticalByDirectCalculation(const std::vector<double>& a, const std::vector<double>& b) {
  // Where the corrector does not converge near the point, the criteria of the feed itself,
  // from the middle of the step over it, which must land beside the step (the curve's T
  // may peak between its ends).
  const double lnT = 0.5 * (a[n_] + b[n_]), lnP = 0.5 * (a[n_ + 1] + b[n_ + 1]);
  const CriticalPointResult r = directCritical(std::exp(lnT), std::exp(lnP));
  if (!r.found || std::fabs(std::log(r.T) - lnT) > kCriticalNear || std::fabs(std::log(r.P) - lnP) > 5 * kCriticalNear)
    return;
  out_.critical.found = true;
  out_.critical.fromDirectCalculation = true;
  out_.critical.T = r.T;
  out_.critical.P = r.P;
}

bool Tracer::run(const EnvelopeOptions& options) {
  known_ = options.knownCritical;
  const std::size_t n = n_, iT = n, iP = n + 1, m = n + 2;
  out_.beta = beta_;
  // The start: the public flash's boundary (or split) at the start pressure.
  // Where the feed has no split of vapour fraction beta there (a gas whose bubble points lie
  // below the model's domain), the same curve starts from the other branch: the phase of
  // amount beta is then the liquid, vapour fraction 1 - beta.
  FlashResult start;
  bool yLiquid = false;
  try {
    start = flash(m_, z_, {SpecType::Pressure, options.startPressure}, {SpecType::VapourFraction, beta_});
  } catch (const ThermoError& e) {
    try {
      start = flash(m_, z_, {SpecType::Pressure, options.startPressure}, {SpecType::VapourFraction, 1 - beta_});
      yLiquid = true;
    } catch (const ThermoError&) {
      out_.endReason = std::string("no start at the start pressure: ") + e.what();
      return false;
    }
  }
  const FlashPhase& vap = start.phases[0];
  const FlashPhase& liq = start.phases[1].present ? start.phases[1] : start.phases[2];
  if (!vap.present || !liq.present) {
    out_.endReason = "no start: the flash at " + where(start.T, start.P) + " has no vapour and liquid";
    return false;
  }
  std::vector<double> X(m);
  for (std::size_t i = 0; i < n; ++i)
    X[i] = z_[i] > 0 ? (yLiquid ? -1 : 1) * std::log(std::max(vap.x[i], 1e-300) / std::max(liq.x[i], 1e-300)) : 0;
  X[iT] = std::log(start.T);
  X[iP] = std::log(options.startPressure);
  yVapour_ = !yLiquid;
  c_.pinRoots(yVapour_);
  const TemperatureDomain domain = temperatureDomain(m_, z_.data());
  int iterations = 0;
  if (!c_.solve(X, iP, 30, iterations)) {
    out_.endReason = "the start did not converge at " + where(start.T, start.P);
    return false;
  }
  std::size_t solid = 0;
  double margin = solidMargin(X, solid);
  hidden_ = margin >= 0;
  if (!hidden_) record(X, iterations);
  std::vector<double> v, prevX = X, travel(m, 0.0);
  travel[iP] = 1;  // the trace leaves the start upward in P
  std::size_t spec = iP;
  if (!c_.sensitivity(X, spec, v)) {
    out_.endReason = "singular at the start " + where(start.T, start.P);
    return false;
  }
  std::vector<double> prevTangent;  // dX/dt in the direction of travel at the last point
  double h = kFirstStep;
  int failures = 0;
  bool criticalSeen = false, jumpFailed = false;
  while (static_cast<int>(out_.points.size()) < options.maxPoints) {
    spec = respecify(v);
    // Orient: keep moving the way the trace went.
    double dot = 0;
    for (std::size_t i = 0; i < m; ++i) dot += v[i] * travel[i];
    const double sign = dot >= 0 ? 1 : -1;
    std::vector<double> tangent(v);
    for (double& e : tangent) e *= sign;
    if (!prevTangent.empty()) {
      // A sign change of dlnP or dlnT along the travel marks a stationary point of P or T.
      for (std::size_t which : {iP, iT}) {
        if (prevTangent[which] * tangent[which] < 0) {
          EnvelopeSpecialPoint sp;
          if (refineStationary(prevX, X, which, which == iP ? iT : iP, sp)) {
            (which == iP ? out_.pressureExtrema : out_.temperatureExtrema).push_back(sp);
            EnvelopeSpecialPoint& best = which == iP ? out_.cricondenbar : out_.cricondentherm;
            const bool higher = which == iP ? sp.P > best.P : sp.T > best.T;
            if (prevTangent[which] > 0 && (!best.found || higher)) best = sp;
          }
        }
      }
    }
    // The step in the specified variable, limited per kind of variable.
    double dS = h;
    for (std::size_t i = 0; i < m; ++i) {
      const double lim = i < n ? kMaxLnKStep : (i == iT ? kMaxLnTStep : kMaxLnPStep);
      if (std::fabs(tangent[i]) * dS > lim) dS = lim / std::fabs(tangent[i]);
    }
    std::size_t useSpec = spec;
    bool jumping = false;
    std::vector<double> dir(m), Xn(m);
    for (std::size_t i = 0; i < m; ++i) dir[i] = tangent[i] * (tangent[spec] > 0 ? 1 : -1);
    dS *= tangent[spec] > 0 ? 1 : -1;
    for (std::size_t i = 0; i < m; ++i) Xn[i] = X[i] + dir[i] * dS;
    // Near the critical point (every ln K small, or the step would carry them through zero)
    // the largest ln K is specified: stepped halfway to zero while the others are still
    // large, then to the mirror of its value, over the point.
    const std::size_t j = largestComponent(X, 0, n);
    const double lnKj = X[j];
    const bool towardZero = tangent[j] != 0 && -lnKj / tangent[j] > 0;
    bool nearCritical = std::fabs(lnKj) < kNearCritical || c_.yIsVapour(Xn.data()) != c_.yIsVapour(X.data());
    if (std::fabs(lnKj) >= kNearCritical && c_.yIsVapour(Xn.data()) == c_.yIsVapour(X.data())) crossing_ = -1;
    if (nearCritical && towardZero) {
      // Over a critical point the phase of amount beta changes root; over an azeotrope not,
      // and the trace steps on as anywhere else.
      if (crossing_ < 0) crossing_ = crossingIsCritical(X) ? 1 : 0;
      nearCritical = crossing_ == 1;
    }
    bool flipRoots = false;
    if (nearCritical && towardZero) {
      useSpec = j;
      jumping = std::fabs(lnKj) <= kNearCritical && !jumpFailed;
      for (std::size_t i = 0; i < m; ++i) dir[i] = tangent[i] / tangent[j];
      // The curve bends most here: the start from the parabola in ln K_j through the last
      // two points with the slope at the last one (a straight line overshoots the point
      // where the K values close in on 1 only slowly).
      const double ds1 = prevX[j] - X[j];
      const bool parabola = !prevTangent.empty() && std::fabs(ds1) > 1e-9;
      std::vector<double> bend(m, 0.0);
      if (parabola)
        for (std::size_t i = 0; i < m; ++i) bend[i] = (prevX[i] - X[i] - dir[i] * ds1) / (ds1 * ds1);
      // No jump over a bend that would hide the top of the curve in T or P (the
      // cricondentherm or cricondenbar between the critical point and the jump's ends).
      const double jumpBend = 4 * lnKj * lnKj;
      if (jumping && (std::fabs(bend[iT]) * jumpBend > kMaxJumpBendT || std::fabs(bend[iP]) * jumpBend > kMaxJumpBendP))
        jumping = false;
      dS = jumping ? -2 * lnKj : -lnKj * std::min(0.5, h);
      for (std::size_t i = 0; i < m; ++i) Xn[i] = X[i] + dir[i] * dS + bend[i] * dS * dS;
      Xn[j] = X[j] + dS;
      flipRoots = jumping;
    }
    const std::vector<double> predicted = Xn;
    if (flipRoots) c_.pinRoots(!yVapour_);
    bool okSolve = c_.solve(Xn, useSpec, kMaxNewton, iterations);
    if (okSolve && jumping) {
      // The jump must land beside its prediction: farther off in T or P than the step
      // itself it has found another point of the same ln K (near an azeotrope every ln K is
      // small along much of the line).
      double off = 0, step = 0;
      for (std::size_t i : {iT, iP}) {
        off = std::max(off, std::fabs(Xn[i] - predicted[i]));
        step = std::max(step, std::fabs(predicted[i] - X[i]));
      }
      okSolve = off <= step + 0.05;
    }
    if (!okSolve) {
      if (flipRoots) c_.pinRoots(yVapour_);
      ++failures;
      if (jumping) jumpFailed = true;
      h /= 2;
      if (failures > kMaxFailures || h < kMinStep) {
        out_.endReason = "steps failed repeatedly beyond " + where(std::exp(X[iT]), std::exp(X[iP]));
        return true;
      }
      continue;
    }
    jumpFailed = false;  // a step nearer the point: the jump may be tried again from there
    // Converged.
    if (c_.yIsVapour(X.data()) != c_.yIsVapour(Xn.data())) {
      if (crossing_ < 0) crossing_ = crossingIsCritical(X) ? 1 : 0;
      if (crossing_ == 1 && !flipRoots) {
        // Over the critical point without the jump: the point again with the roots exchanged.
        c_.pinRoots(!yVapour_);
        flipRoots = c_.solve(Xn, useSpec, kMaxNewton, iterations);
        if (!flipRoots) {
          c_.pinRoots(yVapour_);
          ++failures;
          h /= 2;
          continue;
        }
      }
      if (flipRoots) {
        yVapour_ = !yVapour_;
        if (!criticalSeen) {
          criticalSeen = true;
          locateCritical(X, Xn, !yVapour_);
        }
      } else if (crossing_ == 0) {
        azeotrope(X, Xn);
      }
      crossing_ = -1;
    }
    const double Tn = std::exp(Xn[iT]), Pn = std::exp(Xn[iP]);
    for (std::size_t i = 0; i < m; ++i) travel[i] = Xn[i] - X[i];
    prevX = X;
    prevTangent = tangent;
    if (Tn < domain.Tmin || Tn > domain.Tmax) {
      out_.endReason = "the model's temperature domain ends (" + std::to_string(domain.Tmin) + " to " +
                       std::to_string(domain.Tmax) + " K) at " + where(Tn, Pn);
      if (Tn < domain.Tmin && (yVapour_ ? beta_ : 1 - beta_) < 1 && Pn > 2 * options.startPressure)
        out_.endReason += supercriticalNote(Tn);
      return true;
    }
    if (Pn > kMaxPressure) {
      out_.endReason = "the model's pressure domain ends at " + where(Tn, Pn);
      return true;
    }
    if (Pn < options.startPressure && travel[iP] < 0) {
      // Back at the start pressure: the last point exactly there.
      std::vector<double> Xe(Xn);
      const double f = (std::log(options.startPressure) - X[iP]) / (Xn[iP] - X[iP]);
      for (std::size_t i = 0; i < m; ++i) Xe[i] = X[i] + f * (Xn[i] - X[i]);
      if (c_.solve(Xe, iP, kMaxNewton, iterations)) {
        if (!hidden_) record(Xe, iterations);
        out_.backToStartPressure = true;
        out_.endReason = "back at the start pressure on the other branch at " +
                         where(std::exp(Xe[iT]), std::exp(Xe[iP]));
        if (out_.points.empty())
          out_.endReason = solids_.describe(solid) + " is likely all along the line from the start pressure to " +
                           where(std::exp(Xe[iT]), std::exp(Xe[iP])) + ": nothing is traced";
      } else {
        out_.endReason = "the last step to the start pressure failed beyond " + where(Tn, Pn);
      }
      return true;
    }
    if (!noThirdPhase(Xn)) {
      // The two phases are in equilibrium but the feed (or the liquid of the split) splits
      // otherwise here: a third phase forms first and the region ahead has three phases.
      out_.endReason = std::string("a third phase forms (") +
                       (beta_ == 0 || beta_ == 1 ? "the feed" : "the liquid of the split") + " splits otherwise) at " +
                       where(Tn, Pn) + ": the three-phase region begins there and its boundary is not traced";
      return true;
    }
    const double nextMargin = solidMargin(Xn, solid);
    if (!hidden_ && nextMargin >= 0) {
      // A solid forms before the liquid goes on: the line stops where it becomes likely.
      const std::vector<double> edge = solidEdge(X, margin, Xn, nextMargin);
      record(edge, 0);
      out_.solidLimit = true;
      out_.endReason = solids_.describe(solid) + " is likely beyond " + where(std::exp(edge[iT]), std::exp(edge[iP])) +
                       ": the line is not traced into it";
      return true;
    }
    if (hidden_ && nextMargin < 0) {
      const std::vector<double> edge = solidEdge(X, margin, Xn, nextMargin);
      hidden_ = false;
      record(edge, 0);
      out_.solidStart = solids_.describe(solid) + " is likely from the start pressure up to " +
                        where(std::exp(edge[iT]), std::exp(edge[iP])) + ": the line is traced from there";
    }
    margin = nextMargin;
    X = Xn;
    if (!hidden_) record(X, iterations);
    if (!c_.sensitivity(X, useSpec, v)) {
      out_.endReason = "singular sensitivity at " + where(Tn, Pn);
      return true;
    }
    if (jumping) h = std::max(h, std::fabs(dS) / 2);  // past the jump, steps of its size again
    if (!jumping) {
      if (iterations <= kFewIterations) h = std::min(h * 1.5, 0.5);
      if (iterations >= kManyIterations) h *= 0.6;
    }
    failures = 0;
  }
  out_.endReason = "the trace reached its limit of " + std::to_string(options.maxPoints) + " points";
  return true;
}

}  // namespace

bool traceEnvelope(const Mixture& mixture, const std::vector<double>& z, double beta, const EnvelopeOptions& options,
                   EnvelopeTrace& trace) {
  trace = EnvelopeTrace{};
  if (z.size() != mixture.size() || !(beta >= 0 && beta <= 1)) {
    trace.endReason = "the feed must have one fraction per component and beta lie in [0, 1]";
    return false;
  }
  Tracer t(mixture, z, beta, trace);
  return t.run(options);
}

}  // namespace zivare::thermo::equilibrium
