// "did you mean": the nearest of a few names to what was typed.
#pragma once

#include <string>
#include <vector>

namespace kovax::cli {

// The name a typing slip away from text (at most two letters changed, added, removed or
// swapped, case aside, and fewer than half its letters), or "" when none is that close.
std::string nearestName(const std::string& text, const std::vector<std::string>& names);

}  // namespace kovax::cli
