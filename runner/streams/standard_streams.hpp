#pragma once

#include <string_view>

namespace runner {

// Makes sure that descriptors 0, 1 and 2 are open, so that nothing the
// process opens later (a log file, a pipe) takes the place of a standard
// stream. A closed one is given /dev/null opened for reading only, so that
// reading it gives end of input and writing to it still fails as writing to
// a closed descriptor does.
void occupy_standard_descriptors() noexcept;

// Write all of `bytes` straight to the process's standard error or standard
// output descriptor, past every stdio stream, lock and capture: a write that
// a signal interrupts is resumed, any other failure ends the writing and is
// ignored. Async-signal-safe, so that fault handlers can use them. Standard
// output is descriptor 1, or the one set by set_standard_output_descriptor.
void write_standard_error(std::string_view bytes) noexcept;
void write_standard_output(std::string_view bytes) noexcept;

// Makes write_standard_output write to `descriptor` (the runner's standard
// output moved to a descriptor of its own); STDOUT_FILENO puts it back.
void set_standard_output_descriptor(int descriptor) noexcept;

}  // namespace runner
