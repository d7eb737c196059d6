#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runner::golden {

// One inline value to write into a source file: the literal argument of the
// call at `line` and `column`, which the program was compiled with as
// `compiled`, is to hold `value`.
struct InlineEdit {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string compiled = {};
  std::string value = {};
};

// An edit that was not made, and why.
struct RefusedEdit {
  std::uint32_t line = 0;
  std::string reason = {};
};

// `source` with the edits made, and those refused. Every literal is found
// in `source` as it is before any edit, and they are replaced from the last
// to the first, so that no edit moves the text another one refers to; the
// bytes outside the replaced literals stay as they are. An edit is refused
// when its literal cannot be found, or no longer compiles to `compiled`
// (the file changed since the build), or when one call got different
// values; the same value given for one call twice is written once.
struct Rewritten {
  std::string text = {};
  std::vector<InlineEdit> made = {};
  std::vector<RefusedEdit> refused = {};
};
Rewritten rewrite_literals(std::string_view source, const std::vector<InlineEdit>& edits);

}  // namespace runner::golden
