// A test-only executable of fixture cases and typed cases (found beside
// sample_cases by its script): fixtures that fail in set-up or tear-down,
// fixtures that count what they see, and bodies over a list of types.
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/typed_case.hpp"

namespace {

// Each case adds to its own fixture's count; a count shared between cases
// would pass 1 to the second case run.
class Counter {
 protected:
  int count = 0;
  std::vector<std::string> steps;
};

// A check that fails in the constructor.
struct ClosedLedger {
  ClosedLedger() { runner::check(false, "the ledger did not open"); }
};

// An exception that leaves the constructor.
struct MissingDisk {
  MissingDisk() { throw std::runtime_error("no disk in the drive"); }
};

// A soft and a hard check that fail in the destructor.
struct LeakyPool {
  ~LeakyPool() {
    runner::expect_eq(open_handles, 0, "handles left open");
    runner::check(open_handles == 0, "the pool was not drained");
  }
  int open_handles = 2;
};

// Set-up and tear-down as members, protected as the fixture keeps them.
class Session {
 protected:
  void set_up() { user = "ada"; }
  void tear_down() { runner::check(user.empty(), "the session of " + user + " was not closed"); }
  std::string user;
};

struct Sum {
  int a, b, total;
};

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

namespace geometry {
struct Vector {
  int dx, dy;
  bool operator==(const Vector&) const = default;
};
}  // namespace geometry

template <class T>
struct Stack {
  std::vector<T> items;
};

}  // namespace

template <>
struct runner::TypeName<geometry::Vector> {
  static constexpr const char* value = "vector_2d";
};

RUNNER_FIXTURE_CASE(Counter, counts_once_first) {
  ++count;
  runner::check_eq(count, 1);
}

RUNNER_FIXTURE_CASE(Counter, counts_once_second) {
  ++count;
  runner::check_eq(count, 1);
}

RUNNER_FIXTURE_CASE(ClosedLedger, set_up_check_fails) { runner::fail("the body ran after a failed set-up"); }

RUNNER_FIXTURE_CASE(MissingDisk, set_up_throws) { runner::fail("the body ran after a failed set-up"); }

RUNNER_FIXTURE_CASE(LeakyPool, tear_down_fails_after_body_check) { runner::check_eq(open_handles, 0); }

RUNNER_FIXTURE_CASE(LeakyPool, tear_down_fails_after_body_throws) { throw std::logic_error("the pool is poisoned"); }

RUNNER_FIXTURE_CASE(LeakyPool, tear_down_fails_alone) {}

RUNNER_FIXTURE_CASE(Session, uses_set_up_and_tear_down) { runner::check_eq(user, "ada"); }

RUNNER_FIXTURE_TABLE_CASE(Counter, adds_to_a_fresh_count, Sum, {{"small", {1, 2, 3}}, {"wrong", {2, 2, 5}}}) {
  count += row.a + row.b;
  runner::check_eq(count, row.total);
}

RUNNER_TYPED_CASE(default_is_equal, runner::Types<int, unsigned long, std::string, Point, geometry::Vector>) {
  const T first{};
  const TypeParam second{};
  runner::check(first == second, "two default values differ");
}

RUNNER_TYPED_CASE(grows_from_zero, runner::Types<int, std::string>) {
  T value{};
  value += T{1};
  runner::check(value == T{}, "the value did not stay at its default");
}

RUNNER_FIXTURE_TYPED_CASE(Stack, pushes_one_item, runner::Types<int, std::string>) {
  this->items.push_back(T{});
  runner::check_eq(this->items.size(), 1u);
}
