#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "runner/model/outcome.hpp"

namespace runner {

// The queue through which case threads hand finished cases to the run loop:
// any number of senders, one receiver that sleeps until a result arrives or a
// deadline passes. A short case's result comes within microseconds: the
// receiver watches for it that long first, which spares it a sleep and the
// sender the wake-up call.
class ResultQueue {
 public:
  void push(CompletedTest completed) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(completed));
      pushed_.fetch_add(1, std::memory_order_release);
    }
    ready_.notify_one();
  }

  // Waits without limit for the next result.
  CompletedTest pop() {
    watch_until(std::chrono::steady_clock::now() + watch_time);
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return head_ < items_.size(); });
    return take(lock);
  }

  // Waits until the next result or `deadline`, whichever comes first;
  // nullopt when the deadline passed without a result.
  std::optional<CompletedTest> pop_until(std::chrono::steady_clock::time_point deadline) {
    watch_until(std::min(deadline, std::chrono::steady_clock::now() + watch_time));
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return head_ < items_.size(); })) return std::nullopt;
    return take(lock);
  }

 private:
  // How long the receiver watches for a result before it sleeps.
  static constexpr std::chrono::microseconds watch_time{50};

  // Yields the processor until a result waits or `until` has passed.
  void watch_until(std::chrono::steady_clock::time_point until) const {
    while (pushed_.load(std::memory_order_acquire) == taken_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
  }

  CompletedTest take(std::unique_lock<std::mutex>&) {
    ++taken_;
    CompletedTest completed = std::move(items_[head_++]);
    // Taken slots are let go once they are half of the queue, so it stays
    // within twice the results waiting at once.
    if (head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return completed;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  // Waiting results are items_[head_..]; those before were taken.
  std::vector<CompletedTest> items_;
  std::size_t head_ = 0;
  // Results pushed so far (counted once each is in items_), and taken so far
  // (by the one receiver, which alone reads and changes it).
  std::atomic<std::size_t> pushed_{0};
  std::size_t taken_ = 0;
};

}  // namespace runner
