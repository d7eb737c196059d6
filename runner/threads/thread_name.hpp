#pragma once

#include <string>
#include <string_view>

namespace runner {

// The name the runner reports for the calling thread: the full name given by
// set_current_thread_name when there is one, else "main" for the process's
// main thread, else the operating system's name, else "<unnamed>".
std::string current_thread_name();

// Records the full name of the calling thread (kept for the thread's life;
// the operating system's copy may be shorter) and gives the operating system
// the longest prefix of it that fits (see os_thread_name).
void set_current_thread_name(std::string_view name);

// The prefix of `name` that the operating system can hold: at most 15 bytes,
// cut before any NUL byte and never inside a UTF-8 sequence.
std::string os_thread_name(std::string_view name);

}  // namespace runner
