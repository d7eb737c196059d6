#include "runner/golden/normalisers.hpp"

#include <memory>
#include <regex>

namespace runner::golden {

Normaliser literal_normaliser(std::string literal, std::string replacement) {
  return [literal = std::move(literal), replacement = std::move(replacement)](std::string_view value) {
    if (literal.empty()) return std::string(value);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = value.find(literal); at != std::string_view::npos; at = value.find(literal, from)) {
      result.append(value, from, at - from);
      result += replacement;
      from = at + literal.size();
    }
    result.append(value, from);
    return result;
  };
}

Normaliser pattern_normaliser(const std::string& pattern, std::string replacement) {
  auto expression = std::make_shared<const std::regex>(pattern, std::regex::ECMAScript);
  return [expression, replacement = std::move(replacement)](std::string_view value) {
    std::string result;
    result.reserve(value.size());
    std::size_t start = 0;
    while (start < value.size()) {
      std::size_t end = value.find('\n', start);
      const bool has_feed = end != std::string_view::npos;
      if (!has_feed) end = value.size();
      const std::string_view line = value.substr(start, end - start);
      std::regex_replace(std::back_inserter(result), line.begin(), line.end(), *expression, replacement);
      if (has_feed) result += '\n';
      start = end + 1;
    }
    return result;
  };
}

}  // namespace runner::golden
