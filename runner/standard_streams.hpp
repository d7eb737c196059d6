#pragma once

namespace runner {

// Makes sure that descriptors 0, 1 and 2 are open, so that nothing the
// process opens later (a log file, a pipe) takes the place of a standard
// stream. A closed one is given /dev/null opened for reading only, so that
// reading it gives end of input and writing to it still fails as writing to
// a closed descriptor does.
void occupy_standard_descriptors() noexcept;

}  // namespace runner
