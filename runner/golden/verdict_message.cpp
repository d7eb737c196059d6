#include "runner/golden.hpp"
#include "runner/golden/command_text.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

// The difference between the golden file's bytes and the value.
std::string show_difference(std::string_view expected, std::string_view actual) {
  (void)expected;
  (void)actual;
  return {};
}

}  // namespace

std::string Verdict::message() const {
  const std::string golden = "golden file " + decode_utf8_lossy(file.native());
  const std::string accept = "to accept the value, run: " + accept_command();
  switch (kind) {
    case Kind::Agrees:
    case Kind::Recorded:
      return {};
    case Kind::Differs:
      return golden + " differs from the value\n" + show_difference(expected, actual) + accept;
    case Kind::Unreadable:
      if (error == ENOENT) return golden + " is missing\n" + accept;
      return golden + " cannot be read: " + describe_os_error(error);
    case Kind::RecordFailed:
      return golden + " cannot be written: " + describe_os_error(error);
    case Kind::ModeError:
      return mode_error;
  }
  return {};
}

}  // namespace runner::golden
