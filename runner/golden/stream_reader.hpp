#pragma once

#include <string>
#include <string_view>

namespace runner::golden {

// Adds `chunk` to the end of `into`; may throw std::bad_alloc when memory
// runs out. The reader takes one so that tests can make an allocation fail.
using AppendChunk = void (*)(std::string& into, std::string_view chunk);

// The appender of real runs: grows `into` by `chunk`.
void append_chunk(std::string& into, std::string_view chunk);

// Reads the descriptor `fd` to its end, keeping the bytes in `into` through
// `append`, and returns whether every byte was kept. A stream whose reading
// fails counts as empty: `into` is emptied. When memory for the bytes runs
// out, the reader also goes on reading to the end and drops what it reads,
// so that the writer never blocks on a full pipe. Never throws.
bool read_stream(int fd, std::string& into, AppendChunk append = append_chunk) noexcept;

}  // namespace runner::golden
