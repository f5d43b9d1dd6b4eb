#include <cstdio>
#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "tests/engine_flash/ReferenceTable.h"
using namespace zivare::thermo;
#include <gtest/gtest.h>
TEST(EnvelopeProbe, Print) { int argc = getenv("ENV_VERBOSE") ? 2 : 1;
  const char* ids[] = {"ng10", "sour7", "condensate12", "aromatics5"};
  for (const char* id : ids) for (const char* eos : {"PR78", "SRK"}) {
    const auto& rm = flashtest::referenceMixture(id, eos);
    for (double beta : {0.0, 1.0, 0.5}) {
    equilibrium::EnvelopeTrace t;
    bool ok = equilibrium::traceEnvelope(*rm.mixture, rm.z, beta, {}, t);
    double maxRes = 0; for (auto& p : t.points) maxRes = std::max(maxRes, p.residual);
    std::printf("%s %s beta %.1f ok %d pts %zu maxres %.2g crit %d %.8g %.8g  cb %d %.8g %.8g ct %d %.8g %.8g | %s\n", id, eos, beta, ok, t.points.size(), maxRes,
      t.critical.found, t.critical.T, t.critical.P, t.cricondenbar.found, t.cricondenbar.T, t.cricondenbar.P,
      t.cricondentherm.found, t.cricondentherm.T, t.cricondentherm.P, t.endReason.c_str());
    if (argc > 1) for (auto& p : t.points) std::printf("  %.6g %.6g %.3f %d %d\n", p.T, p.P, p.vapourFraction, p.yIsVapour, p.iterations);
    }
  }
}
