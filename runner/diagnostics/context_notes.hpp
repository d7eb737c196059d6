#pragma once

#include <string>

namespace runner {

// The texts of the notes in scope on the calling thread (runner/note.hpp),
// outermost first. A note's text is kept by the note itself, which adds it
// when it is made and takes it away when it ends, in any order.
void push_context_note(const std::string& text);
void remove_context_note(const std::string& text) noexcept;

// Appends to a failed check's `message` the notes in scope on the calling
// thread: "\ncontext: <text>" each, the outermost first. Leaves it as it is
// when there is none.
void append_context_notes(std::string& message);

}  // namespace runner
