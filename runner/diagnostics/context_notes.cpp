#include "runner/diagnostics/context_notes.hpp"

#include <vector>

namespace runner {

namespace {

// The texts of the notes alive on this thread, the innermost last.
thread_local std::vector<const std::string*> notes_in_scope;

}  // namespace

void push_context_note(const std::string& text) { notes_in_scope.push_back(&text); }

void remove_context_note(const std::string& text) noexcept {
  // Scopes end innermost first, so the text is the last; one ended out of
  // order (kept in an object that outlived a later one) is taken out all
  // the same.
  for (auto it = notes_in_scope.rbegin(); it != notes_in_scope.rend(); ++it) {
    if (*it == &text) {
      notes_in_scope.erase(std::next(it).base());
      return;
    }
  }
}

void append_context_notes(std::string& message) {
  for (const std::string* text : notes_in_scope) {
    message += "\ncontext: ";
    message += *text;
  }
}

}  // namespace runner
