#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/source_position.hpp"

namespace runner {

// What a failed check raises to end its case's body: the exact failure
// message (NUL bytes included) and the position of the check, and, while
// backtraces are on, the stack where it was raised. The check has recorded
// the failure on its case before raising it, so code that catches it only
// ends the body early; it is no std::exception, so that handlers of those
// let it pass. Thrown by other code, it fails the case when it leaves the
// body. The runner catches it per case.
class CaseFailure {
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
