#pragma once

#include <filesystem>

#include "runner/support/environment.hpp"

namespace runner::golden {

// The folder a golden case's sandbox is made in: TEST_TMPDIR when set and
// not empty (a build system's test runner gives each test one of its own),
// else the system's temporary directory.
std::filesystem::path sandbox_parent(const runner::Environment& environment);

}  // namespace runner::golden
