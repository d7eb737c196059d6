// The second source file that includes the same case declaration; it also
// declares a typed case whose two types have one name.
#include "tests/blackbox/duplicate_names/declares_a_case.hpp"

#include "runner/typed_case.hpp"

RUNNER_CASE(declared_once) {}

namespace {
struct Identifier {
  long value;
};
}  // namespace

// The second type is given the first one's name.
template <>
struct runner::TypeName<Identifier> {
  static constexpr const char* value = "long";
};

RUNNER_TYPED_CASE(sizes, runner::Types<long, Identifier>) { runner::check(sizeof(T) > 0, "no size"); }
