#include "runner/support/concat.hpp"

#include <algorithm>

namespace runner {

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  append(text, pieces);
  return text;
}

void append(std::string& text, std::initializer_list<std::string_view> pieces) {
  std::size_t size = text.size();
  for (std::string_view piece : pieces) size += piece.size();
  // Grows geometrically, so that appending in a loop stays linear.
  if (size > text.capacity()) text.reserve(std::max(size, 2 * text.capacity()));
  for (std::string_view piece : pieces) text.append(piece);
}

}  // namespace runner
