// The checks' messages, byte for byte, one family at a time, and where a
// failed check reports itself.
#include "runner/checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/diagnostics/failure_record_test_support.hpp"

namespace runner {
namespace {

// The message that `call` fails its case with, or nothing when it passes.
std::optional<std::string> failure_of(const std::function<void()>& call) {
  const std::optional<RaisedReport> ending = testing_support::case_ending_of(call);
  if (!ending) return std::nullopt;
  return ending->message;
}

TEST(ComparisonChecks, PassingChecksReturn) {
  EXPECT_EQ(failure_of([] {
              check_eq(2, 2);
              check_ne(1, 2);
              check_lt(1, 2);
              check_le(2, 2);
              check_gt(3, 2);
              check_ge(3, 3);
              check_eq(std::string("a"), "a");
              check_eq("same text", std::string_view("same text"));
            }),
            std::nullopt);
}

struct MessageRow {
  const char* label;
  std::function<void()> call;
  std::optional<std::string> message;
};

void PrintTo(const MessageRow& row, std::ostream* out) { *out << row.label; }

class CheckMessageTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(CheckMessageTest, FailsWithTheMessageByteForByte) {
  EXPECT_EQ(failure_of(GetParam().call), GetParam().message);
}

const char* const null_text = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Comparison, CheckMessageTest,
    ::testing::Values(
        MessageRow{"eq_without_text", [] { check_eq(3, 4); }, "assertion `left == right` failed\n  left: 3\n right: 4"},
        MessageRow{"eq_with_text", [] { check_eq(0, 1, "exit code mismatch for stop_all"); },
                   "assertion `left == right` failed: exit code mismatch for stop_all\n  left: 0\n right: 1"},
        MessageRow{"ne", [] { check_ne(std::string("x"), "x"); },
                   "assertion `left != right` failed\n  left: \"x\"\n right: \"x\""},
        MessageRow{"lt", [] { check_lt(2.5, 2.5, "t"); }, "assertion `left < right` failed: t\n  left: 2.5\n right: 2.5"},
        MessageRow{"le", [] { check_le('b', 'a'); }, "assertion `left <= right` failed\n  left: 'b'\n right: 'a'"},
        MessageRow{"gt", [] { check_gt(std::vector<int>{1}, std::vector<int>{1, 0}); },
                   "assertion `left > right` failed\n  left: [1]\n right: [1, 0]"},
        MessageRow{"ge", [] { check_ge(1u, 2); }, "assertion `left >= right` failed\n  left: 1\n right: 2"},
        // By value, not by the conversion to unsigned that == would make.
        MessageRow{"minus_one_is_not_the_largest_unsigned", [] { check_eq(-1, ~0u); },
                   "assertion `left == right` failed\n  left: -1\n right: 4294967295"},
        MessageRow{"minus_one_is_less_than_zero_unsigned", [] { check_lt(-1, 0u); }, std::nullopt},
        MessageRow{"char_pointers_compare_their_text", [] { check_eq(std::string("ab").c_str(), "ab"); }, std::nullopt},
        MessageRow{"null_char_pointer", [] { check_eq(null_text, "ab"); },
                   "assertion `left == right` failed\n  left: nullptr\n right: \"ab\""},
        MessageRow{"one_line_texts_have_no_diff", [] { check_eq(std::string("ab"), "ac"); },
                   "assertion `left == right` failed\n  left: \"ab\"\n right: \"ac\""},
        MessageRow{"texts_of_several_lines_add_the_diff", [] { check_eq(std::string("a\nB\nc\n"), "a\nb\nc\n"); },
                   "assertion `left == right` failed\n  left: \"a\\nB\\nc\\n\"\n right: \"a\\nb\\nc\\n\"\n"
                   "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c"},
        MessageRow{"bytes_that_are_not_text_add_no_diff", [] { check_eq(std::string("a\n\xff"), "a\n"); },
                   "assertion `left == right` failed\n  left: \"a\\n\\xff\"\n right: \"a\\n\""}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Near, CheckMessageTest,
    ::testing::Values(
        MessageRow{"within", [] { check_near(0.1 + 0.2, 0.3, 1e-12); }, std::nullopt},
        MessageRow{"outside", [] { check_near(1.0, 1.5, 0.25, "drift"); },
                   "assertion `|left - right| <= tolerance` failed: drift\n  left: 1\n right: 1.5\n  tolerance: 0.25"},
        MessageRow{"nan_is_never_near", [] { check_near(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0); },
                   "assertion `|left - right| <= tolerance` failed\n  left: nan\n right: 0\n  tolerance: 1"}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Contains, CheckMessageTest,
    ::testing::Values(
        MessageRow{"text_holds_part", [] { check_contains(std::string("hello world"), "o w"); }, std::nullopt},
        MessageRow{"text_holds_char", [] { check_contains("hello", 'l'); }, std::nullopt},
        MessageRow{"range_holds_element", [] { check_contains(std::vector<long>{1, 2}, 2u); }, std::nullopt},
        MessageRow{"text_lacks_part", [] { check_contains(std::string("hello"), "world", "greeting"); },
                   "assertion `left contains right` failed: greeting\n  left: \"hello\"\n right: \"world\""},
        MessageRow{"range_lacks_element", [] { check_contains(std::vector<int>{1, 2}, 3); },
                   "assertion `left contains right` failed\n  left: [1, 2]\n right: 3"}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Throws, CheckMessageTest,
    ::testing::Values(
        MessageRow{"throws_the_type", [] { check_throws<std::runtime_error>([] { throw std::runtime_error("x"); }); },
                   std::nullopt},
        MessageRow{"throws_a_derived_type_with_the_part",
                   [] { check_throws<std::logic_error>([] { throw std::invalid_argument("bad digit"); }, "digit"); },
                   std::nullopt},
        MessageRow{"nothing_thrown", [] { check_throws<std::runtime_error>([] {}, "", "parse"); },
                   "expected an exception of type std::runtime_error: parse\n  but: nothing was thrown"},
        MessageRow{"another_type_thrown",
                   [] { check_throws<std::invalid_argument>([] { throw std::out_of_range("too far"); }); },
                   "expected an exception of type std::invalid_argument\n  but: threw std::out_of_range: too far"},
        MessageRow{"a_non_exception_thrown", [] { check_throws<std::exception>([] { throw 7; }); },
                   "expected an exception of type std::exception\n  but: threw int"},
        MessageRow{"message_lacks_the_part",
                   [] { check_throws<std::runtime_error>([] { throw std::runtime_error("disk full"); }, "denied"); },
                   "expected an exception of type std::runtime_error\n"
                   "  but: the message does not contain \"denied\": disk full"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ComparisonChecks, FailureIsAtTheLineAndColumnOfTheCall) {
  std::uint32_t line = 0;
  const std::optional<RaisedReport> ending = testing_support::case_ending_of([&line] {
    line = __LINE__; check_eq(1, 2);
  });
  ASSERT_TRUE(ending && ending->position);
  EXPECT_EQ(ending->position->file, __FILE__);
  EXPECT_EQ(ending->position->line, line);
  // The column of the call's opening parenthesis.
  EXPECT_EQ(ending->position->column, 30u);
}

}  // namespace
}  // namespace runner
