#include <link.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "runner/threads/case_thread_stack.hpp"

namespace runner {

namespace {

// Room on a stack beyond what the case asked for and the thread-local storage:
// the runner's frames around the case's entry, the thread library's start-up
// frames and its spare static TLS. The thread sanitizer wants 128 KiB more,
// and complains of any thread created with less.
#if defined(__SANITIZE_THREAD__)
constexpr bool thread_sanitizer = true;
#elif defined(__has_feature)
constexpr bool thread_sanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool thread_sanitizer = false;
#endif
constexpr std::size_t frame_reserve = (thread_sanitizer ? 16 + 128 : 16) * 1024;

// Blocks kept for reuse at most; a run keeps at most one per case thread in
// flight (and one more while the next starts), so this only bounds sizes
// that no case thread asks for any more.
constexpr std::size_t pooled_block_limit = 16;

std::size_t page_size() {
  static const std::size_t size = [] {
    long value = sysconf(_SC_PAGESIZE);
    return value > 0 ? static_cast<std::size_t>(value) : std::size_t{4096};
  }();
  return size;
}

// Rounds up to whole pages; 0 when that does not fit.
std::size_t whole_pages(std::size_t size) {
  std::size_t page = page_size();
  if (size > SIZE_MAX - (page - 1)) return 0;
  return (size + page - 1) / page * page;
}

// The thread-local storage that the thread library places at the top of
// every thread's stack: the TLS segments of the modules loaded at start-up.
std::size_t static_tls_size() {
  static const std::size_t size = [] {
    std::size_t total = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& header = info->dlpi_phdr[i];
            if (header.p_type == PT_TLS) *static_cast<std::size_t*>(data) += header.p_memsz + header.p_align;
          }
          return 0;
        },
        &total);
    return total;
  }();
  return size;
}

std::size_t signal_stack_size() {
  std::size_t size = 64 * 1024;
#ifdef _SC_SIGSTKSZ
  long wanted = sysconf(_SC_SIGSTKSZ);
  if (wanted > 0) size = std::max(size, static_cast<std::size_t>(wanted));
#endif
  return whole_pages(size);
}

// The stack size handed to the thread library for `requested` bytes; 0 when
// it does not fit in an address.
std::size_t thread_stack_size(std::size_t requested) {
  std::size_t extra = static_tls_size() + frame_reserve;
  if (requested > SIZE_MAX - extra) return 0;
  return whole_pages(std::max<std::size_t>(requested + extra, PTHREAD_STACK_MIN));
}

std::optional<CaseStackLayout> map_block(std::size_t stack_size) {
  const std::size_t page = page_size();
  const std::size_t signal_size = signal_stack_size();
  const std::size_t fixed = case_stack_guard_size + page + signal_size;
  if (stack_size > SIZE_MAX - fixed) return std::nullopt;
  // Mapped inaccessible as a whole; the two stacks are then opened up.
  void* mapping = mmap(nullptr, fixed + stack_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  char* base = static_cast<char*>(mapping);
  CaseStackLayout layout;
  layout.guard_low = reinterpret_cast<std::uintptr_t>(base);
  layout.guard_high = layout.guard_low + case_stack_guard_size;
  layout.stack_low = base + case_stack_guard_size;
  layout.stack_size = stack_size;
  layout.signal_stack = base + case_stack_guard_size + stack_size + page;
  layout.signal_stack_size = signal_size;
  if (mprotect(layout.stack_low, stack_size, PROT_READ | PROT_WRITE) != 0 ||
      mprotect(layout.signal_stack, signal_size, PROT_READ | PROT_WRITE) != 0) {
    munmap(mapping, fixed + stack_size);
    return std::nullopt;
  }
  return layout;
}

void unmap_block(const CaseStackLayout& layout) {
  auto end = reinterpret_cast<std::uintptr_t>(layout.signal_stack) + layout.signal_stack_size;
  munmap(reinterpret_cast<void*>(layout.guard_low), end - layout.guard_low);
}

// Blocks whose threads have ended, ready for the next case thread: free[0..count).
// What a case touched stays resident until the block is reused or dropped.
struct Pool {
  std::mutex mutex;
  CaseStackLayout free[pooled_block_limit];
  std::size_t count = 0;
};

Pool& pool() {
  // Never destroyed: case threads of an abandoned run may outlive statics.
  static Pool* instance = new Pool();
  return *instance;
}

}  // namespace

std::optional<CaseStackLayout> take_case_stack(std::size_t requested) {
  std::size_t stack_size = thread_stack_size(requested);
  if (stack_size == 0) return std::nullopt;
  {
    Pool& shared = pool();
    std::lock_guard lock(shared.mutex);
    // The most recently given back first; the blocks after it move down.
    for (std::size_t i = shared.count; i-- > 0;) {
      if (shared.free[i].stack_size != stack_size) continue;
      CaseStackLayout layout = shared.free[i];
      --shared.count;
      for (std::size_t j = i; j < shared.count; ++j) shared.free[j] = shared.free[j + 1];
      return layout;
    }
  }
  return map_block(stack_size);
}

void give_back_case_stack(const CaseStackLayout& layout) {
  Pool& shared = pool();
  {
    std::lock_guard lock(shared.mutex);
    if (shared.count < pooled_block_limit) {
      shared.free[shared.count++] = layout;
      return;
    }
  }
  unmap_block(layout);
}

}  // namespace runner
