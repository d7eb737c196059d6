// An example suite that uses the runner's everyday unit-testing features on a
// small inventory: fixtures, typed cases, generated rows, a skip at run time,
// context notes, checks that quote their expression, expected deaths and a
// listener of one's own. The cases named broken_* fail on purpose, to show
// each feature's failure message; run the suite with `--skip broken` for the
// passing ones alone.
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/checks.hpp"
#include "runner/death_checks.hpp"
#include "runner/declare.hpp"
#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/generated_rows.hpp"
#include "runner/listener.hpp"
#include "runner/note.hpp"
#include "runner/skip.hpp"
#include "runner/typed_case.hpp"

// ---- The code under test

// Items and their counts; taking more than is there is refused.
class Inventory {
 public:
  void add(const std::string& item, int count) { counts_[item] += count; }
  void take(const std::string& item, int count) {
    if (count > counts_[item]) throw std::out_of_range("only " + std::to_string(counts_[item]) + " " + item);
    counts_[item] -= count;
  }
  int count(const std::string& item) const {
    const auto found = counts_.find(item);
    return found == counts_.end() ? 0 : found->second;
  }
  // An inventory that finds itself with a negative count cannot go on.
  void audit() const {
    for (const auto& [item, count] : counts_) {
      if (count < 0) {
        std::fprintf(stderr, "audit: %s has %d\n", item.c_str(), count);
        std::abort();
      }
    }
  }
  void force(const std::string& item, int count) { counts_[item] = count; }

 private:
  std::map<std::string, int> counts_;
};

// The price of `count` items at `unit` cents each, with one in ten free.
template <class Number>
Number price(Number unit, int count) {
  return unit * static_cast<Number>(count - count / 10);
}

// ---- Fixtures: a fresh, stocked inventory for each case

class Stocked {
 protected:
  Stocked() {
    inventory.add("apple", 5);
    inventory.add("pear", 2);
  }
  ~Stocked() { runner::check(inventory.count("apple") >= 0, "apples below zero"); }
  Inventory inventory;
};

RUNNER_FIXTURE_CASE(Stocked, takes_two_apples) {
  inventory.take("apple", 2);
  runner::check_eq(inventory.count("apple"), 3);
}

RUNNER_FIXTURE_CASE(Stocked, refuses_a_third_pear) {
  runner::check_throws<std::out_of_range>([&] { inventory.take("pear", 3); }, "only 2 pear");
}

// A fixture whose set-up needs a warehouse that is not there.
class Warehouse {
 protected:
  Warehouse() { runner::check(std::getenv("WAREHOUSE_URL") != nullptr, "WAREHOUSE_URL is not set"); }
};

RUNNER_FIXTURE_CASE(Warehouse, broken_fixture_set_up) { runner::fail("never reached: set-up failed"); }

// ---- Typed cases: one body over several number types

RUNNER_TYPED_CASE(prices_ten_for_nine, runner::Types<int, long, double>) {
  runner::check_eq(price(T{3}, 10), T{27});
}

RUNNER_TYPED_CASE(broken_typed_case, runner::Types<int, double>) {
  runner::check_eq(price(T{1} / T{2}, 2), T{1}, "half a cent twice");
}

// ---- Generated rows: every combination of item and count

RUNNER_GENERATED_CASE(adds_and_counts, runner::combine(std::array{"apple", "pear"}, std::array{1, 20})) {
  const auto& [item, count] = row;
  Inventory inventory;
  inventory.add(item, count);
  runner::check_eq(inventory.count(item), count);
}

RUNNER_GENERATED_CASE(broken_generated_row, runner::combine(std::array{1, 9, 10}, std::array{100})) {
  const auto& [count, unit] = row;
  runner::check_eq(price(unit, count), unit * count, "no item is free below ten");
}

// ---- A skip at run time

RUNNER_CASE(reads_the_barcode_scanner) {
  if (std::getenv("SCANNER") == nullptr) runner::skip("no barcode scanner attached");
  runner::check(false, "scanners are not supported yet");
}

// ---- Context notes: which row of a loop failed

RUNNER_CASE(broken_context_note) {
  const std::vector<std::pair<int, int>> orders{{1, 100}, {12, 1200}, {20, 1800}};
  for (const auto& [count, expected] : orders) {
    auto order = runner::note("order of ", count);
    runner::expect_eq(price(100, count), expected);
  }
}

// ---- The expression in a failure

RUNNER_CASE(broken_expression) {
  Inventory inventory;
  inventory.add("apple", 3);
  RUNNER_CHECK(inventory.count("apple") > 3);
}

// ---- Expected deaths

RUNNER_CASE(audit_aborts_on_a_negative_count) {
  Inventory inventory;
  inventory.force("apple", -1);
  runner::check_killed_by(SIGABRT, [&] { inventory.audit(); }, "apple has -1");
}

RUNNER_CASE(broken_expected_death) {
  Inventory inventory;
  inventory.force("apple", 0);
  runner::check_killed_by(SIGABRT, [&] { inventory.audit(); }, "apple has");
}

// ---- A listener of one's own: a line on standard error per failed case

class FailedCases final : public runner::Listener {
 public:
  void on_case_end(const runner::CaseEndEvent& event) override {
    if (event.outcome == runner::CaseEndEvent::Outcome::Failed) std::cerr << "failed: " << event.name << "\n";
  }
  void on_run_end(const runner::RunEndEvent& event) override {
    std::cerr << "listener: " << event.passed << " passed, " << event.failed << " failed, " << event.ignored
              << " ignored\n";
  }
};

RUNNER_LISTENER(FailedCases);
