/*
 * Checks that a capture takes only its own thread's output, ends with its scope or on an explicit
 * stop, and keeps bytes unchanged. Latches force the threads to overlap, and GoogleTest's stdout
 * capture plays the console wherever a test must see what went past the buffer.
 */
#include "runner/capture.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <latch>
#include <string>
#include <thread>

namespace runner {
namespace {

// Writes `lines` tagged lines through all three streams, in the ways case
// code commonly prints.
void print_lines(const std::string& tag, int lines) {
  for (int i = 0; i < lines; ++i) {
    std::cout << tag << " out " << i << std::endl;
    std::cerr << tag << " err " << i << '\n';
    // Unformatted write and put reach the stream buffer by another way than the << above.
    std::clog.write(tag.data(), static_cast<std::streamsize>(tag.size())).put('\n');
  }
}

std::string expected_lines(const std::string& tag, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    // One round is out, err, then the bare tag, so the three streams must share one buffer in the
    // order written.
    text += tag + " out " + std::to_string(i) + "\n" + tag + " err " + std::to_string(i) + "\n" + tag + "\n";
  }
  return text;
}

TEST(CaptureTest, ConcurrentThreadsEachCaptureOnlyTheirOwnOutput) {
  constexpr int lines = 300;
  CaptureBuffer first;
  CaptureBuffer second;
  // Neither thread prints until both hold a capture, so their output can interleave.
  std::latch both_capturing(2);
  auto capture_into = [&](CaptureBuffer& buffer, std::string tag) {
    ScopedCapture capturing(buffer);
    both_capturing.arrive_and_wait();
    print_lines(tag, lines);
  };
  // std::thread copies its arguments; std::ref makes it pass the buffer itself.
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
  // Keeps the other thread's capture open while this one prints: the thread writes its own line
  // only after the console line is out.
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
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so a capture that re-encoded or checked
    // text would alter them.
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
    // The first stop already detached the buffer, so a second finds none, and the scope then
    // closes over a capture that has ended.
    EXPECT_EQ(stop_current_capture(), nullptr);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " after stop");
  EXPECT_EQ(buffer.contents(), "before stop");
}

}  // namespace
}  // namespace runner
