#pragma once

#include "runner/case_descriptor.hpp"

namespace golden {

// The nine golden cases, ascending by name: fixed at build time, read from
// any thread, never changed.
extern const runner::CaseDescriptor* const case_table[9];

// The same table as the runner takes it.
runner::CaseTable golden_case_table();

}  // namespace golden
