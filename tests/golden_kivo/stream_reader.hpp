#pragma once

// The tool's output is read by the golden library's stream reader.
#include "runner/golden/stream_reader.hpp"

namespace golden {

using runner::golden::append_chunk;
using runner::golden::AppendChunk;
using runner::golden::read_available;
using runner::golden::StreamRead;

}  // namespace golden
