#pragma once

#include <string>

namespace runner {

// Appends to a failed check's `message` the notes in scope on the calling
// thread (runner/note.hpp): "\ncontext: <text>" each, the outermost first.
// Leaves it as it is when there is none.
void append_context_notes(std::string& message);

}  // namespace runner
