/*
 * Walks the pending files in order, shows or decides each one as the mode requires, and keeps the
 * counts from which the summary and exit status are made. Reading, accepting and rejecting are
 * left to the actions, which report failure as a message; such a failure is counted and the loop
 * moves on to the next file. Keys are read only in Ask mode, after the difference has been shown.
 */
#include "runner/review/review_session.hpp"

#include <string>

#include "runner/review/actions.hpp"
#include "runner/review/review_diff.hpp"
#include "runner/support/concat.hpp"

namespace runner::review {

namespace {

// What a key asks for one pending value; the end of input or a Ctrl-C or
// Ctrl-D read as a key quits.
enum class Answer { Accept, Reject, Skip, Quit };

// Reads keys until one answers; the end of input quits.
Answer ask(Screen& screen, KeySource& keys) {
  screen.write(kPrompt);
  for (;;) {
    const std::optional<char> key = keys.next_key();
    if (!key) {
      // No key was echoed, so this ends the prompt's line before the summary follows.
      screen.write("\n");
      return Answer::Quit;
    }
    switch (*key) {
      case 'a':
      case 'A': screen.write("accept\n"); return Answer::Accept;
      case 'r':
      case 'R': screen.write("reject\n"); return Answer::Reject;
      case 's':
      case 'S': screen.write("skip\n"); return Answer::Skip;
      case 'q':
      case 'Q':
      case '\x03':
      case '\x04': screen.write("quit\n"); return Answer::Quit;
      case '\n':
      // Enter is ignored without a new prompt; this break leaves only the switch, and the loop
      // reads the next key.
      case '\r': break;
      default: screen.write(concat({"\n(press a, r, s or q) ", kPrompt})); break;
    }
  }
}

std::string count_text(std::size_t count, std::string_view one, std::string_view many) {
  return concat({std::to_string(count), " ", count == 1 ? one : many});
}

}  // namespace

int run_review(const std::vector<PendingFile>& files, ReviewMode mode, Screen& screen, KeySource& keys,
               const std::function<void(std::string_view)>& report_error) {
  if (files.empty()) {
    screen.write("no pending values\n");
    return kNothingLeft;
  }
  std::size_t accepted = 0, rejected = 0, skipped = 0, failed = 0, reviewed = 0;
  bool quit = false;
  for (const PendingFile& file : files) {
    ++reviewed;
    if (mode == ReviewMode::RejectAll) {
      // Rejecting everything happens before any read here, so a value that could not be read can
      // still be rejected.
      const std::string error = reject(file);
      if (!error.empty()) {
        report_error(error);
        ++failed;
        continue;
      }
      screen.write(concat({"rejected ", file.shown, "\n"}));
      ++rejected;
      continue;
    }
    const PendingRead pending = read_pending(file);
    // Accepting them all shows nothing, so the golden file is not read.
    const bool shown = mode != ReviewMode::AcceptAll;
    // The golden file is read only if the pending one was, so a file gives at most one read error.
    const GoldenRead golden = pending.error.empty() && shown ? read_golden(file) : GoldenRead{};
    if (!pending.error.empty() || !golden.error.empty()) {
      report_error(pending.error.empty() ? golden.error : pending.error);
      ++failed;
      continue;
    }

    // AcceptAll never asks and keeps this initial answer.
    Answer answer = Answer::Accept;
    if (shown) {
      if (mode == ReviewMode::Ask)
        screen.write(concat({"[", std::to_string(reviewed), "/", std::to_string(files.size()), "] "}));
      // The lines view text owned by the temporary ReviewDiff, which lives until the end of this
      // statement, so show() must not keep them.
      screen.show(review_diff(file.shown, golden.bytes, pending.bytes).lines);
      if (mode == ReviewMode::List) {
        screen.write("\n");
        continue;
      }
      answer = ask(screen, keys);
    }
    std::string error;
    switch (answer) {
      case Answer::Accept:
        // Passes on the bytes read above, the same ones the user was shown, rather than reading
        // the file again.
        error = accept(file, pending.bytes);
        if (error.empty()) {
          screen.write(concat({"accepted ", file.shown, "\n"}));
          ++accepted;
        }
        break;
      case Answer::Reject:
        error = reject(file);
        if (error.empty()) {
          screen.write(concat({"rejected ", file.shown, "\n"}));
          ++rejected;
        }
        break;
      case Answer::Skip: ++skipped; break;
      // A break here leaves only the switch, so the flag carries the decision to the end of the
      // loop body.
      case Answer::Quit: quit = true; break;
    }
    if (!error.empty()) {
      report_error(error);
      ++failed;
    }
    if (mode == ReviewMode::Ask) screen.write("\n");
    if (quit) break;
  }

  if (mode == ReviewMode::List) {
    screen.write(concat({count_text(files.size(), "pending value", "pending values"), "\n"}));
    // The list is not empty at this point, so listing never returns kNothingLeft.
    return failed > 0 ? kReviewFailed : kValuesLeft;
  }
  // The file at which the user quit counts as not reviewed: quitting at the third of 5 gives 5 - 3
  // + 1 = 3.
  const std::size_t not_reached = quit ? files.size() - reviewed + 1 : 0;
  std::string summary = concat({"accepted ", std::to_string(accepted), ", rejected ", std::to_string(rejected),
                                ", skipped ", std::to_string(skipped)});
  if (not_reached > 0) append(summary, {", not reviewed ", std::to_string(not_reached)});
  if (failed > 0) append(summary, {", failed ", std::to_string(failed)});
  screen.write(summary + "\n");
  // A failure outranks values left over, so the status is kReviewFailed even when some were
  // skipped.
  if (failed > 0) return kReviewFailed;
  return skipped + not_reached > 0 ? kValuesLeft : kNothingLeft;
}

}  // namespace runner::review
