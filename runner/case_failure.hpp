#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace runner {

// A position in a case's source file, shown in the failure report.
// `file` is static text (for instance a case table's source_path).
struct SourcePosition {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// Thrown by a case body when a check fails: carries the exact failure
// message and the position of the check. The runner catches it per case.
class CaseFailure : public std::runtime_error {
 public:
  CaseFailure(std::string message, SourcePosition position)
      : std::runtime_error(std::move(message)), position_(position) {}

  std::string_view message() const noexcept { return what(); }
  const SourcePosition& position() const noexcept { return position_; }

 private:
  SourcePosition position_;
};

}  // namespace runner
