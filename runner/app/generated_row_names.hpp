#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runner {

// The longest row name made from values or given, in bytes, before "…".
inline constexpr std::size_t kLongestRowName = 100;

// `text` made safe as the row part of a case's name: control characters (C0,
// DEL, C1) written as \n, \r, \t, \xHH or \u{HH}, each byte of ill-formed
// UTF-8 as \xHH, each run of colons as one colon, and the result cut after
// kLongestRowName bytes (at a character's start) with "…" after it. Empty
// stays empty.
std::string safe_row_name(std::string_view text);

// The names of a generated case's rows, in row order: each made safe, an
// empty one named after its position (#1 for the first row), and one that an
// earlier row already took followed by the first of "#2", "#3", ... that no
// earlier row took. Deterministic for the same names in the same order.
std::vector<std::string> unique_row_names(const std::vector<std::string>& names);

}  // namespace runner
