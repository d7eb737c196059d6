#include "runner/streams/capture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <latch>
#include <string>
#include <thread>

#include "runner/streams/stdio_diversion.hpp"

namespace runner {
namespace {

// Writes `lines` tagged lines through all three streams, in the ways case
// code commonly prints.
void print_lines(const std::string& tag, int lines) {
  for (int i = 0; i < lines; ++i) {
    std::cout << tag << " out " << i << std::endl;
    std::cerr << tag << " err " << i << '\n';
    std::clog.write(tag.data(), static_cast<std::streamsize>(tag.size())).put('\n');
  }
}

std::string expected_lines(const std::string& tag, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += tag + " out " + std::to_string(i) + "\n" + tag + " err " + std::to_string(i) + "\n" + tag + "\n";
  }
  return text;
}

TEST(CaptureTest, ConcurrentThreadsEachCaptureOnlyTheirOwnOutput) {
  constexpr int lines = 300;
  CaptureBuffer first;
  CaptureBuffer second;
  std::latch both_capturing(2);
  auto capture_into = [&](CaptureBuffer& buffer, std::string tag) {
    ScopedCapture capturing(buffer);
    both_capturing.arrive_and_wait();
    print_lines(tag, lines);
  };
  std::thread a(capture_into, std::ref(first), "first");
  std::thread b(capture_into, std::ref(second), "second");
  a.join();
  b.join();
  EXPECT_EQ(first.contents(), expected_lines("first", lines));
  EXPECT_EQ(second.contents(), expected_lines("second", lines));
}

TEST(CaptureTest, ThreadsThatDoNotCaptureStillReachTheConsole) {
  CaptureBuffer buffer;
  std::latch capturing_started(1);
  std::latch console_written(1);
  testing::internal::CaptureStdout();
  std::thread capturing([&] {
    ScopedCapture scope(buffer);
    capturing_started.count_down();
    console_written.wait();
    std::cout << "captured" << std::endl;
  });
  capturing_started.wait();
  std::cout << "console" << std::endl;
  console_written.count_down();
  capturing.join();
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "console\n");
  EXPECT_EQ(buffer.contents(), "captured\n");
}

TEST(CaptureTest, EndsWithTheScopeAndKeepsBytesUnchanged) {
  CaptureBuffer buffer;
  testing::internal::CaptureStdout();
  {
    ScopedCapture scope(buffer);
    std::cout << "raw \xFF\xFE bytes" << std::flush;
  }
  std::cout << "after" << std::flush;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "after");
  EXPECT_EQ(buffer.contents(), "raw \xFF\xFE bytes");
}

TEST(CaptureTest, StopReturnsTheBufferAndEndsCapturing) {
  CaptureBuffer buffer;
  testing::internal::CaptureStdout();
  {
    ScopedCapture scope(buffer);
    std::cout << "before stop" << std::flush;
    EXPECT_EQ(stop_current_capture(), &buffer);
    std::cout << " after stop" << std::flush;
    EXPECT_EQ(stop_current_capture(), nullptr);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " after stop");
  EXPECT_EQ(buffer.contents(), "before stop");
}

// One way in which case code prints with C stdio, and what it prints for `text`.
struct StdioWay {
  const char* name;
  void (*print)(const std::string& text);
  const char* suffix;
};

const StdioWay kStdioWays[] = {
    {"printf", [](const std::string& text) { std::printf("%s|", text.c_str()); }, "|"},
    {"puts", [](const std::string& text) { std::puts(text.c_str()); }, "\n"},
    {"putchar", [](const std::string& text) {
       for (char c : text) std::putchar(c);
       std::putchar('\n');
     }, "\n"},
    {"fwrite stdout", [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }, ""},
    {"fprintf stderr", [](const std::string& text) { std::fprintf(stderr, "%s;", text.c_str()); }, ";"},
    {"fputs stderr", [](const std::string& text) { std::fputs((text + "\n").c_str(), stderr); }, "\n"},
    {"cout between", [](const std::string& text) { std::cout << text << '/'; }, "/"},
};

// Prints `lines` tagged texts through every way in turn and returns what the
// capture must hold: the texts in the order they were printed.
std::string print_through_stdio(const std::string& tag, int lines) {
  std::string expected;
  for (int i = 0; i < lines; ++i) {
    for (const StdioWay& way : kStdioWays) {
      const std::string text = tag + " " + way.name + " " + std::to_string(i);
      way.print(text);
      expected += text + way.suffix;
    }
  }
  return expected;
}

TEST(CaptureTest, StdioOfConcurrentThreadsGoesToEachOwnCaptureInOrder) {
  // A stream buffer shared by the threads would let one thread's bytes be
  // written out by another, into the wrong capture or to the console.
  constexpr int lines = 200;
  CaptureBuffer first;
  CaptureBuffer second;
  std::string first_expected;
  std::string second_expected;
  std::latch both_capturing(2);
  auto capture_into = [&](CaptureBuffer& buffer, std::string& expected, std::string tag) {
    ScopedCapture capturing(buffer);
    both_capturing.arrive_and_wait();
    expected = print_through_stdio(tag, lines);
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::thread a(capture_into, std::ref(first), std::ref(first_expected), "first");
  std::thread b(capture_into, std::ref(second), std::ref(second_expected), "second");
  a.join();
  b.join();
  const std::string console_out = testing::internal::GetCapturedStdout();
  const std::string console_err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.contents(), first_expected);
  EXPECT_EQ(second.contents(), second_expected);
  EXPECT_EQ(console_out, "");
  EXPECT_EQ(console_err, "");
}

TEST(CaptureTest, StdioReachesTheConsoleFromOtherThreadsAndThroughTheConsoleStreams) {
  // The report and the runner's notes are written to the console streams,
  // also from a capturing thread; a thread that does not capture prints to
  // the console as before.
  CaptureBuffer buffer;
  std::latch capturing_started(1);
  std::latch console_written(1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::thread capturing([&] {
    ScopedCapture scope(buffer);
    capturing_started.count_down();
    console_written.wait();
    std::printf("captured out\n");
    std::fputs("report\n", console_stdout());
    std::fflush(console_stdout());
    std::fprintf(stderr, "captured err\n");
    std::fputs("note\n", console_stderr());
    std::fflush(console_stderr());
  });
  capturing_started.wait();
  std::printf("console out\n");
  std::fprintf(stderr, "console err\n");
  console_written.count_down();
  capturing.join();
  std::printf("after\n");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "console out\nreport\nafter\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "console err\nnote\n");
  EXPECT_EQ(buffer.contents(), "captured out\ncaptured err\n");
}

}  // namespace
}  // namespace runner
