#include "runner/support/process_symbol.hpp"

#include <dlfcn.h>

namespace runner {

void* first_process_definition(const char* name) noexcept {
  // The main program's handle searches the program and then the libraries
  // in load order, whoever asks: RTLD_DEFAULT would start with the caller
  // when the caller is a library linked to bind its symbols to itself.
  void* program = dlopen(nullptr, RTLD_LAZY);
  if (program == nullptr) return nullptr;
  void* found = dlsym(program, name);
  dlclose(program);
  return found;
}

}  // namespace runner
