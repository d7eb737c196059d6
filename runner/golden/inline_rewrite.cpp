#include "runner/golden/inline_rewrite.hpp"

#include <algorithm>
#include <map>

#include "runner/golden/inline_literal.hpp"

namespace runner::golden {

namespace {

// The edits that name one literal, and where it lies.
struct Target {
  LiteralSpan span;
  std::vector<const InlineEdit*> edits;
};

}  // namespace

Rewritten rewrite_literals(std::string_view source, const std::vector<InlineEdit>& edits) {
  Rewritten result;
  // By the literal's start, so that two calls' columns that lead to one
  // literal are one target.
  std::map<std::size_t, Target> targets;
  for (const InlineEdit& edit : edits) {
    LiteralSpan span = find_call_literal(source, edit.line, edit.column);
    if (!span.error.empty()) {
      result.refused.push_back({edit.line, std::move(span.error)});
      continue;
    }
    if (span.value != edit.compiled) {
      result.refused.push_back(
          {edit.line, "the literal at line " + std::to_string(edit.line) +
                          " is no longer the one the program was compiled with (the file changed since the build)"});
      continue;
    }
    Target& target = targets[span.begin];
    target.span = std::move(span);
    target.edits.push_back(&edit);
  }
  std::string text(source);
  // From the last literal to the first: an edit changes no offset before it.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    const Target& target = it->second;
    const std::string& value = target.edits.front()->value;
    const bool agree = std::all_of(target.edits.begin(), target.edits.end(),
                                   [&](const InlineEdit* edit) { return edit->value == value; });
    if (!agree) {
      const std::uint32_t line = target.edits.front()->line;
      result.refused.push_back(
          {line, "the call at line " + std::to_string(line) + " checked different values in this run"});
      continue;
    }
    text.replace(target.span.begin, target.span.end - target.span.begin, literal_for(value));
    result.made.push_back(*target.edits.front());
  }
  std::reverse(result.made.begin(), result.made.end());
  std::stable_sort(result.refused.begin(), result.refused.end(),
                   [](const RefusedEdit& a, const RefusedEdit& b) { return a.line < b.line; });
  result.text = std::move(text);
  return result;
}

}  // namespace runner::golden
