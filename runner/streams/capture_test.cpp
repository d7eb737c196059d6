// Output capture. The cases that look at what reaches the console run in a
// forked child: there they replace the standard descriptors, which the run
// that hosts them writes its report to.
#include "runner/streams/capture.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <latch>
#include <string>
#include <thread>

#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/support/concat.hpp"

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

// What is written to a standard descriptor from its construction until
// take(): the descriptor points to a temporary file meanwhile.
class DescriptorCapture {
 public:
  explicit DescriptorCapture(int descriptor)
      : descriptor_(descriptor), saved_(::dup(descriptor)), file_(std::tmpfile()) {
    if (saved_ < 0 || file_ == nullptr || ::dup2(::fileno(file_), descriptor_) < 0) std::_Exit(2);
  }
  DescriptorCapture(const DescriptorCapture&) = delete;
  DescriptorCapture& operator=(const DescriptorCapture&) = delete;
  ~DescriptorCapture() { std::fclose(file_); }

  // Puts the descriptor back and returns what was written to it.
  std::string take() {
    std::cout.flush();
    std::fflush(nullptr);
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    std::string text;
    char block[4096];
    ::lseek(::fileno(file_), 0, SEEK_SET);
    for (ssize_t n; (n = ::read(::fileno(file_), block, sizeof block)) > 0;) {
      text.append(block, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int descriptor_;
  int saved_;
  std::FILE* file_;
};

// Checks made in a forked child, whose own failures the case would never
// see: each failure is written to the child's standard error, and the child
// ends with status 1 when any failed, 0 when none did.
class ChildChecks {
 public:
  void expect_eq(std::string_view what, const std::string& got, const std::string& wanted) {
    if (got != wanted) append(failures_, {what, ": got ", show_value(got), ", wanted ", show_value(wanted), "\n"});
  }
  void expect(bool holds, std::string_view what) {
    if (!holds) append(failures_, {what, "\n"});
  }
  [[noreturn]] void finish() {
    if (failures_.empty()) std::_Exit(0);
    (void)!::write(STDERR_FILENO, failures_.data(), failures_.size());
    std::_Exit(1);
  }

 private:
  std::string failures_;
};

// Runs `body` in a forked child, on a thread that captures nothing and with
// the console streams at the standard descriptors, as on a run outside of
// any case; fails the case with the child's failures when any of its
// checks failed.
template <class Body>
void check_in_child(Body body, CallSite where = CallSite::here()) {
  DeathOptions options;
  options.text = "a check in the child failed";
  check_exits(
      0,
      [&] {
        set_console_stdout(nullptr);
        stop_current_capture();
        ChildChecks checks;
        body(checks);
        checks.finish();
      },
      options, where);
}

RUNNER_CASE(capture_concurrent_threads_each_capture_only_their_own_output) {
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
  RUNNER_EXPECT_EQ(first.contents(), expected_lines("first", lines));
  RUNNER_EXPECT_EQ(second.contents(), expected_lines("second", lines));
}

RUNNER_CASE(capture_threads_that_do_not_capture_still_reach_the_console) {
  check_in_child([](ChildChecks& checks) {
    CaptureBuffer buffer;
    std::latch capturing_started(1);
    std::latch console_written(1);
    DescriptorCapture out(STDOUT_FILENO);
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
    checks.expect_eq("console", out.take(), "console\n");
    checks.expect_eq("buffer", buffer.contents(), "captured\n");
  });
}

RUNNER_CASE(capture_ends_with_the_scope_and_keeps_bytes_unchanged) {
  check_in_child([](ChildChecks& checks) {
    CaptureBuffer buffer;
    DescriptorCapture out(STDOUT_FILENO);
    {
      ScopedCapture scope(buffer);
      std::cout << "raw \xFF\xFE bytes" << std::flush;
    }
    std::cout << "after" << std::flush;
    checks.expect_eq("console", out.take(), "after");
    checks.expect_eq("buffer", buffer.contents(), "raw \xFF\xFE bytes");
  });
}

RUNNER_CASE(capture_stop_returns_the_buffer_and_ends_capturing) {
  check_in_child([](ChildChecks& checks) {
    CaptureBuffer buffer;
    DescriptorCapture out(STDOUT_FILENO);
    {
      ScopedCapture scope(buffer);
      std::cout << "before stop" << std::flush;
      checks.expect(stop_current_capture() == &buffer, "the first stop returns the buffer");
      std::cout << " after stop" << std::flush;
      checks.expect(stop_current_capture() == nullptr, "a second stop returns no buffer");
    }
    checks.expect_eq("console", out.take(), " after stop");
    checks.expect_eq("buffer", buffer.contents(), "before stop");
  });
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
    {"putchar",
     [](const std::string& text) {
       for (char c : text) std::putchar(c);
       std::putchar('\n');
     },
     "\n"},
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

RUNNER_CASE(capture_stdio_of_concurrent_threads_goes_to_each_own_capture_in_order) {
  // A stream buffer shared by the threads would let one thread's bytes be
  // written out by another, into the wrong capture or to the console.
  check_in_child([](ChildChecks& checks) {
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
    DescriptorCapture out(STDOUT_FILENO);
    DescriptorCapture err(STDERR_FILENO);
    std::thread a(capture_into, std::ref(first), std::ref(first_expected), "first");
    std::thread b(capture_into, std::ref(second), std::ref(second_expected), "second");
    a.join();
    b.join();
    const std::string console_out = out.take();
    const std::string console_err = err.take();
    checks.expect_eq("first", first.contents(), first_expected);
    checks.expect_eq("second", second.contents(), second_expected);
    checks.expect_eq("console out", console_out, "");
    checks.expect_eq("console err", console_err, "");
  });
}

RUNNER_CASE(capture_stdio_reaches_the_console_from_other_threads_and_through_the_console_streams) {
  // The report and the runner's notes are written to the console streams,
  // also from a capturing thread; a thread that does not capture prints to
  // the console as before.
  check_in_child([](ChildChecks& checks) {
    CaptureBuffer buffer;
    std::latch capturing_started(1);
    std::latch console_written(1);
    DescriptorCapture out(STDOUT_FILENO);
    DescriptorCapture err(STDERR_FILENO);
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
    checks.expect_eq("console out", out.take(), "console out\nreport\nafter\n");
    checks.expect_eq("console err", err.take(), "console err\nnote\n");
    checks.expect_eq("buffer", buffer.contents(), "captured out\ncaptured err\n");
  });
}

}  // namespace
}  // namespace runner
