#pragma once

// The check a fuzz target makes of a property: when it does not hold, say
// which and abort, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

}  // namespace fuzz
