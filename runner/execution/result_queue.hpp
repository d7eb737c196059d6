#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "runner/model/outcome.hpp"

namespace runner {

// The queue through which case threads hand finished cases to the run loop:
// any number of senders, one receiver that sleeps until a result arrives or a
// deadline passes. Never polls.
class ResultQueue {
 public:
  void push(CompletedTest completed) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(completed));
    }
    ready_.notify_one();
  }

  // Waits without limit for the next result.
  CompletedTest pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return head_ < items_.size(); });
    return take(lock);
  }

  // Waits until the next result or `deadline`, whichever comes first;
  // nullopt when the deadline passed without a result.
  std::optional<CompletedTest> pop_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return head_ < items_.size(); })) return std::nullopt;
    return take(lock);
  }

 private:
  CompletedTest take(std::unique_lock<std::mutex>&) {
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
};

}  // namespace runner
