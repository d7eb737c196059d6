#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runner/stack_guard.hpp"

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

// The dispositions of SIGSEGV and SIGBUS before the handler was installed.
struct sigaction previous_segv_action;
struct sigaction previous_bus_action;

void write_all(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(STDERR_FILENO, bytes, size);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void write_text(const char* text) { write_all(text, std::strlen(text)); }

// Hands a fault that is not a guarded overflow to whatever handled it before:
// a previous handler is called directly; the default action (or an ignored
// fault, which the system does not allow to be ignored) is restored, and the
// fault recurs under it once this handler returns. A signal sent by a process
// rather than raised by a fault does not recur by itself, so it is sent again.
void pass_on(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = signal == SIGBUS ? previous_bus_action : previous_segv_action;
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

extern "C" void on_memory_fault(int signal, siginfo_t* info, void* context) {
  const GuardedRange& range = guarded_range;
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (range.high != 0 && address >= range.low && address < range.high) {
    write_text("\nthread '");
    write_all(range.name, range.name_size);
    write_text("' has overflowed its stack\n");
    std::abort();
  }
  pass_on(signal, info, context);
}

void install_fault_handler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = on_memory_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous_segv_action);
    sigaction(SIGBUS, &action, &previous_bus_action);
  });
}

}  // namespace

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
