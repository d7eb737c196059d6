/*
 * Words an operating system error through the shared `describe_os_error`.
 */
#include "runner/golden.hpp"
#include "runner/support/os_error.hpp"

namespace runner::golden {

std::string OsError::text() const { return describe_os_error(code); }

}  // namespace runner::golden
