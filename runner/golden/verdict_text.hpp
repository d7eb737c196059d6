#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/golden.hpp"

namespace runner::golden {

// The mark that stands for each space at the end of a line in the diffs of
// the store's messages, where a space would not be seen.
inline constexpr std::string_view kTrailingSpaceMark = "\u23b5";

// `diff` (a line diff as line_diff writes it) with each space that ends a
// "-", "+" or " " line after its first byte written as kTrailingSpaceMark.
std::string mark_trailing_spaces(std::string_view diff);

// What Verdict::message says, without the line with the accept command.
std::string verdict_text(const Verdict& verdict);

// Whether the verdict's message ends with the command that accepts the value.
bool offers_acceptance(const Verdict& verdict);

// One message for failed verdicts of one check: the text of each (a text
// repeated word for word is given once), then the accept command once when
// any offers it.
std::string verdicts_message(const std::vector<Verdict>& failed);

}  // namespace runner::golden
