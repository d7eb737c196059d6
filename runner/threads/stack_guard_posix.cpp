#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string_view>

#include "runner/streams/capture.hpp"
#include "runner/threads/stack_guard.hpp"
#include "runner/streams/standard_streams.hpp"

namespace runner {

namespace {

// What the fault handler needs to know about the calling thread. Trivial, so
// that the handler can read it without any initialisation step.
struct GuardedRange {
  std::uintptr_t low = 0;   // first byte of the guard region
  std::uintptr_t high = 0;  // one past its last byte; 0 when unguarded
  const char* name = nullptr;
  std::size_t name_size = 0;
};

thread_local GuardedRange guarded_range;

// The signals a case's own fault or abort raises, and their dispositions
// before the handler was installed.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_actions[std::size(fault_signals)];

const struct sigaction& previous_action(int signal) {
  std::size_t index = 0;
  while (index + 1 < std::size(fault_signals) && fault_signals[index] != signal) ++index;
  return previous_actions[index];
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "an unknown signal";
  }
}

// Set once a report of how the process ends has been written (the overflow
// report, a fault's line, the terminate watch's output), so that the abort
// that follows such a report adds no line of its own.
std::atomic<bool> end_reported{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and set in a signal handler");

bool takes_default_action(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction != nullptr) return false;
  return action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN || action.sa_handler == nullptr;
}

// The fault ends the process: shows what the case captured so far, as the
// terminate watch does, and names the case and the signal.
void report_case_fault(int signal, const GuardedRange& range) {
  write_standard_output(stop_current_capture_in_fault());
  write_standard_error("thread '");
  write_standard_error(std::string_view(range.name, range.name_size));
  write_standard_error("' received signal ");
  write_standard_error(signal_name(signal));
  write_standard_error("\n");
}

// Hands a fault that is not a guarded overflow to whatever handled it before:
// a previous handler is called directly; the default action (or an ignored
// fault, which the system does not allow to be ignored) is restored, and the
// fault recurs under it once this handler returns. A signal sent by a process
// rather than raised by a fault does not recur by itself, so it is sent again.
void pass_on(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = previous_action(signal);
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info->si_code <= 0) raise(signal);
}

extern "C" void on_fault(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const GuardedRange& range = guarded_range;
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const bool memory_fault = signal == SIGSEGV || signal == SIGBUS;
  if (memory_fault && range.high != 0 && address >= range.low && address < range.high) {
    end_reported.store(true);
    write_standard_error("\nthread '");
    write_standard_error(std::string_view(range.name, range.name_size));
    write_standard_error("' has overflowed its stack\n");
    std::abort();
  }
  const struct sigaction& previous = previous_action(signal);
  // A signal sent (not raised by a fault) while it was ignored stays
  // ignored, as it would be without this handler.
  if (info->si_code <= 0 && (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
    errno = saved_errno;
    return;
  }
  // Only a fault that ends the process is reported: a handler installed
  // before (a sanitizer's, say) decides for itself what the fault means. An
  // end that was reported already (an abort after the terminate watch's
  // output or the overflow report) is not reported again.
  if (range.name != nullptr && takes_default_action(previous) && !end_reported.exchange(true)) {
    report_case_fault(signal, range);
  }
  errno = saved_errno;
  pass_on(signal, info, context);
}

void install_fault_handler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
      sigaction(fault_signals[i], &action, &previous_actions[i]);
    }
  });
}

}  // namespace

void note_process_end_reported() noexcept { end_reported.store(true); }

StackGuard::StackGuard(std::string_view thread_name, const CaseStackLayout& layout) {
  install_fault_handler();

  stack_t stack{};
  stack.ss_sp = layout.signal_stack;
  stack.ss_size = layout.signal_stack_size;
  stack_t previous{};
  if (sigaltstack(&stack, &previous) == 0 && (previous.ss_flags & SS_DISABLE) == 0) {
    // A signal stack set up by someone else (a sanitizer) who will want it
    // back; without one, nothing needs undoing before the thread ends.
    restore_previous_stack_ = true;
    previous_stack_ = previous.ss_sp;
    previous_stack_size_ = previous.ss_size;
  }

  GuardedRange range;
  range.low = layout.guard_low;
  range.high = layout.guard_high;
  range.name = thread_name.data();
  range.name_size = thread_name.size();
  guarded_range = range;
}

StackGuard::~StackGuard() {
  guarded_range = GuardedRange{};
  if (restore_previous_stack_) {
    stack_t previous{};
    previous.ss_sp = previous_stack_;
    previous.ss_size = previous_stack_size_;
    sigaltstack(&previous, nullptr);
  }
}

}  // namespace runner
