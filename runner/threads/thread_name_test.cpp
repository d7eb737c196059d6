#include "runner/threads/thread_name.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace runner {
namespace {

using namespace std::string_literals;

struct OsNameRow {
  const char* label;
  std::string name;
  std::string os_name;
};

class OsThreadNameTest : public ::testing::TestWithParam<OsNameRow> {};

TEST_P(OsThreadNameTest, KeepsTheLongestPrefixThatFits) {
  EXPECT_EQ(os_thread_name(GetParam().name), GetParam().os_name);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OsThreadNameTest,
    ::testing::Values(OsNameRow{"short", "golden_setup", "golden_setup"},
                      OsNameRow{"exactly_15", "abcdefghijklmno", "abcdefghijklmno"},
                      OsNameRow{"long", "golden_cleanup_session_empty", "golden_cleanup_"},
                      OsNameRow{"never_splits_a_character", "abcdefghijklmn\xC3\xA9z", "abcdefghijklmn"},
                      OsNameRow{"four_byte_character_across_the_limit", "abcdefghijkl\xF0\x9F\x90\xA6", "abcdefghijkl"},
                      OsNameRow{"stops_at_nul", "ab\0cd"s, "ab"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ThreadNameTest, KeepsTheFullNameWhileTheSystemHoldsAPrefix) {
  std::string seen;
  char os_name[32] = {};
  std::thread worker([&] {
    set_current_thread_name("golden_cleanup_session_empty");
    seen = current_thread_name();
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
  });
  worker.join();
  EXPECT_EQ(seen, "golden_cleanup_session_empty");
  EXPECT_STREQ(os_name, "golden_cleanup_");
}

TEST(ThreadNameTest, MainThreadIsCalledMain) { EXPECT_EQ(current_thread_name(), "main"); }

}  // namespace
}  // namespace runner
