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

// The places in those tables of the capabilities the runner uses.
inline constexpr std::size_t kColorsNumber = 13;
inline constexpr std::size_t kBoldString = 27;
inline constexpr std::size_t kRevString = 34;
inline constexpr std::size_t kSgr0String = 39;
inline constexpr std::size_t kSgrString = 131;
inline constexpr std::size_t kOpString = 297;
inline constexpr std::size_t kSetafString = 359;
inline constexpr std::size_t kSetabString = 360;

}  // namespace runner
