// A flash's two specifications as typed, each number with an optional unit: a pair of T,
// P, H, S, VF, or the host's flash code with its two values. The command's options and a
// case file's flashes are read the same way.
#pragma once

#include <string>

#include "cli/FlashRun.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

// Each field as typed, "" when not given.
struct FlashTexts {
  std::string code, spec1, spec2, t, p, h, s, vf;
};

// The request the texts ask for. Each field's name in messages is prefix + its key
// ("--T", or "/flashes/0/T" in a case file); BadInput names the field that is wrong,
// missing, unused by the flash code given, or of the wrong unit.
FlashRequest flashRequestOf(const FlashTexts& texts, const StreamInput& stream, const std::string& prefix);

}  // namespace kovax::cli
