#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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
  std::uintptr_t low = 0;   // first byte of the guard page(s)
  std::uintptr_t high = 0;  // one past the last byte; 0 when unguarded
  const char* name = nullptr;
  std::size_t name_size = 0;
};

thread_local GuardedRange guarded_range;

// The dispositions of SIGSEGV and SIGBUS before the handler was installed.
struct sigaction previous_segv_action;
struct sigaction previous_bus_action;

std::size_t page_size() {
  long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::size_t signal_stack_size() {
  std::size_t size = 64 * 1024;
#ifdef _SC_SIGSTKSZ
  long wanted = sysconf(_SC_SIGSTKSZ);
  if (wanted > 0) size = std::max(size, static_cast<std::size_t>(wanted));
#endif
  std::size_t page = page_size();
  return (size + page - 1) / page * page;
}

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

// The guard area below the calling thread's stack, as the thread library
// placed it; an empty range when it cannot be told.
GuardedRange guard_of_current_thread() {
  GuardedRange range;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return range;
  void* stack_low = nullptr;
  std::size_t stack_size = 0;
  std::size_t guard_size = 0;
  if (pthread_attr_getstack(&attributes, &stack_low, &stack_size) == 0 &&
      pthread_attr_getguardsize(&attributes, &guard_size) == 0) {
    guard_size = std::max(guard_size, page_size());
    range.high = reinterpret_cast<std::uintptr_t>(stack_low);
    range.low = range.high - guard_size;
  }
  pthread_attr_destroy(&attributes);
  return range;
}

}  // namespace

StackGuard::StackGuard(std::string_view thread_name) {
  install_fault_handler();

  // The signal stack, with a page below it that is never accessible, so that
  // a handler overrunning it faults instead of writing into other memory.
  std::size_t guard = page_size();
  std::size_t size = signal_stack_size();
  void* mapping = mmap(nullptr, guard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping != MAP_FAILED) {
    mprotect(mapping, guard, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + guard;
    stack.ss_size = size;
    stack_t previous{};
    if (sigaltstack(&stack, &previous) == 0) {
      mapping_ = mapping;
      mapping_size_ = guard + size;
      replaced_signal_stack_ = true;
      previous_stack_ = previous.ss_sp;
      previous_stack_size_ = previous.ss_size;
      previous_stack_flags_ = previous.ss_flags;
    } else {
      munmap(mapping, guard + size);
    }
  }

  GuardedRange range = guard_of_current_thread();
  range.name = thread_name.data();
  range.name_size = thread_name.size();
  guarded_range = range;
}

StackGuard::~StackGuard() {
  guarded_range = GuardedRange{};
  if (replaced_signal_stack_) {
    stack_t previous{};
    previous.ss_sp = previous_stack_;
    previous.ss_size = previous_stack_size_;
    previous.ss_flags = previous_stack_flags_ & SS_DISABLE;
    sigaltstack(&previous, nullptr);
  }
  if (mapping_ != nullptr) munmap(mapping_, mapping_size_);
}

}  // namespace runner
