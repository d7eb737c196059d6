/*
 * Sorts a list of indices by name to give each case a rank, marks every shard.total-th rank, then
 * copies the marked cases in their given order.
 */
#include "runner/selection/shard.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace runner {

std::vector<SelectedCase> shard_share(const std::vector<SelectedCase>& selected, ShardPosition shard) {
  std::vector<std::size_t> by_name(selected.size());
  std::iota(by_name.begin(), by_name.end(), std::size_t{0});
  std::stable_sort(by_name.begin(), by_name.end(), [&](std::size_t left, std::size_t right) {
    return selected[left].descriptor.name < selected[right].descriptor.name;
  });
  std::vector<bool> kept(selected.size(), false);
  // Needs a nonzero shard.total, or the step never advances. Of 7 cases, ShardPosition{3, 1} marks
  // ranks 1 and 4; an index past the last rank marks none.
  for (std::size_t rank = shard.index; rank < by_name.size(); rank += shard.total) kept[by_name[rank]] = true;

  std::vector<SelectedCase> share;
  share.reserve(selected.size() / shard.total + 1);
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!kept[i]) continue;
    share.push_back(selected[i]);
    share.back().id = share.size() - 1;
  }
  return share;
}

}  // namespace runner
