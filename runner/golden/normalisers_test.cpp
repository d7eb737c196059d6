#include "runner/golden/normalisers.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <regex>
#include <string>

namespace runner::golden {
namespace {

TEST(Normalisers, LiteralReplacesEveryOccurrenceLeftToRight) {
  EXPECT_EQ(literal_normaliser("aa", "b")("aaaaa/aa"), "bba/b");
  EXPECT_EQ(literal_normaliser("", "x")("keep"), "keep");
}

TEST(Normalisers, PatternMatchesWithinLinesOnly) {
  const Normaliser times = pattern_normaliser("[0-9]+(\\.[0-9]+)?s", "<time>");
  EXPECT_EQ(times("took 0.25s\nand 3s\n\nend"), "took <time>\nand <time>\n\nend");
  // A class that also takes line feeds still stops at each line's end.
  EXPECT_EQ(pattern_normaliser("[^#]+", "L")("ab\ncd\n#\n"), "L\nL\n#\n");
  EXPECT_THROW(pattern_normaliser("(", "x"), std::regex_error);
}

// Runs the normaliser over a large value on a thread with a small stack,
// as a case's thread may have: matching the whole value at once would
// recurse once per character and overflow it.
void* normalise_large_value(void* result) {
  std::string value;
  for (int i = 0; i < 100000; ++i) value += "line\n";
  *static_cast<std::string*>(result) = pattern_normaliser("[^#]+", "L")(value);
  return nullptr;
}

TEST(Normalisers, PatternOnALargeValueStaysWithinASmallStack) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  std::string result;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, normalise_large_value, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "L\n";
  EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace runner::golden
