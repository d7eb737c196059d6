/*
 * Turns verdicts on golden files into the text a check reports. Verdict::message passes itself as
 * a list of one to verdicts_message, which asks verdict_text for each text, drops repeats and adds
 * the accept command at most once. verdict_text picks the wording by the verdict's state through
 * KindText, which adds a diff and a line about the saved copy for a differing or missing value.
 */
#include <optional>
#include <variant>

#include "runner/diagnostics/text_diff.hpp"
#include "runner/golden.hpp"
#include "runner/golden/command_text.hpp"
#include "runner/golden/verdict_text.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

// The difference of two values as the messages show it: a line diff with
// trailing spaces marked, or the bytes where binary values part.
std::string shown_difference(std::string_view expected, std::string_view actual) {
  std::string shown = difference(expected, actual);
  // Marks go in only when both sides are text; otherwise the difference shows bytes, where a
  // trailing space is not part of a value's line.
  if (counts_as_text(expected) && counts_as_text(actual)) shown = mark_trailing_spaces(shown);
  return shown;
}

// The line that tells where the value was kept for review; empty when it
// was not meant to be.
std::string pending_line(const std::optional<PendingValue>& kept) {
  if (!kept) return {};
  const std::string pending = decode_utf8_lossy(kept->file.native());
  // review_command holds either the command or the error that kept the value from being saved.
  if (!kept->review_command) {
    return "the value could not be saved for review in " + pending + ": " + kept->review_command.error().text() + "\n";
  }
  return "the value is saved for review in " + pending + "; review it with: " + *kept->review_command + "\n";
}

// The text of one kind of verdict about the golden file `golden`.
struct KindText {
  // Both references are borrowed, so a KindText must not outlive the call that builds it.
  const std::string& golden;
  const std::filesystem::path& file;

  std::string operator()(const Verdict::Agrees&) const { return {}; }
  std::string operator()(const Verdict::Recorded&) const { return {}; }
  std::string operator()(const Verdict::Differs& differs) const {
    return golden + " differs from the value (- golden file, + value)\n" +
           shown_difference(differs.expected, differs.actual) + pending_line(differs.pending);
  }
  std::string operator()(const Verdict::Missing& missing) const {
    const std::string value =
        missing.actual.empty() ? std::string("(no bytes)\n") : shown_difference({}, missing.actual);
    return golden + " is missing; the value it would hold:\n" + value + pending_line(missing.pending);
  }
  std::string operator()(const Verdict::Unreadable& unreadable) const {
    return golden + " cannot be read: " + unreadable.error.text();
  }
  std::string operator()(const Verdict::RecordFailed& failed) const {
    return golden + " cannot be written: " + failed.error.text();
  }
  std::string operator()(const Verdict::ModeError& mode) const { return mode.message; }
  std::string operator()(const Verdict::NameRefused&) const {
    return "golden file name \"" + decode_utf8_lossy(file.native()) +
           "\" is refused: a name must be relative to the store's folder and have no .. component";
  }
};

}  // namespace

std::string mark_trailing_spaces(std::string_view diff) {
  std::string marked;
  marked.reserve(diff.size());
  std::size_t start = 0;
  while (start < diff.size()) {
    std::size_t end = diff.find('\n', start);
    if (end == std::string_view::npos) end = diff.size();
    std::string_view line = diff.substr(start, end - start);
    const bool content = !line.empty() && (line[0] == '-' || line[0] == '+' || line[0] == ' ');
    // The first byte is the diff's own sign and is never marked: "+ab" followed by two spaces has
    // size 5, kept stops at 3, and two marks are written.
    std::size_t kept = line.size();
    while (content && kept > 1 && line[kept - 1] == ' ') --kept;
    marked.append(line.substr(0, kept));
    for (std::size_t i = kept; i < line.size(); ++i) marked.append(kTrailingSpaceMark);
    // A last line without a line feed gets none; start then passes the size and the loop ends.
    if (end < diff.size()) marked.push_back('\n');
    start = end + 1;
  }
  return marked;
}

bool offers_acceptance(const Verdict& verdict) {
  return std::holds_alternative<Verdict::Differs>(verdict.state) ||
         std::holds_alternative<Verdict::Missing>(verdict.state);
}

std::string verdict_text(const Verdict& verdict) {
  const std::string golden = "golden file " + decode_utf8_lossy(verdict.file.native());
  return std::visit(KindText{golden, verdict.file}, verdict.state);
}

std::string verdicts_message(const std::vector<Verdict>& failed) {
  std::vector<std::string> texts;
  bool accept = false;
  for (const Verdict& verdict : failed) {
    std::string text = verdict_text(verdict);
    // The line feed is added before the comparison, so that joined texts start on their own lines.
    // The empty text of Agrees or Recorded stays empty.
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    bool seen = false;
    for (const std::string& earlier : texts) seen = seen || earlier == text;
    if (!seen) texts.push_back(std::move(text));
    // Counted for repeated texts too; one verdict that can be accepted is enough for the command.
    accept = accept || offers_acceptance(verdict);
  }
  std::string message;
  for (const std::string& text : texts) message += text;
  // Each nonempty text ends in a line feed here, so the command gets its own line.
  if (accept) return message + "to accept the value, run: " + accept_command();
  // A message ends without a line feed, as one verdict's does.
  if (!message.empty()) message.pop_back();
  return message;
}

std::string Verdict::message() const {
  // A passed verdict has nothing to report and skips the copy into the list below.
  if (passed()) return {};
  return verdicts_message({*this});
}

}  // namespace runner::golden
