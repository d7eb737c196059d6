// The golden-review command: reviews pending golden values, the files
// NAME.pending that hold new values for golden files NAME.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/review/keyboard.hpp"
#include "runner/review/pending_files.hpp"
#include "runner/review/review_options.hpp"
#include "runner/review/review_session.hpp"
#include "runner/review/screen.hpp"
#include "runner/support/environment.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/terminal_platform.hpp"
#include "runner/terminal/output_stream.hpp"

namespace {

using namespace runner::review;

void report_error(std::string_view message) {
  std::fprintf(stderr, "golden-review: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

// Stands in for the keyboard when nothing is asked: a review that lists or
// decides everything itself never reads a key.
class NoKeys final : public KeySource {
 public:
  std::optional<char> next_key() override { return std::nullopt; }
};

int review(const ReviewOptions& options) {
  const PendingSearch search =
      options.from ? find_pending_files_in_store(*options.from, options.root) : find_pending_files(options.folders);
  if (!search.error.empty()) {
    report_error(search.error);
    return kReviewFailed;
  }
  const runner::Environment& environment = runner::Environment::process();
  runner::StdioStream out(stdout);
  const auto screen =
      open_screen(use_colour(options.colour, environment, runner::stdout_is_terminal()), environment, out);
  if (options.mode != ReviewMode::Ask || search.files.empty()) {
    NoKeys no_keys;
    return run_review(search.files, options.mode, *screen, no_keys, report_error);
  }
  std::optional<RawKeyboard> keyboard = RawKeyboard::open(STDIN_FILENO);
  if (!keyboard) {
    report_error(
        "standard input is not a terminal: to review without asking, use --list, --accept-all or "
        "--reject-all");
    return kReviewFailed;
  }
  return run_review(search.files, options.mode, *screen, *keyboard, report_error);
}

}  // namespace

int main(int argc, char** argv) {
  // Under `bazel run` the command starts in its runfiles; the folders it is
  // given are the user's, relative to where the user started it.
  if (const char* started = std::getenv("BUILD_WORKING_DIRECTORY"); started != nullptr && *started != '\0') {
    if (::chdir(started) != 0) {
      report_error(std::string("cannot enter the folder BUILD_WORKING_DIRECTORY names: ") + started);
      return kReviewFailed;
    }
  }
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ParsedOptions parsed = parse_review_options(arguments);
  if (!parsed.error.empty()) {
    report_error(parsed.error);
    std::fputs("Try 'golden-review --help' for more information.\n", stderr);
    return kReviewFailed;
  }
  if (parsed.options.help) {
    const std::string_view help = review_help();
    std::fwrite(help.data(), 1, help.size(), stdout);
    return std::fflush(stdout) == 0 ? kNothingLeft : kReviewFailed;
  }
  try {
    return review(parsed.options);
  } catch (const runner::IoError& error) {
    report_error(std::string("cannot write the review: ") + error.what());
    return kReviewFailed;
  }
}
