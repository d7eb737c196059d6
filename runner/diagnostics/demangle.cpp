/*
 * Turns a mangled name into readable text through the C++ ABI's demangler, and gives back the
 * input unchanged when that fails.
 */
#include "runner/diagnostics/demangle.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace runner {

std::string demangle(const char* mangled) {
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status != 0 || plain == nullptr) return mangled;
  std::string text(plain);
  // The demangler allocates its result with malloc, so it is freed here, after the copy into
  // `text`.
  std::free(plain);
  return text;
}

}  // namespace runner
