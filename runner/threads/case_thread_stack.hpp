#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace runner {

// Where one case thread's memory lies, from low to high addresses: an
// inaccessible guard region that the stack runs into when exhausted, the
// stack handed to the thread, an inaccessible page, and the alternate signal
// stack on which an overflow is reported (so no overflow can reach it).
struct CaseStackLayout {
  std::uintptr_t guard_low = 0;
  std::uintptr_t guard_high = 0;  // the lowest byte of the stack
  void* stack_low = nullptr;
  std::size_t stack_size = 0;
  void* signal_stack = nullptr;
  std::size_t signal_stack_size = 0;
};

// Width of the guard region below every case stack: 1 MiB, the gap the
// system keeps below a process's main stack. Code built with stack-clash
// protection touches its frames page by page, so it always faults inside it.
inline constexpr std::size_t case_stack_guard_size = 1024 * 1024;

// Memory for a case thread whose case asked for `requested` bytes of stack:
// the stack holds that many bytes for the case besides what the thread
// library keeps at its top (thread-local storage) and the runner's own frames
// around the case. Blocks are reused: a new one is mapped only when none of
// that size is free. nullopt when the memory cannot be had.
std::optional<CaseStackLayout> take_case_stack(std::size_t requested);

// Hands a block back for reuse. Only once the thread that ran on it has
// ended: a block whose thread may still run is never given back.
void give_back_case_stack(const CaseStackLayout& layout);

}  // namespace runner
