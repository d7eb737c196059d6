#pragma once

#include <cstdio>
#include <string_view>

namespace runner {

// What a diversion did with the bytes of one C stdio write.
enum class Diverted {
  Declined,  // the calling thread does not divert: the bytes go to the console
  Taken,     // the bytes are kept
  Failed,    // the bytes were meant to be kept but could not be
};

// Offered every write made through the replaced stdout and stderr, on the
// writing thread; must not throw.
using StdioDiversion = Diverted (*)(std::string_view bytes) noexcept;

// Puts unbuffered streams in place of stdout and stderr, once per process
// (later calls change nothing). Each write through them, in one piece per
// call, is offered to `diversion`; what it declines is written to the stream
// that was there before and flushed at once, so nothing waits in a buffer
// that all threads share. Call it while no other thread uses stdio. A stream
// that cannot be created leaves the previous one in place.
void divert_standard_stdio(StdioDiversion diversion);

// stdout and stderr as they were before divert_standard_stdio replaced them
// (or now, when it has not): what is written to them reaches the process's
// standard output or error and is never diverted, whatever thread writes it.
// While a stream is set with set_console_stdout, console_stdout() gives it.
std::FILE* console_stdout() noexcept;
std::FILE* console_stderr() noexcept;

// Makes console_stdout() give `stream` (the runner's standard output moved
// to a descriptor of its own), until called again with nullptr. Changes
// nothing of what C stdio's stdout and std::cout write to.
void set_console_stdout(std::FILE* stream) noexcept;

}  // namespace runner
