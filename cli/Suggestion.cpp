/*
 * Finds the closest name by filling a table of edit distances for each candidate and keeping the
 * smallest that passes two limits. On a tie the earlier name stays.
 */
#include "cli/Suggestion.h"

#include <algorithm>
#include <cctype>

namespace kovax::cli {

namespace {

// Edits between a and b, a swap of neighbours counting as one.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                         std::tolower(static_cast<unsigned char>(b[j - 1]))
                                     ? 0
                                     : 1;
      // d[i][j] is the cost of turning the first i letters of a into the first j of b, by
      // removing, adding or changing one.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string nearestName(const std::string& text, const std::vector<std::string>& names) {
  std::string best;
  std::size_t bestDistance = 3;
  for (const auto& name : names) {
    const std::size_t distance = editDistance(text, name);
    // Starting from 3 allows two edits at most. "SRK" accepts one edit (2 < 3) but not two, and
    // "PR" only a difference in case (2 < 2 fails).
    if (distance < bestDistance && 2 * distance < name.size()) best = name, bestDistance = distance;
  }
  return best;
}

}  // namespace kovax::cli
