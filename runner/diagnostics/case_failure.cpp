/*
 * Builds a failure whose message and frames are held through shared pointers to const; the stack
 * is captured only when backtraces are enabled, else frames_ is null.
 */
#include "runner/case_failure.hpp"

#include "runner/diagnostics/backtrace.hpp"
#include "runner/support/environment.hpp"

namespace runner {

CaseFailure::CaseFailure(std::string message, SourcePosition position)
    : message_(std::make_shared<const std::string>(std::move(message))),
      position_(position),
      frames_(backtraces_enabled(Environment::process())
                  ? std::make_shared<const std::vector<void*>>(capture_backtrace())
                  : nullptr) {}

}  // namespace runner
