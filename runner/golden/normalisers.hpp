#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/golden.hpp"

namespace runner::golden {

// A normaliser that turns each occurrence of `literal` (left to right, never
// overlapping) into `replacement`; an empty literal changes nothing.
Normaliser literal_normaliser(std::string literal, std::string replacement);

// A normaliser that turns the folder `path` into `replacement`, both as it is
// written (without a closing slash) and as the system resolves it (symbolic
// links followed, doubled slashes gone), which is how programs that ask for
// their working folder see it; the longer of the two is replaced first.
Normaliser folder_normaliser(const std::filesystem::path& path, std::string replacement);

// A normaliser that replaces each match of `pattern` (the ECMAScript syntax
// that Store::replace_pattern describes) by `replacement` ($& and $1.. as in
// ECMAScript's replace), line by line: the value is cut after each line feed
// and each line is matched without it, so that a match never spans lines.
// The time is linear in each line's length for each match and the stack
// depth does not grow with the value. Throws PatternError on a pattern it
// cannot read.
Normaliser pattern_normaliser(const std::string& pattern, std::string_view replacement);

}  // namespace runner::golden
