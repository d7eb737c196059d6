#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstddef>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <vector>

#include "runner/threads/case_thread.hpp"
#include "runner/threads/case_thread_stack.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/threads/stack_guard.hpp"
#include "runner/threads/thread_name.hpp"

namespace runner {

// Owned jointly by the handle and the thread, so that a handle dropped early
// (an abandoned case) leaves the thread with valid state.
struct CaseThread::Shared {
  pthread_t thread{};
  CaseStackLayout stack;
  std::string name;
  std::function<void()> work;
  std::atomic<bool> raised{false};
  // 1 once the work has ended and the thread runs none of it any more.
  std::atomic<int> ended{0};
  // Made by join only when the work has not ended within its watch (most
  // cases end within it, and make no descriptor); readable once `ended` is
  // 1. -1 until then, and when the system gave no descriptor. Set once, by
  // the joining thread; the case's thread writes to it after setting
  // `ended`, when it finds it set (both sequentially consistent, so at least
  // one of the two threads sees what the other stored).
  std::atomic<int> ended_fd{-1};

  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() {
    if (const int fd = ended_fd.load(); fd >= 0) ::close(fd);
  }
};

namespace {

// How long join watches for the work's end before it sleeps until then.
constexpr std::chrono::microseconds join_watch_time{50};

// Lets another thread of this processor run, such as a case thread the
// system placed beside the one that watches for it.
inline void pause_briefly() { sched_yield(); }

// A thread whose work has ended and whose handle was joined, before the
// system has been asked whether it is gone. It is joined for good, and its
// memory reused, once it has gone: no one waits for a thread's teardown while
// the run goes on, only at exit.
struct EndedThread {
  pthread_t thread;
  CaseStackLayout stack;
};

struct EndedThreads {
  std::mutex mutex;
  std::vector<EndedThread> threads;
};

EndedThreads& ended_threads() {
  // Never destroyed: it is still used while the process exits.
  static EndedThreads* instance = new EndedThreads();
  return *instance;
}

// Joins the ended threads that are gone (all of them, waiting, when `wait`)
// and hands their memory back for reuse.
void join_ended_threads(bool wait) {
  EndedThreads& ended = ended_threads();
  std::lock_guard lock(ended.mutex);
  // Those still there move to the front, in their order.
  std::size_t kept = 0;
  for (const EndedThread& thread : ended.threads) {
    if (wait) {
      pthread_join(thread.thread, nullptr);
    } else if (pthread_tryjoin_np(thread.thread, nullptr) != 0) {
      ended.threads[kept++] = thread;
      continue;
    }
    give_back_case_stack(thread.stack);
  }
  ended.threads.erase(ended.threads.begin() + static_cast<std::ptrdiff_t>(kept), ended.threads.end());
}

// The process whose threads are set aside. A child forked without exec
// inherits the exit handler and a copy of the list, but not the threads: it
// must neither join them (it would wait for ever) nor take the list's lock,
// which another thread of the parent may have held at the fork.
std::atomic<pid_t> ended_threads_owner{0};

extern "C" void join_all_ended_threads() {
  if (ended_threads_owner.load() != ::getpid()) return;
  join_ended_threads(true);
}

void set_aside_ended_thread(EndedThread thread) {
  static std::once_flag registered;
  // No thread is left unjoined when the process ends.
  std::call_once(registered, [] {
    ended_threads_owner.store(::getpid());
    std::atexit(join_all_ended_threads);
  });
  EndedThreads& ended = ended_threads();
  std::lock_guard lock(ended.mutex);
  ended.threads.push_back(thread);
}

extern "C" void* run_case_thread(void* argument) {
  auto* handed_over = static_cast<std::shared_ptr<CaseThread::Shared>*>(argument);
  std::shared_ptr<CaseThread::Shared> shared = std::move(*handed_over);
  delete handed_over;

  set_current_thread_name(shared->name);
  {
    StackGuard guard(shared->name, shared->stack);
    try {
      shared->work();
    } catch (...) {
      RaisedReport report = describe_current_failure(std::nullopt);
      std::cerr << failure_report(shared->name, current_thread_id(), report.position, report.message,
                                  next_report_ending(), report.frames);
      std::cerr.flush();
      shared->raised.store(true, std::memory_order_release);
    }
    // The work (and what it holds) ends on this thread, not with the handle.
    shared->work = nullptr;
  }
  shared->ended.store(1);
  if (const int fd = shared->ended_fd.load(); fd >= 0) {
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  return nullptr;
}

}  // namespace

CaseThread::CaseThread(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

CaseThread::~CaseThread() {
  // The thread may still run on its stack, which is therefore never reused.
  if (!joined_) pthread_detach(shared_->thread);
}

void CaseThread::join() {
  if (joined_) return;
  // A short case ends within microseconds: watching for that for a moment
  // spares this thread a sleep and the case's thread the wake-up call.
  const auto watch_until = std::chrono::steady_clock::now() + join_watch_time;
  while (shared_->ended.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < watch_until) {
    pause_briefly();
  }
  // A wait in poll, which a signal reaches in every build (the handler of an
  // interrupt must run on this thread while it waits), rather than a bare
  // futex wait that an instrumented runtime may not see. The descriptor is
  // made and published before `ended` is looked at again: a thread that ended
  // since either is seen to have ended or finds the descriptor and writes.
  // Without a descriptor join watches the flag in short sleeps.
  if (shared_->ended.load() == 0) {
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd >= 0) shared_->ended_fd.store(fd);
    while (shared_->ended.load() == 0) {
      if (fd >= 0) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, -1);
      } else {
        ::poll(nullptr, 0, 10);
      }
    }
  }
  joined_ = true;
  set_aside_ended_thread({shared_->thread, shared_->stack});
}

bool CaseThread::raised_failure() const { return shared_->raised.load(std::memory_order_acquire); }

SpawnResult spawn_case_thread(std::string name, std::size_t stack_size, std::function<void()> work) {
  join_ended_threads(false);
  std::optional<CaseStackLayout> stack = take_case_stack(stack_size);
  // As the thread library does when it cannot map a stack: lack of resources.
  if (!stack) return {nullptr, EAGAIN};
  auto shared = std::make_shared<CaseThread::Shared>();
  shared->stack = *stack;
  shared->name = std::move(name);
  shared->work = std::move(work);

  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstack(&attributes, stack->stack_low, stack->stack_size);
    if (error == 0) {
      auto* handed_over = new std::shared_ptr<CaseThread::Shared>(shared);
      error = pthread_create(&shared->thread, &attributes, run_case_thread, handed_over);
      if (error != 0) delete handed_over;
    }
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    give_back_case_stack(*stack);
    return {nullptr, error};
  }
  return {std::make_unique<CaseThread>(std::move(shared)), 0};
}

}  // namespace runner
