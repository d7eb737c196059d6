#pragma once

#include <vector>

#include "runner/model/run_options.hpp"
#include "runner/model/selected_case.hpp"

namespace runner {

// The share of `shard` among `selected`: the cases whose rank in name order
// (equal names by their order in `selected`) leaves `shard.index` when
// divided by `shard.total`. The shares of the shards are disjoint, cover
// every case once, differ in size by at most one, and do not depend on the
// order of the cases. Kept in their order, with ids renumbered 0, 1, 2, ...
std::vector<SelectedCase> shard_share(const std::vector<SelectedCase>& selected, ShardPosition shard);

}  // namespace runner
