// A test-only executable of table cases (one case per row) beside a plain
// case whose name shares their prefix, for black-box tests of how rows are
// listed, selected, run and reported.
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "runner/declare.hpp"
#include "runner/table_case.hpp"

RUNNER_CASE(adds_plainly) { runner::check(1 + 1 == 2, "1 + 1 is not 2"); }

namespace {

struct Sum {
  int a, b, total;
};

// Two rows that finish only once both have started (or after a minute).
struct Meeting {
  const char* side;
};

std::atomic<int> arrived{0};

}  // namespace

// Its "wrong" row fails, with the values it was given.
RUNNER_TABLE_CASE(adds, Sum, {{"small", {1, 2, 3}}, {"negative", {-1, -2, -3}}, {"wrong", {2, 2, 5}}}) {
  std::cout << row.a << " + " << row.b << "\n";
  runner::check(row.a + row.b == row.total,
                std::to_string(row.a) + " + " + std::to_string(row.b) + " is not " + std::to_string(row.total));
}

RUNNER_TABLE_CASE(meets, Meeting, {{"left", {"left"}}, {"right", {"right"}}}) {
  ++arrived;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (arrived < 2 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  runner::check(arrived >= 2, std::string(row.side) + " met nobody: the other row did not run alongside");
}

RUNNER_TABLE_CASE(waits, Sum, {{"for_a_fix", {0, 0, 1}}}, .ignore = true, .ignore_message = "not yet") {
  runner::check(row.a + row.b == row.total, "an ignored row does not run");
}
