#pragma once

namespace runner {

// The address of the first definition of the exported symbol `name` in the
// process's lookup order (the executable, then the libraries as they were
// loaded), or nullptr when no loaded object exports it.
void* first_process_definition(const char* name) noexcept;

}  // namespace runner
