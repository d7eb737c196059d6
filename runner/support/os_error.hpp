#pragma once

#include <stdexcept>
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

  // A failure of the kind InvalidData: the bytes to write could not be
  // produced. It renders as "InvalidData: " and `message`.
  static IoError invalid_data(std::string_view message);

  // A failure of the kind ListenerFailed: a user's listener threw. It
  // renders as "ListenerFailed: " and `message`.
  static IoError listener_failed(std::string_view message);

 private:
  IoError(const std::error_code& code, const std::string& rendering) : std::runtime_error(rendering), code_(code) {}
  std::error_code code_;
};

// The category of IoError::invalid_data's code (value 1, named "InvalidData").
const std::error_category& invalid_data_category() noexcept;

}  // namespace runner
