// How the exception being handled is described for a case's failure.
#include "runner/diagnostics/raised.hpp"

#include <exception>
#include <stdexcept>

#include "runner/expression_checks.hpp"

namespace runner {
namespace {

struct NullWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

template <class E>
RaisedReport described(const E& error) {
  try {
    throw error;
  } catch (...) {
    return describe_current_failure(std::nullopt);
  }
}

RUNNER_CASE(raised_standard_exception_gives_its_text) {
  const RaisedReport report = described(std::runtime_error("disk full"));
  RUNNER_EXPECT(report.failure.is_text);
  RUNNER_EXPECT_EQ(report.failure.text, "disk full");
  RUNNER_EXPECT_EQ(report.message, "disk full");
}

// A null what() carries no text: it is named by its type, as any other
// payload without text is.
RUNNER_CASE(raised_standard_exception_with_a_null_what_is_named_by_its_type) {
  const RaisedReport report = described(NullWhat());
  RUNNER_EXPECT(!report.failure.is_text);
  RUNNER_EXPECT_EQ(report.failure.type_name, "runner::(anonymous namespace)::NullWhat");
  RUNNER_EXPECT_EQ(report.message, "non-text failure payload of type `runner::(anonymous namespace)::NullWhat`");
}

}  // namespace
}  // namespace runner
