/*
 * Copies interface pointers from a function-local engine session into the returned struct, which
 * outlives that session.
 */
#include "bench/DirectEngine.h"

#include "tests/support/EngineSession.h"

namespace kovax::bench {

DirectEngine openDirectEngine(const char* package, const std::vector<int32_t>& cas) {
  engine_test::Session session;
  DirectEngine e;
  e.application = session.application;
  e.workspace = session.workspace;
  e.environment = session.environment(package, cas);
  // A repeated number gets an entry each time, so components[i] always matches cas[i].
  for (int32_t number : cas) e.components.push_back(session.item(number));
  checkHr(e.environment->GetPhysProp(e.calculator.put()));
  return e;
}

}  // namespace kovax::bench
