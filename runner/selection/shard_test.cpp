/*
 * Checks shard_share on seven distinct names, first for what all shards of one total hold
 * together, then for its independence from the input order. Both cases build their input with
 * cases_named and compare the shares by name through names_of. The last two expectations spell out
 * the exact shares of two of three shards.
 */
#include "runner/selection/shard.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner {
namespace {

// Selected cases named as given, in that order, with ids 0, 1, 2, ...
std::vector<SelectedCase> cases_named(const std::vector<std::string>& names) {
  // Static, and a set whose nodes never move, so the views stay valid after this returns and
  // across later calls; a repeated name reuses its stored string.
  static std::set<std::string> storage;  // the descriptors' names view these
  std::vector<SelectedCase> cases;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SelectedCase c;
    c.descriptor.name = *storage.insert(names[i]).first;
    c.id = i;
    cases.push_back(c);
  }
  return cases;
}

std::vector<std::string> names_of(const std::vector<SelectedCase>& cases) {
  std::vector<std::string> names;
  for (const SelectedCase& c : cases) names.emplace_back(c.descriptor.name);
  return names;
}

const std::vector<std::string> kNames = {"parses", "adds::small", "adds::negative", "meets", "waits", "zeros", "b"};

RUNNER_CASE(shard_shares_are_disjoint_cover_every_case_once_and_are_balanced) {
  // With 10 shards for 7 names, indices 7 to 9 get empty shares.
  for (std::size_t total : {1u, 2u, 3u, 7u, 10u}) {
    auto shards = note("shards ", total);
    // A multiset, so a case given to two shards shows up as an extra entry.
    std::multiset<std::string> covered;
    for (std::size_t index = 0; index < total; ++index) {
      std::vector<SelectedCase> share = shard_share(cases_named(kNames), ShardPosition{total, index});
      RUNNER_EXPECT_LE(share.size(), kNames.size() / total + 1);
      RUNNER_EXPECT_GE(share.size(), kNames.size() / total);
      for (std::size_t i = 0; i < share.size(); ++i) RUNNER_EXPECT_EQ(share[i].id, i);
      for (const std::string& name : names_of(share)) covered.insert(name);
    }
    RUNNER_EXPECT_EQ(covered, std::multiset<std::string>(kNames.begin(), kNames.end()));
  }
}

RUNNER_CASE(shard_share_depends_on_the_names_not_on_their_order_and_keeps_the_given_order) {
  std::vector<std::string> reversed(kNames.rbegin(), kNames.rend());
  for (std::size_t index = 0; index < 3; ++index) {
    auto shard = note("shard ", index);
    std::vector<std::string> share = names_of(shard_share(cases_named(kNames), ShardPosition{3, index}));
    std::vector<std::string> from_reversed = names_of(shard_share(cases_named(reversed), ShardPosition{3, index}));
    // Each share keeps its input's order, so the one taken from the reversed names must be turned
    // round before comparing.
    std::reverse(from_reversed.begin(), from_reversed.end());
    RUNNER_EXPECT_EQ(share, from_reversed);
  }
  // Ranks in name order: adds::negative 0, adds::small 1, b 2, meets 3, parses 4, waits 5, zeros 6.
  RUNNER_EXPECT_EQ(names_of(shard_share(cases_named(kNames), ShardPosition{3, 0})),
                   (std::vector<std::string>{"adds::negative", "meets", "zeros"}));
  // Shard 1 takes ranks 1 and 4; parses comes first because it precedes adds::small in kNames.
  RUNNER_EXPECT_EQ(names_of(shard_share(cases_named(kNames), ShardPosition{3, 1})),
                   (std::vector<std::string>{"parses", "adds::small"}));
}

}  // namespace
}  // namespace runner
