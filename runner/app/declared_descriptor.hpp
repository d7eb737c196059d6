#pragma once

#include <cstdint>
#include <string_view>

#include "runner/case_descriptor.hpp"
#include "runner/declare.hpp"

namespace runner {

// The row of a case declared at `where` by a macro whose name and opening
// parenthesis take `macro_length` columns: its name, its attributes, and the
// span of the name after the macro. The entry is left for the caller.
CaseDescriptor declared_descriptor(std::string_view name, const CaseAttributes& attributes, CallSite where,
                                   std::uint64_t macro_length);

}  // namespace runner
