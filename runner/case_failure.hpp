#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runner/source_position.hpp"

namespace runner {

// Thrown by a case body when a check fails: carries the exact failure
// message and the position of the check, and, while backtraces are on, the
// stack where it was raised. The runner catches it per case. message() is
// the whole text, NUL bytes included; what() stops at the first NUL, as a C
// string does, so the runner reads message().
class CaseFailure : public std::runtime_error {
 public:
  CaseFailure(std::string message, SourcePosition position);

  std::string_view message() const noexcept { return *message_; }
  const SourcePosition& position() const noexcept { return position_; }

  // Return addresses where the failure was raised, innermost first; empty
  // when backtraces were off.
  const std::vector<void*>& frames() const noexcept {
    static const std::vector<void*> none;
    return frames_ ? *frames_ : none;
  }

 private:
  // Shared, so that copying the exception (as throwing may) cannot throw.
  std::shared_ptr<const std::string> message_;
  SourcePosition position_;
  std::shared_ptr<const std::vector<void*>> frames_;
};

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
