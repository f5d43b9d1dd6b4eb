// Bubble and dew points that are the boundary of the feed's phase region, along a line of
// fixed P (T unknown) or fixed T (P unknown). Where the line crosses several boundaries the
// one answered is fixed: a dew point (VF = 1) is the highest dew temperature at P or the
// lowest dew pressure at T, a bubble point (VF = 0) the lowest bubble temperature at P or
// the highest bubble pressure at T. Just beyond it, on that side, the feed has no phase of
// the kind that appears there (no liquid past a dew point, no vapour past a bubble point).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

struct BoundaryLine {
  bool tUnknown = true;  // true: P fixed, T searched; false: T fixed, P searched
  double fixed = 0;      // the fixed P (Pa) or T (K)
  bool dew = true;       // VF = 1 (a liquid appears) or VF = 0 (a vapour appears)
};

enum class BoundaryOutcome { Found, NoBoundary, NotConverged };

// The vectors a search works in besides the workspace, kept with it from flash to flash
// (FlashScratch) with their room, so that a warm search allocates none.
struct BoundaryScratch {
  std::vector<double> w, lnK, incipient, d, best, refX, vapourSeed, scratch, jumpTrial, lnKPolish, incipientX;
  std::vector<std::vector<double>> extra;  // the first `extras` are the trials added
  std::size_t extras = 0;
};

// On Found, `result` holds T, P, the feed-side phases with their amounts (one phase, or two
// liquids where a vapour appears beside them), the incipient phase present with amount 0,
// and H and S of the feed side. On NoBoundary, `reason` says why the line has none.
BoundaryOutcome findBoundary(const Mixture& mixture, const double* z, const BoundaryLine& line, FlashWorkspace& ws,
                             BoundaryScratch& scratch, FlashResult& result, std::string& reason);

// A vapour fraction within a rounding's reach of 0 or 1 (see kBoundaryVapourFraction): the
// boundary state `r` with the incipient phase given the amount vf (or 1 - vf) and the feed
// side the rest, its composition from the material balance.
void moveToVapourFraction(const Mixture& mixture, const double* z, double vf, FlashWorkspace& ws, FlashResult& r);

// Vapour fractions closer than this to 0 or 1 are answered from the boundary: a phase that
// small shifts T or P by less than the flashes resolve, and no stability test sees it.
inline constexpr double kBoundaryVapourFraction = 1e-7;

}  // namespace zivare::thermo::equilibrium
