#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Why `id` cannot name a perch, or nothing when it can. An id is one
// directory name below kivory/: not empty, no "/", not starting with ".", no
// control characters, at most 255 bytes.
std::optional<std::string> id_problem(std::string_view id);

// `text` with control bytes written as \xNN, safe to show on a terminal.
std::string printable(std::string_view text);

}  // namespace kivo
