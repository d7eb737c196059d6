#include <sched.h>

#include <thread>

#include "runner/threads/hardware_threads.hpp"

namespace runner {

std::size_t available_hardware_threads() {
  // The affinity mask counts only the CPUs this process may use, which can
  // be fewer than the machine has (containers, taskset).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  return std::thread::hardware_concurrency();
}

}  // namespace runner
