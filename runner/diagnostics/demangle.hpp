#pragma once

#include <string>

namespace runner {

// The readable form of a mangled C++ name (a type's or a function's), or the
// name itself when it does not demangle.
std::string demangle(const char* mangled);

}  // namespace runner
