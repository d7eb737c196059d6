#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "runner/environment.hpp"
#include "runner/run_options.hpp"

namespace runner {

// The help was asked for: print `text` to standard output, status 0.
struct ShowHelp {
  std::string text;
};

// The command line was rejected: print "error: " and `message`, status 101.
struct Invalid {
  std::string message;
};

// The command line was accepted.
struct Ready {
  RunOptions options;
};

using ParseResult = std::variant<ShowHelp, Invalid, Ready>;

// Turns the argument list (program name first) and the environment into a
// result. A malformed environment value is a fatal error (status 101). The
// deprecated-logfile warning is written to standard output.
ParseResult parse_command_line(const std::vector<std::string>& arguments,
                               const Environment& environment = Environment::process());


// How many cases may run at once: --test-threads, else TEST_THREADS, else the
// hardware threads available to the process, else 1. A malformed
// TEST_THREADS is a fatal error.
std::size_t worker_count(const RunOptions& options, const Environment& environment = Environment::process());

}  // namespace runner
