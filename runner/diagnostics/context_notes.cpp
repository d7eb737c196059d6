#include "runner/diagnostics/context_notes.hpp"

#include <vector>

#include "runner/note.hpp"

namespace runner {

// The notes alive on each thread, the innermost at the top, linked through
// their outer_ pointers.
class NoteStack {
 public:
  static void push(Note& note) {
    note.outer_ = top_;
    top_ = &note;
  }

  // Scopes end innermost first, so the note is the top; one ended out of
  // order (kept in an object that outlived a later one) is unlinked all the
  // same.
  static void remove(Note& note) {
    for (Note** link = &top_; *link != nullptr; link = &(*link)->outer_) {
      if (*link == &note) {
        *link = note.outer_;
        return;
      }
    }
  }

  static void append_all(std::string& message) {
    if (top_ == nullptr) return;
    std::vector<const Note*> innermost_first;
    for (const Note* note = top_; note != nullptr; note = note->outer_) innermost_first.push_back(note);
    for (auto it = innermost_first.rbegin(); it != innermost_first.rend(); ++it) {
      message += "\ncontext: ";
      message += (*it)->text();
    }
  }

 private:
  static thread_local Note* top_;
};

thread_local Note* NoteStack::top_ = nullptr;

Note::Note(std::string text) : text_(std::move(text)), outer_(nullptr) { NoteStack::push(*this); }

Note::~Note() { NoteStack::remove(*this); }

void append_context_notes(std::string& message) { NoteStack::append_all(message); }

}  // namespace runner
