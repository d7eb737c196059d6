#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "runner/process/group_keeper.hpp"

namespace runner {

namespace {

// This process's end of the keeper's socket, -1 without a keeper.
std::atomic<int> keeper_socket{-1};
// Serialises starting the keeper and the messages to it.
std::mutex keeper_mutex;
bool keeper_started = false;

// The keeper's own table of groups (in its copy of the memory): leaders,
// 0 for a free entry, used up to `kept_count`.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 16;
int kept_leaders[kKeptCapacity];
std::size_t kept_count = 0;

void keep_leader(int leader) {
  for (std::size_t i = 0; i < kept_count; ++i) {
    if (kept_leaders[i] == 0) {
      kept_leaders[i] = leader;
      return;
    }
  }
  // A full table leaves the group unwatched.
  if (kept_count < kKeptCapacity) kept_leaders[kept_count++] = leader;
}

void forget_leader(int leader) {
  for (std::size_t i = 0; i < kept_count; ++i) {
    if (kept_leaders[i] == leader) {
      kept_leaders[i] = 0;
      return;
    }
  }
}

// The keeper: runs in the child forked from a process with many threads, so
// it calls only what is async-signal-safe. Its socket becomes descriptor 3;
// the standard streams point at /dev/null and every other inherited
// descriptor is closed, so that it holds no pipe of a program or of the
// report open.
[[noreturn]] void keep(int socket) {
  constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : kEnding) ::sigaction(signal, &ignore, nullptr);
  constexpr int kSocket = 3;
  if (socket != kSocket) {
    if (::dup2(socket, kSocket) < 0) ::_exit(1);
  }
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (int fd = 0; fd < kSocket; ++fd) ::dup2(null, fd);
  }
  if (::syscall(SYS_close_range, kSocket + 1, ~0U, 0) != 0) {
    rlimit limit{};
    const bool known = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    const rlim_t top = known ? limit.rlim_cur : 65536;
    for (rlim_t fd = kSocket + 1; fd < top; ++fd) ::close(static_cast<int>(fd));
  }
  ::prctl(PR_SET_NAME, "runner-keeper");
  for (;;) {
    std::int32_t leader = 0;
    const ssize_t n = ::read(kSocket, &leader, sizeof leader);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof leader)) break;
    if (leader > 0) keep_leader(leader);
    if (leader < 0) forget_leader(-leader);
  }
  // The process the keeper served has ended.
  for (std::size_t i = 0; i < kept_count; ++i) {
    if (kept_leaders[i] > 0) ::kill(-kept_leaders[i], SIGKILL);
  }
  ::_exit(0);
}

// A child this process forks without exec must not keep the keeper waiting.
extern "C" void drop_keeper_in_child() {
  const int socket = keeper_socket.exchange(-1);
  if (socket >= 0) ::close(socket);
}

// Starts the keeper; called with keeper_mutex held. It is forked twice, so
// that it is no child of this process: a wait for any child never meets it.
void start_keeper() {
  keeper_started = true;
  ::pthread_atfork(nullptr, nullptr, drop_keeper_in_child);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(ends[0]);
    const pid_t keeper = ::fork();
    if (keeper == 0) keep(ends[1]);
    ::_exit(keeper < 0 ? 1 : 0);
  }
  ::close(ends[1]);
  int status = 0;
  if (middle > 0) {
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (middle < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(ends[0]);
    return;
  }
  keeper_socket.store(ends[0]);
}

// Sends one message; a keeper that has gone is not started again.
void tell_keeper(std::int32_t message) {
  const int socket = keeper_socket.load();
  if (socket < 0) return;
  for (;;) {
    if (::send(socket, &message, sizeof message, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof message)) return;
    if (errno != EINTR) break;
  }
  keeper_socket.store(-1);
  ::close(socket);
}

}  // namespace

void start_group_keeper() noexcept {
  std::lock_guard lock(keeper_mutex);
  if (!keeper_started) start_keeper();
}

void keeper_watch_group(int leader) noexcept {
  if (leader <= 0) return;
  std::lock_guard lock(keeper_mutex);
  tell_keeper(leader);
}

void keeper_forget_group(int leader) noexcept {
  if (leader <= 0) return;
  std::lock_guard lock(keeper_mutex);
  tell_keeper(-leader);
}

}  // namespace runner
