#include "hosting/nearest_name.h"

#include <algorithm>
#include <limits>

namespace q7 {
namespace {

// Optimal string alignment distance.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& name, const std::vector<std::string>& candidates) {
  // A name far longer than any candidate is no typo of one; the bound keeps
  // the table small whatever a file holds.
  constexpr size_t kLongestCompared = 64;
  const std::string compared = name.substr(0, kLongestCompared);
  std::string nearest;
  size_t best = std::numeric_limits<size_t>::max();
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(compared, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  const size_t likelyTypo = std::max<size_t>(2, compared.size() / 3);
  return best <= likelyTypo ? nearest : std::string();
}

}  // namespace q7
