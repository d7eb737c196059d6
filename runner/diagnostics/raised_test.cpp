// How the exception being handled is described for a case's failure.
#include "runner/diagnostics/raised.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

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

TEST(DescribeCurrentFailure, AStandardExceptionGivesItsText) {
  const RaisedReport report = described(std::runtime_error("disk full"));
  EXPECT_TRUE(report.failure.is_text);
  EXPECT_EQ(report.failure.text, "disk full");
  EXPECT_EQ(report.message, "disk full");
}

// A null what() carries no text: it is named by its type, as any other
// payload without text is.
TEST(DescribeCurrentFailure, AStandardExceptionWithANullWhatIsNamedByItsType) {
  const RaisedReport report = described(NullWhat());
  EXPECT_FALSE(report.failure.is_text);
  EXPECT_EQ(report.failure.type_name, "runner::(anonymous namespace)::NullWhat");
  EXPECT_EQ(report.message, "non-text failure payload of type `runner::(anonymous namespace)::NullWhat`");
}

}  // namespace
}  // namespace runner
