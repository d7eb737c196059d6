#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runner/streams/capture.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/exit_watch.hpp"
#include "runner/model/exit_status.hpp"
#include "runner/process/running_cases.hpp"
#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

// The process whose run is in progress, or 0 while no watch lives. A child
// forked without exec inherits the handlers but not this process id.
std::atomic<pid_t> watched_process{0};

void write_bytes(const std::string& bytes, std::FILE* stream) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

extern "C" void on_exit_during_run() {
  if (watched_process.load() != ::getpid()) return;
  // The first exit is the one reported; another thread that exits at the
  // same time waits here while the first ends the process.
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true)) {
    for (;;) ::pause();
  }
  // The streams stay this thread's until the process ends, so that no
  // report of a case that ends later follows the error line.
  std::FILE* out = console_stdout();
  std::FILE* err = console_stderr();
  ::flockfile(out);
  ::flockfile(err);
  if (CaptureBuffer* buffer = stop_current_capture()) write_bytes(buffer->contents(), out);
  std::fflush(out);
  write_bytes("error: a case ended the process while the run was in progress: " + running_cases().names() + "\n", err);
  process_cleanup().run_all();
  std::fflush(out);
  std::_Exit(kFailureStatus);
}

void register_exit_handlers() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    // Each twice: a C library that lets two threads run the exit handlers
    // at once hands each its own entry, so a second exiting thread also
    // meets the handler (and waits there) instead of ending the process
    // with its own status while the first one cleans up.
    for (int copy = 0; copy < 2; ++copy) {
      std::atexit(on_exit_during_run);
      std::at_quick_exit(on_exit_during_run);
    }
  });
}

}  // namespace

ExitWatch::ExitWatch() {
  register_exit_handlers();
  watched_process.store(::getpid());
}

ExitWatch::~ExitWatch() { watched_process.store(0); }

void stand_down_exit_watch() noexcept { watched_process.store(0); }

}  // namespace runner
