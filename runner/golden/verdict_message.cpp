#include <cerrno>

#include "runner/golden.hpp"
#include "runner/diagnostics/text_diff.hpp"
#include "runner/golden/command_text.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

std::string Verdict::message() const {
  const std::string golden = "golden file " + decode_utf8_lossy(file.native());
  const std::string accept = "to accept the value, run: " + accept_command();
  switch (kind) {
    case Kind::Agrees:
    case Kind::Recorded:
      return {};
    case Kind::Differs:
      return golden + " differs from the value (- golden file, + value)\n" + difference(expected, actual) + accept;
    case Kind::Unreadable:
      if (error == ENOENT) return golden + " is missing\n" + accept;
      return golden + " cannot be read: " + describe_os_error(error);
    case Kind::RecordFailed:
      return golden + " cannot be written: " + describe_os_error(error);
    case Kind::ModeError:
      return mode_error;
    case Kind::NameRefused:
      return "golden file name \"" + decode_utf8_lossy(file.native()) +
             "\" is refused: a name must be relative to the store's folder and have no .. component";
  }
  return {};
}

}  // namespace runner::golden
