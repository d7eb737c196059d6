#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Context notes: what a failure in a loop or a helper needs to say where it
// happened.
//
//   #include "runner/note.hpp"
//
//   RUNNER_CASE(every_row_parses) {
//     for (int i = 0; i < 3; ++i) {
//       auto row = runner::note("row ", i);
//       runner::expect_eq(parse(rows[i]), wanted[i]);
//     }
//   }
//
// runner::note(parts...) makes a Note whose text is its parts one after the
// other: texts (strings, string views, character arrays and pointers) as
// they are, other values as the checks show them (runner/checks.hpp). While
// the Note lives, every check that fails on its thread, hard or soft, ends
// its message with a line "context: <text>" for each note in scope, the
// outermost first. A failure with no note in scope keeps its message as it
// is. A note is made when it is written, so its values are those of that
// moment; keep it in a named variable: a note not kept ends at once.

#include <string>
#include <string_view>
#include <utility>

#include "runner/checks.hpp"

namespace runner {

// A text added to the failures of the checks on its thread while it lives.
// Neither copied nor moved: it stays where it was made, in its scope.
class [[nodiscard]] Note {
 public:
  explicit Note(std::string text);
  ~Note();
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;

  std::string_view text() const noexcept { return text_; }

 private:
  std::string text_;
};

namespace check_support {

template <class T>
void append_note_part(std::string& out, const T& part) {
  if (const std::optional<std::string_view> text = text_of(part)) {
    out += *text;
  } else {
    out += show_value(part);
  }
}

}  // namespace check_support

// A Note whose text is `parts` one after the other (see above).
template <class... Parts>
[[nodiscard]] Note note(const Parts&... parts) {
  std::string text;
  (check_support::append_note_part(text, parts), ...);
  return Note(std::move(text));
}

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
