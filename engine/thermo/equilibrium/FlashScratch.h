// What one flash works in: the normalised feed, the workspace and a boundary search's vectors. Each thread keeps one set
// from flash to flash, grown to the largest mixture it flashed, so that a warm flash
// allocates neither. A flash begun while its thread's set is taken (from inside another
// flash) gets a set of its own: a set is never worked in by two flashes at once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/thermo/equilibrium/BoundarySearch.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

class FlashScratch {
 public:
  explicit FlashScratch(std::size_t n);
  ~FlashScratch();
  FlashScratch(const FlashScratch&) = delete;
  FlashScratch& operator=(const FlashScratch&) = delete;

  std::vector<double>& feed();
  BoundaryScratch& boundary();
  FlashWorkspace& workspace() { return *workspace_; }

  struct Kept;

 private:
  std::unique_ptr<Kept> own_;  // only when the thread's set was taken
  Kept* kept_ = nullptr;
  std::optional<FlashWorkspace> workspace_;
};

}  // namespace zivare::thermo::equilibrium
