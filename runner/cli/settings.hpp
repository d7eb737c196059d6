#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "runner/result.hpp"
#include "runner/support/environment.hpp"
#include "runner/model/fatal.hpp"
#include "runner/model/run_options.hpp"
#include "runner/model/run_plan.hpp"

namespace runner {

// The help was asked for: print `text` to standard output, status 0.
struct ShowHelp {
  std::string text;
};

// The command line was rejected: print "error: " and `message`, status 101.
struct Invalid {
  std::string message;
};

// The command line was accepted. `warning` is text for standard output, to
// be written before anything else and without a line break after it (the
// next output continues the line); empty when there is none.
struct Ready {
  RunOptions options;
  std::string warning;
};

// A malformed environment value or an argument that is not valid UTF-8 is a
// Fatal: the entry ends the process with it (status 101, no "error: ").

// What a command line comes to: one of the four above, made from it. `kind`
// says which; `text` is the help's text, the message (Invalid or Fatal) or
// Ready's warning; `options` are Ready's, and the defaults otherwise.
struct ParseResult {
  enum class Kind { ShowHelp, Invalid, Fatal, Ready };

  ParseResult(ShowHelp help) : kind(Kind::ShowHelp), text(std::move(help.text)) {}
  ParseResult(Invalid invalid) : kind(Kind::Invalid), text(std::move(invalid.message)) {}
  ParseResult(Fatal fatal) : kind(Kind::Fatal), text(std::move(fatal.message)) {}
  ParseResult(Ready ready) : kind(Kind::Ready), text(std::move(ready.warning)), options(std::move(ready.options)) {}

  Kind kind;
  std::string text;
  RunOptions options;

  friend bool operator==(const ParseResult&, const ParseResult&) = default;
};

// Turns the argument list (program name first) and the environment into a
// result. Writes nothing: the deprecated-logfile warning comes back in Ready.
ParseResult parse_command_line(const std::vector<std::string>& arguments,
                               const Environment& environment = Environment::process());

// How many cases may run at once: --test-threads, else TEST_THREADS, else the
// hardware threads available to the process, else 1; or the failure of a
// malformed TEST_THREADS.
Result<std::size_t, Fatal> worker_count(const RunOptions& options,
                                        const Environment& environment = Environment::process());

// Settles a run: resolves the worker count (worker_count), which reads
// TEST_THREADS unless --test-threads was given; a malformed value comes back
// as the Fatal that ends the process. Called for a run only, never for the
// help or a listing.
Result<RunPlan, Fatal> plan_run(RunOptions options, const Environment& environment = Environment::process());

}  // namespace runner
