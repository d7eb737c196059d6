/*
 * Pushes a context note on construction and removes it by text on destruction.
 */
#include "runner/note.hpp"

#include <utility>

#include "runner/diagnostics/context_notes.hpp"

namespace runner {

Note::Note(std::string text) : text_(std::move(text)) { push_context_note(text_); }

Note::~Note() { remove_context_note(text_); }

}  // namespace runner
