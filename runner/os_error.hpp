#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace runner {

// Name of the kind of an operating-system error code, e.g. "NotFound" for
// ENOENT or "PermissionDenied" for EACCES; "Other" when no kind fits.
std::string_view os_error_kind(int code);

// One-line description of an operating-system error, naming its code, kind
// and message: "os error 2 (NotFound): No such file or directory".
std::string describe_os_error(int code);
std::string describe_os_error(const std::error_code& code);

// An input/output failure of the runner (writing a report, creating a log
// file). It travels as an exception up to the entry, which reports it.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::error_code& code);
  const std::error_code& code() const noexcept { return code_; }

 private:
  std::error_code code_;
};

}  // namespace runner
