/*
 * Runs a case's work on a POSIX thread with a chosen stack size and notes whether an exception
 * escaped it. spawn_case_thread fills a Shared and passes the new thread its own shared_ptr to it,
 * so handle and thread can end in either order. The thread reports an escaped exception to stderr
 * and sets a flag that the handle reads. A failed spawn yields a null handle and the pthread error
 * code.
 */
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iostream>

#include "runner/case_thread.hpp"
#include "runner/failure_report.hpp"
#include "runner/raised.hpp"
#include "runner/stack_guard.hpp"
#include "runner/thread_name.hpp"

namespace runner {

// Owned jointly by the handle and the thread, so that a handle dropped early
// (an abandoned case) leaves the thread with valid state.
struct CaseThread::Shared {
  pthread_t thread{};
  std::string name;
  std::function<void()> work;
  std::atomic<bool> raised{false};
};

namespace {

// Raises the size to the system minimum, then rounds up to whole pages, since
// pthread_attr_setstacksize may reject other sizes: with 4096-byte pages, 1000000 becomes 1003520.
std::size_t usable_stack_size(std::size_t wanted) {
  std::size_t size = std::max<std::size_t>(wanted, PTHREAD_STACK_MIN);
  long page = sysconf(_SC_PAGESIZE);
  std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
  // Rounding up would wrap past SIZE_MAX here, so round down.
  if (size > SIZE_MAX - step) return size / step * step;
  return (size + step - 1) / step * step;
}

extern "C" void* run_case_thread(void* argument) {
  auto* handed_over = static_cast<std::shared_ptr<CaseThread::Shared>*>(argument);
  std::shared_ptr<CaseThread::Shared> shared = std::move(*handed_over);
  delete handed_over;

  set_current_thread_name(shared->name);
  StackGuard guard(shared->name);
  try {
    shared->work();
  } catch (...) {
    RaisedReport report = describe_current_failure(std::nullopt);
    std::cerr << failure_report(shared->name, current_thread_id(), report.position, report.message, report.frames);
    std::cerr.flush();
    // Set after the report is flushed; the release pairs with the acquire in raised_failure.
    shared->raised.store(true, std::memory_order_release);
  }
  // The work (and what it holds) ends on this thread, not with the handle.
  shared->work = nullptr;
  return nullptr;
}

}  // namespace

CaseThread::CaseThread(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

CaseThread::~CaseThread() {
  if (!joined_) pthread_detach(shared_->thread);
}

void CaseThread::join() {
  // Joining a pthread twice is undefined; the flag also stops the destructor from detaching a
  // joined thread.
  if (joined_) return;
  pthread_join(shared_->thread, nullptr);
  joined_ = true;
}

bool CaseThread::raised_failure() const { return shared_->raised.load(std::memory_order_acquire); }

SpawnResult spawn_case_thread(std::string name, std::size_t stack_size, std::function<void()> work) {
  auto shared = std::make_shared<CaseThread::Shared>();
  shared->name = std::move(name);
  shared->work = std::move(work);

  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error != 0) return {nullptr, error};
  error = pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
  if (error == 0) {
    auto* handed_over = new std::shared_ptr<CaseThread::Shared>(shared);
    error = pthread_create(&shared->thread, &attributes, run_case_thread, handed_over);
    // No thread started to free the holder, so it is freed here.
    if (error != 0) delete handed_over;
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) return {nullptr, error};
  return {std::make_unique<CaseThread>(std::move(shared)), 0};
}

}  // namespace runner
