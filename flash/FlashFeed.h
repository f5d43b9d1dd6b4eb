// The flash's checks and first fill, before the engine is called: the link for this
// component list, the total flow, the components with flow, the feed fractions.
#pragma once

#include "common/ComOwners.h"
#include "flash/FlashArguments.h"
#include "link/BreLink.h"

namespace kovax {

// Each returns false after reporting the failure (status -1, texts, host error 4).
bool CheckFlashLink(const FlashArguments& args, const BreLink* link);
bool CheckTotalFlow(const FlashArguments& args, double totalFlow);
// zFeed, the four composition outputs and both K-value arrays, component by component;
// stops at the first component with flow that the engine lacks.
bool FillFeed(const FlashArguments& args, const BreLink& link, double totalFlow);

// The fourteen phase outputs, the four value-11 outputs with them, set to 0.
void ResetPhaseOutputs(const FlashArguments& args);

// The feed's mole fractions in the engine's component order, as a VT_ARRAY | VT_R8 value.
Variant FeedComposition(const FlashArguments& args, const BreLink& link, double totalFlow);

}  // namespace kovax
