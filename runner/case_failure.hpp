#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runner/backtrace.hpp"
#include "runner/source_position.hpp"

namespace runner {

// Thrown by a case body when a check fails: carries the exact failure
// message and the position of the check, and, while backtraces are on, the
// stack where it was raised. The runner catches it per case.
class CaseFailure : public std::runtime_error {
 public:
  CaseFailure(std::string message, SourcePosition position)
      : std::runtime_error(std::move(message)),
        position_(position),
        frames_(backtraces_enabled() ? std::make_shared<const std::vector<void*>>(capture_backtrace()) : nullptr) {}

  std::string_view message() const noexcept { return what(); }
  const SourcePosition& position() const noexcept { return position_; }

  // Return addresses where the failure was raised, innermost first; empty
  // when backtraces were off.
  const std::vector<void*>& frames() const noexcept {
    static const std::vector<void*> none;
    return frames_ ? *frames_ : none;
  }

 private:
  SourcePosition position_;
  std::shared_ptr<const std::vector<void*>> frames_;
};

}  // namespace runner
