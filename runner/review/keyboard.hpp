#pragma once

#include <optional>

namespace runner::review {

// Where the review's answers come from: one key at a time, or nothing when
// input has ended (or failed), which the review takes as quitting.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::optional<char> next_key() = 0;
};

// The terminal on a file descriptor, switched to reading one key at a time
// without echo while the object lives. The old settings come back when it is
// destroyed, at exit, and when a signal ends (or stops) the process: the
// signal's handler restores them and then lets the signal act as it would
// have; a stopped process takes the key mode back when continued. One such
// object at a time per process.
class RawKeyboard final : public KeySource {
 public:
  // Nothing when `fd` is not a terminal or its settings cannot be changed.
  static std::optional<RawKeyboard> open(int fd);
  RawKeyboard(RawKeyboard&& other) noexcept;
  RawKeyboard& operator=(RawKeyboard&&) = delete;
  ~RawKeyboard() override;

  std::optional<char> next_key() override;

 private:
  explicit RawKeyboard(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace runner::review
