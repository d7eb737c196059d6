#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runner/threads/thread_name.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

// The full name of this thread, when the runner gave it one.
thread_local std::string full_name;
thread_local bool has_full_name = false;

constexpr std::size_t os_name_limit = 15;

}  // namespace

std::string os_thread_name(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  // The longest run of whole characters that fits.
  std::size_t cut = 0;
  while (cut < name.size()) {
    const std::size_t next = cut + utf8_step(name, cut).length;
    if (next > os_name_limit) break;
    cut = next;
  }
  return std::string(name.substr(0, cut));
}

void set_current_thread_name(std::string_view name) {
  full_name.assign(name);
  has_full_name = true;
  pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
}

std::string current_thread_name() {
  if (has_full_name) return full_name;
  if (getpid() == static_cast<pid_t>(syscall(SYS_gettid))) return "main";
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

}  // namespace runner
