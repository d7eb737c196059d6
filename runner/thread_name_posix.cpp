/*
 * Keeps the full name of a thread in thread-local storage and gives the system a shortened copy; a
 * lookup prefers the full one.
 */
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runner/thread_name.hpp"

namespace runner {

namespace {

// The full name of this thread, when the runner gave it one.
thread_local std::string full_name;
thread_local bool has_full_name = false;

constexpr std::size_t os_name_limit = 15;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string os_thread_name(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  if (name.size() <= os_name_limit) return std::string(name);
  // name[cut] is the first byte dropped: while it continues a character, the cut moves back. 14
  // ASCII bytes and a two-byte character are cut to 14.
  std::size_t cut = os_name_limit;
  while (cut > 0 && is_continuation_byte(name[cut])) --cut;
  return std::string(name.substr(0, cut));
}

void set_current_thread_name(std::string_view name) {
  full_name.assign(name);
  has_full_name = true;
  pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
}

std::string current_thread_name() {
  if (has_full_name) return full_name;
  // On Linux a process's first thread has the process id as its thread id.
  if (getpid() == static_cast<pid_t>(syscall(SYS_gettid))) return "main";
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

}  // namespace runner
