// Property requests with whatever a host's users typed: KOVAX_TAVBRE and KOVAX_BREIDL with
// any property codes, phases, modes, counts, component numbers, temperatures, pressures,
// compositions and package names. The routines must return, give one of their statuses,
// write only their own outputs and leave the caller's floating-point state as it was.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzHarness.h"
#include "hostsim/HostControl.h"
#include "routines/KovaxRoutines.h"

namespace {

using namespace kovax::fuzz;

constexpr int32_t kMaxCount = 8;

// An input array of exactly `count` elements, so that reading past it is caught.
template <class T>
std::unique_ptr<T[]> exactArray(std::size_t count) {
  return std::unique_ptr<T[]>(new T[count > 0 ? count : 1]);
}

struct Request {
  std::string name;
  int32_t n = 0;
  std::size_t count = 0;  // elements of the host's arrays
  std::unique_ptr<int32_t[]> list;
  std::unique_ptr<double[]> x, x2;
  double temperature = 0, pressure = 0;
};

Request pickRequest(FuzzedDataProvider& in) {
  Request r;
  r.name = pickPackageName(in);
  r.n = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegralInRange<int32_t>(-3, -1)
                                                   : in.ConsumeIntegralInRange<int32_t>(0, kMaxCount);
  r.count = r.n > 0 ? static_cast<std::size_t>(r.n) : 0;
  r.list = exactArray<int32_t>(r.count);
  r.x = exactArray<double>(r.count);
  r.x2 = exactArray<double>(r.count);
  const auto listed = static_cast<int32_t>(hostComponents().size());
  for (std::size_t i = 0; i < r.count; ++i) {
    r.list[i] = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? pickInteger(in, -1, listed + 2)
                                                           : in.ConsumeIntegralInRange<int32_t>(1, listed);
    r.x[i] = pickReal(in);
    r.x2[i] = pickReal(in);
  }
  r.temperature = pickReal(in);
  r.pressure = pickReal(in);
  return r;
}

bool componentCode(int32_t code) { return code == 1 || code == 9 || code == 22; }

// Elements of each output a request may write: one for a one-component request and for
// mixture and inter-phase codes, n for component codes; element 0 also when KOVAX_TAVBRE
// scales IDs 3 to 6.
std::size_t outputExtent(const Request& r, int32_t code) {
  if (r.n == 1) return 1;
  if (componentCode(code)) return r.count;
  return 1;
}

void checkInputsUnchanged(const Request& r, const Request& copy, const char* routine) {
  for (std::size_t i = 0; i < r.count; ++i)
    if (r.list[i] != copy.list[i] || std::memcmp(&r.x[i], &copy.x[i], sizeof(double)) != 0 ||
        std::memcmp(&r.x2[i], &copy.x2[i], sizeof(double)) != 0)
      fail("%s changed element %zu of its input arrays", routine, i);
}

Request copyOf(const Request& r) {
  Request c;
  c.n = r.n;
  c.count = r.count;
  c.list = exactArray<int32_t>(r.count);
  c.x = exactArray<double>(r.count);
  c.x2 = exactArray<double>(r.count);
  for (std::size_t i = 0; i < r.count; ++i) {
    c.list[i] = r.list[i];
    c.x[i] = r.x[i];
    c.x2[i] = r.x2[i];
  }
  return c;
}

void tavbre(FuzzedDataProvider& in) {
  static const int32_t kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 22, 23, 37, 38, 39, 0, -1};
  const int32_t code = in.ConsumeBool() ? kCodes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCodes) - 1)]
                                        : in.ConsumeIntegral<int32_t>();
  const int32_t phase = pickInteger(in, -1, 3);
  const int32_t flag = pickInteger(in, 0, 1);
  const int32_t mode = pickInteger(in, -1, 4);
  Request r = pickRequest(in);
  const Request before = copyOf(r);
  const std::size_t slots = r.count > 0 ? r.count : 1;
  GuardedReals value(slots, guardReal()), derivative(slots, guardReal());
  std::unique_ptr<char[]> name(new char[8]);
  std::memcpy(name.get(), r.name.data(), 8);
  int32_t status = -77;
  callWithHostTraps("KOVAX_TAVBRE", [&] {
    KOVAX_TAVBRE(name.get(), &code, &phase, &flag, r.list.get(), &r.n, &r.temperature, &r.pressure, r.x.get(),
                 r.x2.get(), &mode, value.data(), derivative.data(), &status);
  });
  if (status != 0 && status != 1 && status != 4) fail("KOVAX_TAVBRE gave status %d (code %d, n %d)", status, code, r.n);
  const bool computesValue = mode == 1 || mode == 3;
  const bool computesDerivative = mode == 2 || mode == 3;
  const bool scaled = code >= 3 && code <= 6;
  const std::size_t extent = outputExtent(r, code);
  // A status of success never carries a number that is not finite.
  if (status == 0)
    for (std::size_t i = 0; i < extent; ++i)
      if ((computesValue && !std::isfinite(value.data()[i])) ||
          (computesDerivative && !std::isfinite(derivative.data()[i])))
        fail("KOVAX_TAVBRE gave status 0 with element %zu not finite (code %d, n %d)", i, code, r.n);
  value.checkWrittenBelow("KOVAX_TAVBRE value", computesValue || (scaled && mode >= 1) ? extent : 0);
  derivative.checkWrittenBelow("KOVAX_TAVBRE derivative", computesDerivative || (scaled && mode >= 2) ? extent : 0);
  checkInputsUnchanged(r, before, "KOVAX_TAVBRE");
}

void breidl(FuzzedDataProvider& in) {
  int32_t modes[6];
  for (int32_t& mode : modes) mode = in.ConsumeIntegralInRange<int>(0, 2) == 0 ? 0 : pickInteger(in, -1, 4);
  Request r = pickRequest(in);
  const Request before = copyOf(r);
  const std::size_t slots = r.count > 0 ? r.count : 1;
  std::vector<std::unique_ptr<GuardedReals>> outputs;
  for (int i = 0; i < 12; ++i) outputs.push_back(std::make_unique<GuardedReals>(slots, guardReal()));
  std::unique_ptr<char[]> name(new char[8]);
  std::memcpy(name.get(), r.name.data(), 8);
  // Argument 7 is never read: an address that faults if it were.
  const void* never = reinterpret_cast<const void*>(uintptr_t{16});
  int32_t status = -77;
  auto out = [&](int i) { return outputs[static_cast<std::size_t>(i)]->data(); };
  callWithHostTraps("KOVAX_BREIDL", [&] {
    KOVAX_BREIDL(name.get(), &r.temperature, r.x.get(), r.x2.get(), &r.n, r.list.get(), never, &modes[0], &modes[1],
                 &modes[2], &modes[3], &modes[4], &modes[5], out(0), out(1), out(2), out(3), out(4), out(5), out(6),
                 out(7), out(8), out(9), out(10), out(11), &status);
  });
  if (status != 0 && status != 1 && status != 4) fail("KOVAX_BREIDL gave status %d (n %d)", status, r.n);
  // Request k writes its value to output k (k < 3) or 6 + k - 3, its derivative 3 after that.
  for (int k = 0; k < 6; ++k) {
    const int valueAt = k < 3 ? k : 6 + (k - 3);
    const int derivativeAt = valueAt + 3;
    const int32_t mode = modes[k];
    const std::size_t extent = r.n == 1 ? 1 : 0;  // IDs 37 to 39 are pure-component properties only
    if (status == 0 && extent == 1 &&
        (((mode == 1 || mode == 3) && !std::isfinite(out(valueAt)[0])) ||
         ((mode == 2 || mode == 3) && !std::isfinite(out(derivativeAt)[0]))))
      fail("KOVAX_BREIDL gave status 0 with request %d not finite", k + 1);
    outputs[static_cast<std::size_t>(valueAt)]->checkWrittenBelow("KOVAX_BREIDL value",
                                                                  mode == 1 || mode == 3 ? extent : 0);
    outputs[static_cast<std::size_t>(derivativeAt)]->checkWrittenBelow("KOVAX_BREIDL derivative",
                                                                       mode == 2 || mode == 3 ? extent : 0);
  }
  checkInputsUnchanged(r, before, "KOVAX_BREIDL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  beginInput();
  FuzzedDataProvider in(data, size);
  // Now and then the host asks with the link down (KOVAX_TAVBRE does not start it).
  if (in.ConsumeIntegralInRange<int>(0, 31) == 0) KOVAX_TERMINATE();
  if (in.ConsumeBool())
    tavbre(in);
  else
    breidl(in);
  return 0;
}
