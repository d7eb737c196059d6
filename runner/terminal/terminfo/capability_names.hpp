#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace runner {

// The standard capability names of a compiled terminal description, in the
// order in which its boolean, number and string sections store them.
inline constexpr std::size_t kStandardBooleanCount = 44;
inline constexpr std::size_t kStandardNumberCount = 39;
inline constexpr std::size_t kStandardStringCount = 414;

extern const std::array<std::string_view, kStandardBooleanCount> kStandardBooleanNames;
extern const std::array<std::string_view, kStandardNumberCount> kStandardNumberNames;
extern const std::array<std::string_view, kStandardStringCount> kStandardStringNames;

}  // namespace runner
