// The raw standard-stream writers: each check runs in a child process, whose
// standard descriptor is a pipe that this test fills and drains itself.
#include "runner/streams/standard_streams.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runner/death_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using Writer = void (*)(std::string_view) noexcept;

struct WriterRow {
  int descriptor;
  Writer write;
};

std::atomic<int> interruptions{0};

extern "C" void count_interruption(int) { interruptions.fetch_add(1); }

// Whether thread `tid` of this process waits in write(2) on `descriptor`.
bool waits_in_write(long tid, int descriptor) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  std::string first_argument;
  file >> number >> first_argument;
  std::ostringstream expected;
  expected << std::hex << std::showbase << descriptor;
  return number == SYS_write && first_argument == expected.str();
}

// In the child: `descriptor` becomes a full pipe, the writer starts on a
// message larger than the pipe holds, a signal without SA_RESTART
// interrupts it while it waits, and only then is the pipe drained. Exits
// with 0 when every byte of the filling and the message came through.
[[noreturn]] void write_through_a_full_pipe_and_a_signal(const WriterRow& row) {
  int ends[2];
  if (::pipe(ends) != 0 || ::dup2(ends[1], row.descriptor) < 0) std::_Exit(2);
  struct sigaction action {};
  action.sa_handler = count_interruption;  // no SA_RESTART: write(2) fails with EINTR
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGUSR1, &action, nullptr) != 0) std::_Exit(2);

  // Fill the pipe, so that the writer waits before it has written a byte.
  const int flags = ::fcntl(ends[1], F_GETFL);
  ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  std::size_t filled = 0;
  const char block[4096] = {};
  for (ssize_t n; (n = ::write(ends[1], block, sizeof block)) > 0;) filled += static_cast<std::size_t>(n);
  ::fcntl(ends[1], F_SETFL, flags);

  const std::string message(256 * 1024, 'm');
  const long writer_tid = ::syscall(SYS_gettid);
  const pthread_t writer = ::pthread_self();
  std::size_t drained = 0;
  std::thread reader([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waits_in_write(writer_tid, row.descriptor) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::pthread_kill(writer, SIGUSR1);
    while (interruptions.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) {
        drained += static_cast<std::size_t>(n);
      } else if (errno != EINTR) {
        break;
      }
    }
  });
  row.write(message);
  ::close(ends[1]);
  ::close(row.descriptor);
  reader.join();
  std::_Exit(drained == filled + message.size() ? 0 : 1);
}

RUNNER_TABLE_CASE(standard_streams_writer_writes_everything_through_a_full_pipe_and_an_interrupted_write, WriterRow,
                  {
                      {"error", {STDERR_FILENO, write_standard_error}},
                      {"output", {STDOUT_FILENO, write_standard_output}},
                  }) {
  runner::expect_exits(0, [&] { write_through_a_full_pipe_and_a_signal(row); });
}

}  // namespace
}  // namespace runner
