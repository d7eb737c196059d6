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
  if (size > text.capacity()) {
    // Grows geometrically, so that appending in a loop stays linear; the
    // pieces are copied before the old buffer goes, so one may view `text`.
    std::string grown;
    grown.reserve(std::max(size, 2 * text.capacity()));
    grown.append(text);
    for (std::string_view piece : pieces) grown.append(piece);
    text.swap(grown);
    return;
  }
  for (std::string_view piece : pieces) text.append(piece);
}

}  // namespace runner
