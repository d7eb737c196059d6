#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace runner {

// The pieces joined in order into one string, sized once. Messages are built
// with it rather than with chains of `+`, each of which copies what came
// before and is compiled inline at every use.
std::string concat(std::initializer_list<std::string_view> pieces);

// Appends the pieces to `text` in order, growing it at most once.
void append(std::string& text, std::initializer_list<std::string_view> pieces);

}  // namespace runner
