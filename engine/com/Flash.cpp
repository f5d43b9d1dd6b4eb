#include "engine/com/Flash.h"

#include "engine/com/ArrayArgs.h"
#include "engine/com/Stream.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::com {

HRESULT Flash::Solve(LONG type1, VARIANT value1, LONG type2, VARIANT value2, bre::IBreStream* stream, VARIANT,
                     LONG* iterations) {
  return guarded(Operation::Solve, "ZivAre.Flash", bre::IID_IBreFlash, [&] {
    kovax::ComPtr<Stream> s = implementationOf<Stream>(stream, "stream");
    s->forgetResult();  // a failed flash, badly typed values included, leaves no earlier result behind
    const thermo::FlashSpec first{static_cast<thermo::SpecType>(type1), numberOfVariant(value1, "first value")};
    const thermo::FlashSpec second{static_cast<thermo::SpecType>(type2), numberOfVariant(value2, "second value")};
    std::shared_ptr<const thermo::Mixture> mixture = s->mixtureToFlash();
    // Into the stream's own result: the phases' compositions take the room the last one left.
    thermo::FlashResult& result = s->resultRoom();
    thermo::flash(*mixture, s->feed(), first, second, result);
    s->keepResult(std::move(mixture));
    if (iterations) *iterations = result.iterations;
  });
}

}  // namespace zivare::com
