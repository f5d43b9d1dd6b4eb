#include "engine/thermo/equilibrium/FlashScratch.h"

namespace zivare::thermo::equilibrium {

struct FlashScratch::Kept {
  std::unique_ptr<double[]> storage;
  std::size_t doubles = 0;
  std::vector<double> feed;
  BoundaryScratch boundary;
  bool taken = false;
};

namespace {

// Set as the thread's set is destroyed, and trivially destroyed itself: a flash made after
// that (from a static destroyed as the program exits) takes a set of its own.
thread_local bool threadScratchGone = false;
struct ThreadScratch {
  FlashScratch::Kept kept;
  ~ThreadScratch() { threadScratchGone = true; }
};
thread_local ThreadScratch threadScratch;

}  // namespace

FlashScratch::FlashScratch(std::size_t n) {
  Kept* set = threadScratchGone ? nullptr : &threadScratch.kept;
  if (!set || set->taken) {
    own_ = std::make_unique<Kept>();
    set = own_.get();
  }
  const std::size_t need = FlashWorkspace::storageDoubles(n);
  if (set->doubles < need) {
    set->storage.reset();  // the old storage goes first: the two are never held at once
    set->doubles = 0;
    set->storage.reset(new double[need]);
    set->doubles = need;
  }
  // Taken only once nothing more can throw, so that a failed construction leaves it free.
  workspace_.emplace(n, set->storage.get());
  set->taken = true;
  kept_ = set;
}

FlashScratch::~FlashScratch() { kept_->taken = false; }

std::vector<double>& FlashScratch::feed() { return kept_->feed; }

BoundaryScratch& FlashScratch::boundary() { return kept_->boundary; }

}  // namespace zivare::thermo::equilibrium
