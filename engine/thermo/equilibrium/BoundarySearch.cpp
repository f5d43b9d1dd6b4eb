// Locates a bubble or dew point as the place on the line where the feed's phase region ends.
// A walk starts beyond every boundary of the kind asked (from Wilson's K values and the
// components' critical temperatures, with wide margins) and steps toward the line's other end
// until a second phase appears; the steps shrink as the nearest stationary point of the
// tangent-plane distance approaches zero, and where the feed's lone label changes between
// two steps the sliver of a near-pure feed is looked for around the change. The bracket so
// found is bisected, and Newton's method on the boundary equations finishes from the
// incipient phase the stability test found. A crossing of another kind (a second liquid, a
// dew point where a bubble point is asked) is walked through, and the walk goes on.
#include "engine/thermo/equilibrium/BoundarySearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/thermo/equilibrium/FlashTP.h"
#include "engine/thermo/equilibrium/PhaseBoundary.h"
#include "engine/thermo/equilibrium/PhaseLabels.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/equilibrium/SplitProperties.h"
#include "engine/thermo/equilibrium/Stability.h"
#include "engine/thermo/equilibrium/WilsonK.h"
#include "engine/thermo/model/Domain.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::thermo::equilibrium {

namespace {

constexpr double kNear = 1e-7;        // ln-distance of the checks just beside an answer
constexpr double kBracketTol = 1e-4;  // bisection width in ln x before Newton takes over
constexpr double kFinalTol = 1e-13;   // bisection width when no Newton step is possible
constexpr double kMostlyOne = 0.9;    // a feed this rich in one component is tested on forced roots
constexpr double kFarSum = 0.2;       // Wilson's estimate of the incipient phase's sum, far

enum class Probe { Outside, Inside, Failed };

// A phase of a result, its composition written into the room it has.
void setPhase(FlashPhase& p, double amount, Root root, const double* x, std::size_t n) {
  p.present = true;
  p.amount = amount;
  p.root = root;
  p.x.assign(x, x + n);
}

// What one point of the line shows: whether the phase of the boundary's kind is there and,
// when it is not, the tangent-plane distance of its nearest stationary point (infinite when
// every trial fell back onto the feed): how close the line is to the region.
struct Look {
  Probe probe = Probe::Failed;
  double tm = HUGE_VAL;
  bool vapourLike = false;  // outside: the feed, alone, is labelled vapour
  bool estimated = false;   // outside by Wilson's estimate alone (see Line::farFromRegion)
};

// The ends of the lines searched (K, Pa): the model's domain for the feed.
struct LineRange {
  double lo, hi;
};
LineRange lineRange(const Mixture& m, const double* z, bool tUnknown) {
  if (!tUnknown) return {kMinPressure, kMaxPressure};
  const TemperatureDomain d = temperatureDomain(m, z);
  return {d.Tmin, d.Tmax};
}

// The molar mass over Z of x on the given root: proportional to the mass density at (T, P).
double densityIndex(const Mixture& m, double T, double P, const double* x, Root root, std::vector<double>& scratch) {
  const double Z = m.lnPhi(T, P, x, root, scratch.data());
  double mw = 0, s = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    mw += x[i] * m.component(i).mw;
    s += x[i];
  }
  return mw / s / Z;
}

// The line's points in u = ln T or ln P, and the test of whether the phase of the boundary's
// kind is present at a point: at a dew point a phase denser than the feed side appears, at a
// bubble point a lighter one. Only stationary points of that kind count, so a second liquid
// at low temperature is never taken for a bubble point, nor a vapour for a dew point.
class Line {
 public:
  Line(const Mixture& m, const double* z, const BoundaryLine& line, FlashWorkspace& ws, BoundaryScratch& st)
      : m_(m), z_(z), line_(line), ws_(ws), w_(st.w), lnK_(st.lnK), incipient_(st.incipient), d_(st.d), best_(st.best),
        refX_(st.refX), extra_(st.extra), extras_(st.extras), vapourSeed_(st.vapourSeed) {
    for (std::vector<double>* v : {&w_, &lnK_, &incipient_, &d_, &best_}) v->assign(ws.n, 0.0);
    extras_ = 0;
    vapourSeed_.clear();
    // Past a dew point a liquid vanishes: higher T, lower P. Past a bubble point a vapour
    // vanishes: lower T, higher P.
    outward_ = (line.dew == line.tUnknown) ? 1 : -1;
    // Beside two liquids a vapour shows only in a full flash; elsewhere the feed's own
    // stability says whether a second phase is there.
    byFlash_ = !line.dew && mayFormTwoLiquids(m);
    for (std::size_t i = 0; i < m.size(); ++i) mostlyOne_ = mostlyOne_ || z[i] > kMostlyOne;
    const LineRange r = lineRange(m, z, line.tUnknown);
    lo_ = std::log(r.lo);
    hi_ = std::log(r.hi);
  }

  double T(double u) const { return line_.tUnknown ? std::exp(u) : line_.fixed; }
  double P(double u) const { return line_.tUnknown ? line_.fixed : std::exp(u); }
  int outward() const { return outward_; }
  double lo() const { return lo_; }
  double hi() const { return hi_; }
  bool byFlash() const { return byFlash_; }
  double edge(int direction) const { return direction > 0 ? hi_ : lo_; }
  double clamp(double u) const { return std::clamp(u, lo_, hi_); }
  // With `keep`, the incipient phase's composition at an inside point is kept.
  const std::vector<double>& incipient() const { return incipient_; }
  // Converges the nearest trial of the last look once more from where it stopped, against
  // the same phase (its tangent plane is still in d_).
  void polishNearest(double u) {
    bool trivial = false;
    std::vector<double> w = best_;
    const double tm = stationaryPoint(m_, T(u), P(u), refX_.data(), d_.data(), w.data(), ws_, trivial, true, nullptr,
                                      trialRoot_);
    if (!trivial && std::isfinite(tm)) {
      best_ = w;
      lastTm_ = tm;
    }
  }

  // The root the feed is taken on. A feed that is mostly one component (above kMostlyOne)
  // has a sliver of two phases around that component's saturation, inside which the other
  // root is the stable one: it is taken on a vapour's root at a dew point and a liquid's at a
  // bubble point, the phase it is outside. Any other feed takes the stable root, as every
  // stability test does.
  Root feedRoot() const { return mostlyOne_ ? (line_.dew ? Root::Vapour : Root::Liquid) : Root::Stable; }
  // The same, pinned at (T, P) so that a Newton step cannot switch it.
  Root pinnedFeedRoot(double T, double P) const { return mostlyOne_ ? feedRoot() : m_.stableRoot(T, P, z_); }

  // Far from a boundary of the kind sought by Wilson's K values, with a wide margin: the
  // incipient phase a dew point would form, sum z_i / K_i, or a bubble point's, sum z_i K_i,
  // below kFarSum (a tangent-plane distance near 1 - kFarSum by the ideal-solution estimate,
  // where non-ideality would have to shift every K by a factor of five to reach zero).
  bool farFromRegion(double T, double P) {
    wilsonLnK(m_, T, P, lnK_.data());
    const double sign = line_.dew ? -1 : 1;
    double sum = 0;
    for (std::size_t i = 0; i < ws_.n; ++i)
      if (z_[i] > 0) sum += z_[i] * std::exp(sign * lnK_[i]);
    return sum < kFarSum;
  }

  // Whether looks may answer "outside" from Wilson's estimate alone: only while walking.
  void estimateFar(bool on) { estimateFar_ = on; }

  // The feed's lone label at u.
  bool vapourLikeAt(double u) const { return !loneLiquid(m_, T(u), P(u), z_, Root::Stable); }

  // The vapour composition the vapour's distance is next sought from, beside the usual start.
  void seedVapour(const std::vector<double>& y) { vapourSeed_ = y; }

  // A composition every later look tries as well.
  void addTrial(const std::vector<double>& x) {
    if (extras_ < extra_.size())
      extra_[extras_] = x;
    else
      extra_.push_back(x);
    ++extras_;
  }
  // The trial and distance of the nearest stationary point the last outside look found.
  const std::vector<double>& nearestTrial() const { return best_; }
  double nearestDistance() const { return lastTm_; }

  Look look(double u, bool keep = false) {
    const Look l = lookAt(u, keep);
    lastTm_ = l.tm;
    return l;
  }
  Probe probe(double u, bool keep = false) { return look(u, keep).probe; }

 private:
  // Without liquids beside it the feed's own stability decides: inside where any trial
  // lowers the tangent plane. Beside two liquids a vapour shows only in the flash.
  Look lookAt(double u, bool keep) {
    const double T = this->T(u), P = this->P(u);
    Look out;
    if (estimateFar_ && !keep && farFromRegion(T, P)) {
      out.probe = Probe::Outside;
      out.estimated = true;
      out.vapourLike = !loneLiquid(m_, T, P, z_, Root::Stable);
      return out;
    }
    if (!byFlash_) {
      out = nearest(T, P, z_, feedRoot(), true);
      out.probe = out.tm < kUnstableTm ? Probe::Inside : Probe::Outside;
      if (out.probe == Probe::Inside && keep) incipient_ = best_;
      if (out.probe == Probe::Outside) {
        out.vapourLike = !loneLiquid(m_, T, P, z_, Root::Stable);
      }
      return out;
    }
    if (!flashTP(m_, z_, T, P, ws_, nullptr)) return out;
    // A vapour on its own counts too: past a narrow region the walk may land in it.
    const int v = vapourIndex(m_, T, P, ws_);
    if (v >= 0) {
      if (keep) std::copy(ws_.phase[v].x.begin(), ws_.phase[v].x.end(), incipient_.begin());
      out.probe = Probe::Inside;
      return out;
    }
    // No vapour: how near one is, from the stationary points of the first phase.
    out.tm = nearest(T, P, ws_.phase[0].x.data(), ws_.phase[0].root, false).tm;
    out.probe = Probe::Outside;
    return out;
  }

  // The least tangent-plane distance of the stationary points against phase x on `root`,
  // from Wilson's liquid-like trial, its vapour-like one (only that where `all` is false:
  // a vapour is what is sought beside liquids) and near-pure water where water is present;
  // the trial composition reached in best_. Infinite when every trial fell onto x itself.
  Look nearest(double T, double P, const double* phase, Root root, bool all) {
    const std::size_t n = ws_.n;
    refX_.assign(phase, phase + n);  // a copy: the phase may live in the workspace the trials use
    const double* x = refX_.data();
    tangentPlaneReference(m_, T, P, x, root, d_.data(), ws_);
    wilsonLnK(m_, T, P, lnK_.data());
    Look out;
    // Converges the trial in w_ on `root`; keeps it when it is the nearest stationary point yet.
    auto tryTrial = [&](Root trialRoot) {
      bool trivial = false, converged = false;
      const double tm = stationaryPoint(m_, T, P, x, d_.data(), w_.data(), ws_, trivial, true, &converged, trialRoot);
      // A converged stationary point says how far the region is; one cut short counts only
      // where it is clearly below the plane (as the stability test's own rule has it).
      if (trivial || !std::isfinite(tm) || !(tm < out.tm) || !(converged || tm < -1e-8)) return;
      double distance = 0;  // a start on x itself stays there without being called trivial
      for (std::size_t i = 0; i < n; ++i)
        if (x[i] > 0 && w_[i] > 0) distance = std::max(distance, std::fabs(std::log(w_[i] / x[i])));
      if (distance < 1e-4) return;
      trialRoot_ = trialRoot;
      out.tm = tm;
      best_ = w_;
    };
    auto wilson = [&](bool vapourLike, Root trialRoot) {
      wilsonTrial(x, lnK_.data(), n, vapourLike, w_.data());
      tryTrial(trialRoot);
    };
    auto water = [&](Root trialRoot) {
      nearlyPureWaterTrial(x, n, waterIndex(m_), w_.data());
      tryTrial(trialRoot);
    };
    // The usual trials on the stable root, and the one of the kind sought once more on that
    // kind's own root: an incipient phase that is nearly one component (a water-rich or
    // SO2-rich liquid at its own saturation) sits where the other root is as stable and
    // would pull the trial back. A stationary point below the plane on a root that is not
    // the stable one is below it on the stable one too, so this finds nothing not there.
    if (all) {
      const bool hasWater = waterIndex(m_) >= 0;
      wilson(false, Root::Stable);
      wilson(true, Root::Stable);
      if (hasWater) water(Root::Stable);
      if (line_.dew) {
        wilson(false, Root::Liquid);
        if (hasWater) water(Root::Liquid);
      } else {
        wilson(true, Root::Vapour);
      }
      for (std::size_t k = 0; k < extras_; ++k) {
        w_ = extra_[k];
        tryTrial(Root::Stable);
      }
    } else {
      wilson(true, Root::Vapour);
      // The vapour the flash found just inside, where there is one: beside two liquids
      // there may be more than one vapour-like stationary point, and that is the one.
      if (!vapourSeed_.empty()) {
        w_ = vapourSeed_;
        tryTrial(Root::Vapour);
      }
    }
    return out;
  }

  static constexpr double kUnstableTm = -1e-11;  // a converged stationary point this far below the plane

  const Mixture& m_;
  const double* z_;
  BoundaryLine line_;
  FlashWorkspace& ws_;
  std::vector<double>&w_, &lnK_, &incipient_, &d_, &best_, &refX_;
  std::vector<std::vector<double>>& extra_;
  std::size_t& extras_;
  std::vector<double>& vapourSeed_;
  Root trialRoot_ = Root::Stable;  // the root best_ was converged on
  int outward_ = 1;
  bool byFlash_ = false;
  bool mostlyOne_ = false;
  bool estimateFar_ = false;
  double lo_ = 0, hi_ = 0;
  double lastTm_ = HUGE_VAL;
};

// The overall H and S of r's phases with an amount (ws is scratch).
void resultHS(const Mixture& m, FlashWorkspace& ws, FlashResult& r) {
  ws.nPhases = 0;
  for (const FlashPhase& p : r.phases) {
    if (!p.present || p.amount <= 0) continue;
    PhaseWork& w = ws.phase[static_cast<std::size_t>(ws.nPhases++)];
    w.beta = p.amount;
    w.root = p.root;
    std::copy(p.x.begin(), p.x.end(), w.x.begin());
  }
  overallHS(m, r.T, r.P, ws, &r.H, &r.S);
}

struct Bracket {
  double in = 0, out = 0;  // u of a point with the phase and one without
};

class Search {
 public:
  Search(const Mixture& m, const double* z, const BoundaryLine& line, FlashWorkspace& ws, FlashResult& result,
         std::string& reason, BoundaryScratch& st)
      : m_(m), z_(z), lineSpec_(line), ws_(ws), line_(m, z, line, ws, st), result_(result), reason_(reason),
        scratch_(st.scratch), jumpTrial_(st.jumpTrial), st_(st) {
    scratch_.assign(ws.n, 0.0);
  }

  // Crossings of another kind met on the way (a second liquid at low temperature, a dew
  // point where a bubble point is sought) are walked through, and the walk goes on.
  BoundaryOutcome run() {
    for (int attempt = 0;; ++attempt) {
      const BoundaryOutcome o = walk();
      // A crossing where the incipient phase's distance jumps instead of passing zero is one
      // the trials missed on the outside: the walk is made again with that phase as a trial.
      if (o != BoundaryOutcome::NotConverged || !jumped_ || attempt == 2) return o;
      jumped_ = false;
      line_.addTrial(jumpTrial_);
    }
  }

  BoundaryOutcome walk() {
    const int s = line_.outward();
    const double start = outerStart();
    double u = start;
    Look at = line_.look(u);
    for (double d = 0.05; at.probe != Probe::Outside; d *= 2) {
      if (at.probe == Probe::Failed) return notConverged();
      if (u == line_.edge(s)) {
        // A region that reaches the end of the line (two liquids at the lowest temperatures)
        // is no boundary of its own: the walk starts past it.
        if (!leaveRegion(start, u, at)) return reachesEdge();
        break;
      }
      u = line_.clamp(u + s * d);
      at = line_.look(u);
    }
    for (int crossing = 0; crossing < 8; ++crossing) {
      Bracket b;
      const BoundaryOutcome o = walkInward(u, at, b);
      if (o != BoundaryOutcome::Found) return o;
      const BoundaryOutcome settled = settle(b);
      if (labelOnly_) {
        // Only a label changed there: no phase appears, so no boundary; the walk goes on.
        labelOnly_ = false;
      } else {
        if (settled != BoundaryOutcome::Found) return settled;
        if (rightKind()) return BoundaryOutcome::Found;
      }
      if (!leaveRegion(b.in, u, at)) return noBoundaryOnLine();
    }
    return notConverged();
  }

  BoundaryOutcome settle(Bracket& b) {
    if (!bisect(b, line_.byFlash() ? kFinalTol : kBracketTol)) return notConverged();
    if (!line_.byFlash()) {
      const Look in = line_.look(b.in, true);
      if (in.probe == Probe::Inside && in.tm < -1e-2) {
        jumped_ = true;
        jumpTrial_ = line_.incipient();
        return notConverged();
      }
    }
    if (!line_.byFlash() && polish(b)) return BoundaryOutcome::Found;
    if (!bisect(b, kFinalTol)) return notConverged();
    return fromBisection(b);
  }

  // From inside a region, the first point inward of it where the feed is outside again.
  // Steps grow to at most the walk's own, so a window of one phase between two regions (a
  // liquid between two liquids and a vapour beside a liquid) is not stepped over.
  bool leaveRegion(double inside, double& u, Look& at) {
    const int s = line_.outward();
    const double hMax = lineSpec_.tUnknown ? 0.03 : 0.1;
    for (double step = hMax / 3, d = step;; step = std::min(1.5 * step, hMax), d += step) {
      const double next = line_.clamp(inside - s * d);
      const Look l = line_.look(next);
      if (l.probe == Probe::Outside) {
        u = next;
        at = l;
        return true;
      }
      if (next == line_.edge(-s)) return false;
    }
  }

 private:
  // A start beyond every boundary of the kind sought, from Wilson's K values and the
  // components' critical temperatures with wide margins.
  double outerStart() {
    // The workspace's K buffers as scratch: no split is made while the walk starts.
    const double beta = lineSpec_.dew ? 1.0 : 0.0;
    const double wilson = wilsonVapourFraction(m_, z_, beta, lineSpec_.tUnknown, lineSpec_.fixed, ws_.K.data(),
                                               ws_.K2.data());
    double start;
    if (lineSpec_.tUnknown) {
      double tcMax = 0;
      for (std::size_t i = 0; i < m_.size(); ++i)
        if (z_[i] > 0) tcMax = std::max(tcMax, m_.component(i).tc);
      start = lineSpec_.dew ? std::max(1.3 * tcMax, 1.2 * wilson) : 0.6 * wilson;
    } else {
      start = lineSpec_.dew ? 0.05 * wilson : 20 * wilson;
    }
    return line_.clamp(std::log(start));
  }

  // From the outer start toward the line's inner end until the phase appears. Steps shrink
  // as the stationary point nearest to the region approaches tm = 0, and a local minimum
  // of tm between two steps is searched in case the region lies between them.
  BoundaryOutcome walkInward(double u, Look at, Bracket& b) {
    const int s = line_.outward();
    const double h = lineSpec_.tUnknown ? 0.03 : 0.1;
    double uPrev = u, tmPrev = HUGE_VAL;
    int failures = 0;
    for (;;) {
      double step = h;
      if (std::isfinite(at.tm) && at.tm > 0) {
        // A stationary point off the feed: the region is near. tm falls at least about as
        // fast as u moves (its slope is a reduced enthalpy or volume of transfer, rarely
        // below 1), so a step of half of tm cannot pass a crossing; where two points give a
        // slope, linear extrapolation lands short of the predicted crossing instead.
        double slope = 1;
        if (std::isfinite(tmPrev) && at.tm < tmPrev) slope = std::max(slope, (tmPrev - at.tm) / std::fabs(uPrev - u));
        step = std::clamp(0.5 * at.tm / slope, h / 200, h);
      }
      const double next = line_.clamp(u - s * step);
      if (next == u) return noBoundaryOnLine();
      line_.estimateFar(true);
      const Look l = line_.look(next);
      line_.estimateFar(false);
      if (l.probe == Probe::Inside) {
        // The point before was outside by the estimate only: make sure, and walk back out
        // with full tests where the estimate was wrong.
        double out = u;
        for (double d = h / 3; at.estimated && line_.probe(out) == Probe::Inside; d *= 1.5) {
          if (out == line_.edge(s)) return reachesEdge();
          out = line_.clamp(out + s * d);
        }
        b = {next, out};
        return BoundaryOutcome::Found;
      }
      if (l.probe == Probe::Failed) {
        if (++failures > 3) return notConverged();
        u = next;
        continue;
      }
      // The feed changed from vapour-like to liquid-like (or back) between two points that
      // are both outside: a region narrower than the step may lie between them.
      if (!line_.byFlash() && l.vapourLike != at.vapourLike) {
        double inside = 0, outsideBefore = 0;
        if (searchAroundFlip(u, next, at.vapourLike, &inside, &outsideBefore) ||
            searchBetween(u, next, &inside, &outsideBefore)) {
          b = {inside, outsideBefore};
          return BoundaryOutcome::Found;
        }
      }
      // A minimum of tm at u, between uPrev (outward) and next (inward)?
      if (std::isfinite(at.tm) && std::isfinite(tmPrev) && std::isfinite(l.tm) && at.tm < tmPrev && at.tm < l.tm) {
        double inside = 0, outsideBefore = 0;
        if (searchMinimum(uPrev, next, &inside, &outsideBefore)) {
          b = {inside, outsideBefore};
          return BoundaryOutcome::Found;
        }
      }
      uPrev = u;
      tmPrev = at.tm;
      u = next;
      at = l;
    }
  }

  // Where the feed's lone label flips between a (outward, label `outer`) and c: for a feed
  // that is one component in effect the two-phase region is a sliver around that point.
  bool searchAroundFlip(double a, double c, bool outer, double* inside, double* outside) {
    double lo = a, hi = c;
    for (int it = 0; it < 60 && std::fabs(hi - lo) > 1e-14 * std::max(1.0, std::fabs(lo)); ++it) {
      const double mid = 0.5 * (lo + hi);
      (line_.vapourLikeAt(mid) == outer ? lo : hi) = mid;
    }
    const int s = line_.outward();
    for (double d : {0.0, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3}) {
      for (int side : {1, -1}) {
        const double u = line_.clamp(lo - side * s * d);
        if (s * (u - a) > 0 || s * (u - c) < 0) continue;  // outside [c, a]
        if (line_.probe(u) == Probe::Inside) {
          *inside = u;
          *outside = a;
          return true;
        }
        if (d == 0) break;
      }
    }
    return false;
  }

  // Finer steps from a (outward) to c (inward), twice refined, for a point inside.
  bool searchBetween(double a, double c, double* inside, double* outside) {
    for (int parts : {8, 64}) {
      double last = a;
      for (int k = 1; k < parts; ++k) {
        const double u = a + (c - a) * k / parts;
        const Probe p = line_.probe(u);
        if (p == Probe::Inside) {
          *inside = u;
          *outside = last;
          return true;
        }
        if (p == Probe::Outside) last = u;
      }
    }
    return false;
  }

  // Golden-section search for the least tm between a (outward) and c (inward). True when a
  // point inside is found: *inside, and the outside point probed next to it on the outward
  // side in *outside.
  bool searchMinimum(double a, double c, double* inside, double* outside) {
    const double g = 0.3819660112501051;
    double lo = a, hi = c;  // lo outward end, hi inward end (in walking order)
    double x1 = lo + g * (hi - lo), x2 = hi - g * (hi - lo);
    Look l1 = line_.look(x1), l2 = line_.look(x2);
    for (int it = 0; it < 16; ++it) {
      if (l1.probe == Probe::Inside) {
        *inside = x1;
        *outside = lo;
        return true;
      }
      if (l2.probe == Probe::Inside) {
        *inside = x2;
        *outside = x1;
        return true;
      }
      if (l1.probe == Probe::Failed || l2.probe == Probe::Failed) return false;
      if (!(std::isfinite(l1.tm) && std::isfinite(l2.tm))) return false;
      if (l1.tm < l2.tm) {
        hi = x2;
        x2 = x1;
        l2 = l1;
        x1 = lo + g * (hi - lo);
        l1 = line_.look(x1);
      } else {
        lo = x1;
        x1 = x2;
        l1 = l2;
        x2 = hi - g * (hi - lo);
        l2 = line_.look(x2);
      }
      if (std::min(l1.tm, l2.tm) > 1e-2) return false;  // far from touching zero
    }
    return false;
  }

  bool bisect(Bracket& b, double tol) {
    int failures = 0;
    while (std::fabs(b.out - b.in) > tol * std::max(1.0, std::fabs(b.in))) {
      double mid = 0.5 * (b.in + b.out);
      Probe p = line_.probe(mid);
      if (p == Probe::Failed) {
        if (++failures > 4) return false;
        mid = b.in + 0.3 * (b.out - b.in);
        p = line_.probe(mid);
        if (p == Probe::Failed) continue;
      }
      (p == Probe::Inside ? b.in : b.out) = mid;
      if (budgetSpent(ws_)) return false;
    }
    return true;
  }

  // Newton's method on the boundary equations from the incipient phase at the bracket's
  // inside end; accepted only inside the bracket with the feed single-phase just beyond.
  bool polish(const Bracket& b) {
    if (line_.probe(b.in, true) != Probe::Inside) return false;
    const std::size_t n = ws_.n;
    const double* w = line_.incipient().data();
    std::vector<double>& lnK = st_.lnKPolish;
    lnK.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      if (z_[i] <= 0) continue;
      if (!(w[i] > 0)) return false;
      // K = y / x: the feed is the vapour at a dew point, the liquid at a bubble point.
      lnK[i] = lineSpec_.dew ? std::log(z_[i] / w[i]) : std::log(w[i] / z_[i]);
    }
    const double uStart = 0.5 * (b.in + b.out);
    double T = line_.T(uStart), P = line_.P(uStart);
    const Root feedRoot = line_.pinnedFeedRoot(T, P);
    const Root incipientRoot = m_.stableRoot(T, P, w);
    const Root vapourRoot = lineSpec_.dew ? feedRoot : incipientRoot;
    const Root liquidRoot = lineSpec_.dew ? incipientRoot : feedRoot;
    const double beta = lineSpec_.dew ? 1.0 : 0.0;
    double residual = 0;
    if (!polishBoundary(m_, z_, beta, lineSpec_.tUnknown, T, P, lnK.data(), vapourRoot, liquidRoot, 0, ws_, &residual))
      return false;
    const double u = std::log(lineSpec_.tUnknown ? T : P);
    const double margin = 10 * kNear + kBracketTol * std::max(1.0, std::fabs(u));
    if (u < std::min(b.in, b.out) - margin || u > std::max(b.in, b.out) + margin) return false;
    // The two phases of the Newton answer: phase 0 holds y, phase 1 x.
    const int feed = lineSpec_.dew ? 0 : 1;
    std::vector<double>& incipientX = st_.incipientX;
    incipientX.assign(ws_.phase[1 - feed].x.begin(), ws_.phase[1 - feed].x.end());
    const Root incRoot = ws_.phase[1 - feed].root, fRoot = ws_.phase[feed].root;
    if (line_.probe(u + line_.outward() * kNear) != Probe::Outside) return false;
    setTwoPhaseAnswer(T, P, fRoot, incipientX.data(), incRoot);
    return true;
  }

  // The answer from the bisected bracket: the state at its inside end, the incipient phase
  // with no amount.
  BoundaryOutcome fromBisection(const Bracket& b) {
    if (line_.probe(b.in, true) != Probe::Inside) return notConverged();
    const double T = line_.T(b.in), P = line_.P(b.in);
    if (!line_.byFlash()) {
      const Root fRoot = line_.pinnedFeedRoot(T, P);
      const Root incRoot = m_.stableRoot(T, P, line_.incipient().data());
      setTwoPhaseAnswer(T, P, fRoot, line_.incipient().data(), incRoot);
      return BoundaryOutcome::Found;
    }
    // Beside liquids the flash sees a vapour only once its tangent-plane distance is clearly
    // negative: the zero of that distance from the liquids' side, where they are converged, is
    // the boundary, with the vapour of the stationary point there. The vapour the flash just
    // found at the inside end (the probe above) seeds that stationary point.
    if (ws_.nPhases >= 2) line_.seedVapour(line_.incipient());
    double u = b.out;
    if (!vapourDistanceZero(u)) {
      // No vapour's distance goes to zero there: only a label changed (the lighter of two
      // phases called vapour on one side and a liquid on the other, a fluid above its
      // critical point called vapour alone). No phase appears, so no boundary. (Beside two
      // liquids of a binary the vapour appears with an amount at once, at the one temperature
      // of three phases; its distance does reach zero, so that is a boundary.)
      labelOnly_ = true;
      return notConverged();
    }
    const double Tout = line_.T(u), Pout = line_.P(u);
    int slotOf[kMaxPhases] = {-1, -1, -1};
    phaseSlots(m_, Tout, Pout, ws_, slotOf);
    for (auto& p : result_.phases) p.clear();
    for (int k = 0; k < ws_.nPhases; ++k) {
      // Slot 0 is kept for the vapour: a lone phase here is a liquid.
      const std::size_t slot = slotOf[k] == 0 ? 1 : static_cast<std::size_t>(slotOf[k]);
      setPhase(result_.phases[slot], ws_.phase[k].beta, ws_.phase[k].root, ws_.phase[k].x.data(), ws_.n);
    }
    const std::vector<double>& y = line_.nearestTrial();
    setPhase(result_.phases[0], 0.0, m_.stableRoot(Tout, Pout, y.data()), y.data(), ws_.n);
    result_.T = Tout;
    result_.P = Pout;
    feedSide(Tout, Pout);
    return BoundaryOutcome::Found;
  }

  // Secant steps on the vapour's tangent-plane distance against the liquids, from u on the
  // liquids' side; leaves the flash and the nearest trial of the point reached in ws_.
  bool vapourDistanceZero(double& u) {
    const int s = line_.outward();
    Look a = line_.look(u);
    if (a.probe != Probe::Outside || !std::isfinite(a.tm)) return false;
    double uPrev = u + s * 1e-6;
    Look p = line_.look(uPrev);
    if (p.probe != Probe::Outside || !std::isfinite(p.tm)) return line_.look(u).probe == Probe::Outside;
    for (int it = 0; it < 8 && std::fabs(a.tm) > 1e-12; ++it) {
      if (a.tm == p.tm) break;
      const double next = u - a.tm * (u - uPrev) / (a.tm - p.tm);
      const Look l = line_.look(next);
      if (l.probe != Probe::Outside || !std::isfinite(l.tm)) break;
      uPrev = u;
      p = a;
      u = next;
      a = l;
    }
    if (line_.look(u).probe != Probe::Outside || !std::isfinite(line_.nearestDistance())) return false;
    line_.polishNearest(u);
    return true;
  }

  void setTwoPhaseAnswer(double T, double P, Root feedRoot, const double* incipient, Root incipientRoot) {
    for (auto& p : result_.phases) p.clear();
    const std::size_t feedSlot = lineSpec_.dew ? 0 : 1, incipientSlot = lineSpec_.dew ? 1 : 0;
    setPhase(result_.phases[feedSlot], 1.0, feedRoot, z_, ws_.n);
    setPhase(result_.phases[incipientSlot], 0.0, incipientRoot, incipient, ws_.n);
    result_.T = T;
    result_.P = P;
    feedSide(T, P);
  }

  // H and S of the phases with an amount, and the iteration count.
  void feedSide(double T, double P) {
    result_.T = T;
    result_.P = P;
    resultHS(m_, ws_, result_);
    result_.iterations = ws_.iterations;
  }

  // The crossing settled in result_ is of the kind asked: at a dew point the incipient
  // phase is denser than the feed side and the feed, alone, is a vapour (a denser phase out
  // of a liquid is a second liquid); at a bubble point it is lighter than every phase of
  // the feed side.
  bool rightKind() {
    const double T = result_.T, P = result_.P;
    const std::size_t incipientSlot = lineSpec_.dew ? 1 : 0;
    const FlashPhase& inc = result_.phases[incipientSlot];
    const double dInc = densityIndex(m_, T, P, inc.x.data(), inc.root, scratch_);
    for (std::size_t k = 0; k < result_.phases.size(); ++k) {
      const FlashPhase& p = result_.phases[k];
      if (k == incipientSlot || !p.present) continue;
      const double d = densityIndex(m_, T, P, p.x.data(), p.root, scratch_);
      if (lineSpec_.dew ? !(dInc > d) : !(dInc < d)) return false;
    }
    // A bubble point needs nothing more: a lighter phase out of the feed is a vapour. The
    // feed's own label is not asked there, since next to the critical point the lone-phase
    // rule calls the liquid side vapour a little early.
    if (line_.byFlash() || !lineSpec_.dew) return true;
    const FlashPhase& feed = result_.phases[0];
    return !loneLiquid(m_, T, P, feed.x.data(), feed.root);
  }

  BoundaryOutcome noBoundaryOnLine() {
    const std::string range = lineSpec_.tUnknown ? "temperature from " + formatNumber(std::exp(line_.lo())) + " to " +
                                                       formatNumber(std::exp(line_.hi())) + " K"
                                                 : "pressure from " + formatNumber(std::exp(line_.lo())) + " to " +
                                                       formatNumber(std::exp(line_.hi())) + " Pa";
    std::string why;
    if (lineSpec_.dew)
      why = lineSpec_.tUnknown ? "the pressure lies above the mixture's cricondenbar"
                               : "the temperature lies above the mixture's cricondentherm";
    else
      why = lineSpec_.tUnknown
                ? "the pressure lies above the mixture's cricondenbar, or above its critical pressure where only "
                  "dew points remain"
                : "the temperature lies above the mixture's cricondentherm, or above its critical temperature where "
                  "only dew points remain";
    reason_ = std::string("no ") + (lineSpec_.dew ? "dew" : "bubble") + " point " + fixedText() + ": no " +
              (lineSpec_.dew ? "liquid appears from the vapour" : "vapour appears from the liquid") + " at any " +
              range + "; " + why;
    return BoundaryOutcome::NoBoundary;
  }

  BoundaryOutcome reachesEdge() {
    const std::string edge = lineSpec_.tUnknown ? formatNumber(std::exp(line_.edge(line_.outward()))) + " K"
                                                : formatNumber(std::exp(line_.edge(line_.outward()))) + " Pa";
    reason_ = std::string("no ") + (lineSpec_.dew ? "dew" : "bubble") + " point " + fixedText() +
              " within the model's range: the two-phase region reaches its end at " + edge;
    return BoundaryOutcome::NoBoundary;
  }

  BoundaryOutcome notConverged() { return BoundaryOutcome::NotConverged; }

  std::string fixedText() const {
    return lineSpec_.tUnknown ? "at P = " + formatNumber(lineSpec_.fixed) + " Pa"
                              : "at T = " + formatNumber(lineSpec_.fixed) + " K";
  }

  const Mixture& m_;
  const double* z_;
  BoundaryLine lineSpec_;
  FlashWorkspace& ws_;
  Line line_;
  FlashResult& result_;
  std::string& reason_;
  std::vector<double>& scratch_;
  bool jumped_ = false;
  bool labelOnly_ = false;
  std::vector<double>& jumpTrial_;
  BoundaryScratch& st_;
};

}  // namespace

BoundaryOutcome findBoundary(const Mixture& mixture, const double* z, const BoundaryLine& line, FlashWorkspace& ws,
                             BoundaryScratch& scratch, FlashResult& result, std::string& reason) {
  return Search(mixture, z, line, ws, result, reason, scratch).run();
}

void moveToVapourFraction(const Mixture& mixture, const double* z, double vf, FlashWorkspace& ws, FlashResult& r) {
  const std::size_t n = mixture.size();
  FlashPhase& vapour = r.phases[0];
  const bool dew = vapour.amount > 0;  // at a dew point the vapour is the feed
  if (dew) {
    // The incipient liquid takes 1 - vf; the vapour keeps the rest of the feed.
    FlashPhase& liquid = r.phases[1];
    liquid.amount = 1 - vf;
    vapour.amount = vf;
    for (std::size_t i = 0; i < n; ++i) vapour.x[i] = std::max(0.0, (z[i] - liquid.amount * liquid.x[i]) / vf);
  } else {
    double liquids = 0;
    for (std::size_t k = 1; k < r.phases.size(); ++k) liquids += r.phases[k].amount;
    vapour.amount = vf;
    for (std::size_t k = 1; k < r.phases.size(); ++k) r.phases[k].amount *= (1 - vf) / liquids;
    if (r.phases[2].amount == 0) {
      FlashPhase& liquid = r.phases[1];
      for (std::size_t i = 0; i < n; ++i) liquid.x[i] = std::max(0.0, (z[i] - vf * vapour.x[i]) / (1 - vf));
    }
  }
  for (FlashPhase& p : r.phases) {
    if (!p.present || p.amount <= 0) continue;
    double s = 0;
    for (double v : p.x) s += v;
    for (double& v : p.x) v /= s;
  }
  resultHS(mixture, ws, r);
}

}  // namespace zivare::thermo::equilibrium
