// Soak: one process makes a long run of mixed requests through the plug-in's exported
// routines against the real engine, as a host does over days: property requests of every
// kind and flashes of every code, a changed component list every `--list-every` requests
// and KOVAX_TERMINATE with a restart every `--restart-every`. At the end the resident
// memory must be within 5% of what it was after the first restart period, every request
// must have succeeded, and no engine object may be alive after KOVAX_TERMINATE.
//
//   soak [--requests N] [--list-every N] [--restart-every N]   (defaults 1000000, 10000, 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "hostsim/HostWorkAreas.h"
#include "routines/KovaxRoutines.h"

namespace {

struct Options {
  long requests = 1000000;
  long listEvery = 10000;
  long restartEvery = 100000;
};

// Host component lists the run cycles through (engine database CAS numbers).
const std::vector<std::vector<const char*>> kLists = {
    {"74-82-8", "74-98-6", "110-54-3"},
    {"74-82-8", "74-84-0", "74-98-6", "106-97-8", "124-38-9"},
    {"7727-37-9", "74-82-8", "74-84-0"},
    {"74-98-6", "106-97-8", "109-66-0", "110-54-3"},
};

long residentKiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

int32_t liveEngineObjects() { return ZivAreControl_LiveEngineObjects(); }

class Host {
 public:
  void useList(std::size_t which) {
    list_ = which % kLists.size();
    HostSim_NewContext();
    HostSim_SetComponents(static_cast<int32_t>(kLists[list_].size()), kLists[list_].data());
    n_ = HostSim_ComponentCount();
    HostSim_LayOutFlashWorkAreas(n_, &areas_);
    nameBlock_ = HostSim_NewNameBlock(request_ % 2 ? "SRK" : "PR");
    kValues_.assign(2 * static_cast<std::size_t>(n_), 0.0);
    stream_.assign(static_cast<std::size_t>(n_) + 9, 0.0);
  }

  // One request of the mix; false when it did not succeed.
  bool request() {
    const long k = request_++;
    switch (k % 10) {
      case 0:
      case 1:
      case 2: return breidl(static_cast<int32_t>(k % n_) + 1, 300.0 + static_cast<double>(k % 50));
      case 3: return tavbre(3, 3);   // mixture enthalpy
      case 4: return tavbre(1, 3);   // fugacity coefficients
      case 5: return tavbre(10, 1);  // tangent-plane distance
      case 6: return tavbre(6, 2);   // volume derivative
      case 7: return flash(2, 260.0 + static_cast<double>(k % 40), 2.0e6);
      case 8: return flash(3, 1.5e6, 0.3);
      default: return flash(3, 1.0e6, 0.6);
    }
  }

 private:
  const char* name() const { return "PR      "; }

  bool breidl(int32_t component, double T) {
    const double x = 1.0;
    const int32_t one = 1, modes[6] = {3, 3, 3, 0, 1, 2};
    double out[12] = {};
    int32_t status = -1;
    KOVAX_BREIDL(name(), &T, &x, &x, &one, &component, nullptr, &modes[0], &modes[1], &modes[2], &modes[3], &modes[4],
                 &modes[5], &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8], &out[9],
                 &out[10], &out[11], &status);
    return status == 0;
  }

  bool tavbre(int32_t code, int32_t mode) {
    int32_t ready = 0;
    KOVAX_GETCAS(&ready);
    if (ready != 1) return false;
    std::vector<int32_t> list;
    std::vector<double> x;
    for (int32_t i = 1; i <= n_; ++i) {
      list.push_back(i);
      x.push_back(1.0 / n_);
    }
    std::vector<double> x2 = x;
    x2[0] *= 1.5;
    std::vector<double> value(static_cast<std::size_t>(n_)), derivative(static_cast<std::size_t>(n_));
    const double T = 320.0, P = 1.0e6;
    const int32_t phase = 0, flag = 0;
    int32_t status = -1;
    KOVAX_TAVBRE(name(), &code, &phase, &flag, list.data(), &n_, &T, &P, x.data(), x2.data(), &mode, value.data(),
                 derivative.data(), &status);
    return status == 0;
  }

  bool flash(int32_t code, double spec1, double spec2) {
    double total = 0, mw = 0;
    for (int32_t i = 0; i < n_; ++i) {
      stream_[static_cast<std::size_t>(i)] = 1.0 + i;
      total += 1.0 + i;
      mw += (1.0 + i) * HostSim_ComponentMolecularWeight(i + 1);
    }
    const auto un = static_cast<std::size_t>(n_);
    stream_[un] = total;
    stream_[un + 8] = mw / total;
    const int32_t update = 1;
    int32_t status = -1;
    KOVAX_BREFLSH(stream_.data(), nullptr, nullptr, nullptr, &nameBlock_, &code, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, &update, kValues_.data(), nullptr, &status, &spec1, &spec2);
    return status == 0;
  }

  std::size_t list_ = 0;
  int32_t n_ = 0;
  long request_ = 0;
  HostFlashAreas areas_{};
  int32_t nameBlock_ = 0;
  std::vector<double> kValues_, stream_;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--requests") == 0)
      o.requests = value;
    else if (std::strcmp(argv[i], "--list-every") == 0)
      o.listEvery = value;
    else if (std::strcmp(argv[i], "--restart-every") == 0)
      o.restartEvery = value;
    else
      std::fprintf(stderr, "soak: unknown option %s (use --requests, --list-every, --restart-every)\n", argv[i]);
  }
  if (o.requests < 1 || o.listEvery < 1 || o.restartEvery < 1) {
    std::fprintf(stderr, "soak: every count must be at least 1\n");
    std::exit(2);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  if (ZivAreRegisterServer() < 0) {
    std::fprintf(stderr, "soak: the engine's classes could not be registered\n");
    return 2;
  }
  HostSim_Reset();
  Host host;
  std::size_t list = 0;
  host.useList(list);
  long failed = 0, baselineKiB = 0, restarts = 0, listChanges = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 1; i <= o.requests; ++i) {
    if (!host.request()) {
      // The host's log is cleared every thousand requests: its last line is this request's.
      const int32_t lines = HostSim_HistoryCount();
      const char* last = lines > 0 ? HostSim_HistoryLine(lines - 1) : nullptr;
      if (failed < 5) std::fprintf(stderr, "soak: request %ld failed: %s\n", i, last ? last : "(no text)");
      ++failed;
    }
    if (i % 1000 == 0) HostSim_ClearCaptures();  // the host's own log, not the plug-in's memory
    if (i % o.restartEvery == 0) {
      KOVAX_TERMINATE();
      ++restarts;
      if (restarts == 1) baselineKiB = residentKiB();
      HostSim_Reset();  // a new simulation: the pool starts empty
      host.useList(++list);
      ++listChanges;
    } else if (i % o.listEvery == 0) {
      host.useList(++list);
      ++listChanges;
    }
  }
  KOVAX_TERMINATE();
  const long endKiB = residentKiB();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int32_t live = liveEngineObjects();
  if (baselineKiB == 0) baselineKiB = endKiB;
  const double ratio = static_cast<double>(endKiB) / static_cast<double>(baselineKiB);
  std::printf("soak: %ld requests in %.1f s (%.1f us each), %ld list changes, %ld restarts, %ld failed\n", o.requests,
              seconds, 1e6 * seconds / static_cast<double>(o.requests), listChanges, restarts, failed);
  std::printf("soak: resident %ld KiB after the first %ld requests, %ld KiB at the end: ratio %.4f\n", baselineKiB,
              o.restartEvery < o.requests ? o.restartEvery : o.requests, endKiB, ratio);
  std::printf("soak: %d engine objects alive after KOVAX_TERMINATE\n", static_cast<int>(live));
  ZivAreUnregisterServer();
  const bool ok = failed == 0 && live == 0 && ratio <= 1.05;
  if (!ok) std::printf("soak: FAILED (requests failed, objects alive, or resident memory grew more than 5%%)\n");
  return ok ? 0 : 1;
}
