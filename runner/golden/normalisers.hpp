#pragma once

#include <string>

#include "runner/golden.hpp"

namespace runner::golden {

// A normaliser that turns each occurrence of `literal` (left to right, never
// overlapping) into `replacement`; an empty literal changes nothing.
Normaliser literal_normaliser(std::string literal, std::string replacement);

// A normaliser that replaces each match of the ECMAScript regular
// expression `pattern` by `replacement` ($& and $1.. as std::regex_replace
// takes them), line by line: the value is cut after each line feed and each
// line is matched without it, so that a match never spans lines and the
// matcher, which recurses per character, never walks more than one line.
// Throws std::regex_error on a malformed pattern.
Normaliser pattern_normaliser(const std::string& pattern, std::string replacement);

}  // namespace runner::golden
