/*
 * Runs one flash for the host: checks the link and stream, fills the feed, gives the engine a
 * composition, solves, and reads the results back. The entry routine packs its arguments into one
 * FlashArguments value and hands it to calculateFlash, which leaves at the first step that fails.
 * Failures detected by the checks are reported on the spot, while errors thrown outside the solve
 * step reach the entry routine's handlers, which turn them into a status and texts.
 */
#include <string>

#include "common/ComOwners.h"
#include "flash/FlashCodes.h"
#include "flash/FlashFailure.h"
#include "flash/FlashFeed.h"
#include "flash/FlashReadBack.h"
#include "flash/FlashStreamUpdate.h"
#include "flash/KovaxFlashCalculate.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLinkState.h"
#include "link/BreObjectCreation.h"

namespace kovax {

namespace {

using bre::IBreFlash;
using bre::IBreStream;
using bre::IPhysProp;

constexpr LONG kBasisMoleFractions = 5;

// Solve reports its own failures; the two specified values live only around the call.
bool solve(const FlashArguments& args, const ComPtr<IBreFlash>& flash, const ComPtr<IBreStream>& stream,
           const FlashSolveSpec& spec) {
  // Errors are caught here, not in the entry routine, so that the text names the Solve call and
  // the failure is reported once.
  try {
    Variant value1 = Variant::r8(spec.value1);
    Variant value2 = Variant::r8(spec.value2);
    Variant notGiven = Variant::missing();
    LONG iterations = 0;  // not examined: only a raised error is a failure
    comCall(flash, &IBreFlash::Solve, spec.type1, value1.value(), spec.type2, value2.value(), stream.get(),
            notGiven.value(), &iterations);
    return true;
  } catch (const ComError& error) {
    try {
      const std::string description = comErrorDescription(error.hr());
      FailFlash(args, {"Error in KOVAX_FLASHCALCULATE: Solve call failed", description.c_str()});
    } catch (...) {
      // No memory for the description: the failure is still reported, without it.
      FailFlash(args, {"Error in KOVAX_FLASHCALCULATE: Solve call failed"});
    }
  } catch (...) {
    FailFlash(args, {"Error in KOVAX_FLASHCALCULATE: Failed in call to Solve"});
  }
  // Both handlers end here with the status and texts already set, so the caller only has to
  // return.
  return false;
}

// The body of one flash. The call's engine objects are locals declared in the order they
// are made, so that every way out releases them in reverse: flash, stream, feed
// composition, calculator -- and an error leaving the body has released them before its
// handler writes the texts.
void calculateFlash(const FlashArguments& args) {
  *args.status = 0;
  *args.nListed = 0;
  // Borrowed from the shared link state and possibly null until CheckFlashLink has accepted it.
  const BreLink* link = breLinkState().breLink.get();
  if (!CheckFlashLink(args, link)) return;
  // The total flow sits right after the n component flows: with n = 3 it is stream[3].
  // CheckFlashLink has bounded n by now, which this index relies on.
  const double totalFlow = args.stream[args.n];
  if (!CheckTotalFlow(args, totalFlow)) return;
  // Divides by the total flow, so it must follow CheckTotalFlow.
  if (!FillFeed(args, *link, totalFlow)) return;
  // From here on a failure leaves zeros in the phase outputs; a refusal by the checks above leaves
  // the host's old values there.
  ResetPhaseOutputs(args);
  const PackageName name = PackageNameOf(args.packageName);

  // The call receives the status pointer too, but on a null result FailFlash sets the status to -1
  // whatever was stored.
  ComPtr<IPhysProp> calculator = GetPhysPropPtr(name, link->availableCount, link->hostIndexOfBre.data(), args.status);
  if (!calculator) {
    FailFlash(args, {"Error in KOVAX_FLASHCALCULATE : Failed to GetPhysPropPtr"});
    return;
  }
  // Must outlive PutComposition below, which is given the address of the array held inside this
  // value.
  Variant feed = FeedComposition(args, *link, totalFlow);
  ComPtr<IBreStream> stream = CreateBreObject<IBreStream>(bre::CLSID_BreStream);
  // With no record for this package name, a null environment is passed on.
  const BreEnvironment* record = FindEnvironment(name);
  comCall(stream, &IBreStream::PutEnvironment, record ? record->environment.get() : nullptr);
  comCall(stream, &IBreStream::PutComposition, kBasisMoleFractions, &V_ARRAY(feed.get()));
  ComPtr<IBreFlash> flash = CreateBreObject<IBreFlash>(bre::CLSID_BreFlash);

  // Energy specifications use the stream's own values: molecular weight 18, specific enthalpy 100,
  // duty 5000 and total flow 10 give (18 * 100 + 5000 / 10) / 1000 = 2.3. The division relies on
  // the earlier total flow check.
  const FlashCodeLookup code = LookUpFlashCode(args.flashCode, args.spec1, args.spec2, args.stream, args.n);
  if (!code.supported) {
    FailFlash(args, {code.refusal});
    return;
  }
  if (!solve(args, flash, stream, code.spec)) return;
  if (!ReadFlashResults(args, *link, stream, calculator, code.spec.vapourFractionSpec)) return;
  // Only the exact value 1 asks for the write-back, and it happens after the results have been
  // read successfully.
  if (args.updateStream == 1 && !UpdateHostStream(args)) return;
}

}  // namespace

}  // namespace kovax

// The scalar inputs are read through their pointers before the try block begins, so those pointers
// must be valid.
KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_FLASHCALCULATE(
    const char* packageName, const int32_t* nComp, double* stream, const int32_t* flashCode, const double* spec1,
    const double* spec2, double* temperature, double* pressure, double* zFeed, double* xLiquid, double* xLiquid1,
    double* xLiquid2, double* yVapour, double* kLiquid1, double* kLiquid2, double* vLiquid, double* vLiquid1,
    double* vLiquid2, double* vVapour, double* hLiquid, double* hLiquid1, double* hLiquid2, double* hVapour,
    double* sLiquid, double* sLiquid1, double* sLiquid2, double* sVapour, double* qLiquid, double* qLiquid1,
    double* qLiquid2, double* qVapour, double* beta, double* vapourFraction, const double* missing, int32_t* nListed,
    int32_t* componentList, const int32_t* updateStream, int32_t* status) {
  using namespace kovax;
  // Reached only from inside the plug-in: the exported routine that called it holds the
  // floating-point guard.
  const FlashArguments args{packageName,
                            *nComp,
                            stream,
                            *flashCode,
                            *spec1,
                            *spec2,
                            temperature,
                            pressure,
                            zFeed,
                            xLiquid,
                            xLiquid1,
                            xLiquid2,
                            yVapour,
                            kLiquid1,
                            kLiquid2,
                            {vLiquid, vLiquid1, vLiquid2, vVapour},
                            {hLiquid, hLiquid1, hLiquid2, hVapour},
                            {sLiquid, sLiquid1, sLiquid2, sVapour},
                            {qLiquid, qLiquid1, qLiquid2, qVapour},
                            beta,
                            vapourFraction,
                            *missing,
                            nListed,
                            componentList,
                            *updateStream,
                            status};
  try {
    calculateFlash(args);
  } catch (const ComError& error) {
    // An exception thrown inside a handler does not reach the sibling catch (...) below, so
    // building the description needs its own try to keep it from escaping to the host.
    try {
      const std::string description = comErrorDescription(error.hr());
      FailFlash(args, {kFlashRoutineText, description.c_str()});
    } catch (...) {
      FailFlash(args, {kFlashRoutineText});
    }
  } catch (...) {
    // Errors other than ComError carry no HRESULT to describe, so only the routine's text is sent.
    FailFlash(args, {kFlashRoutineText});
  }
}
