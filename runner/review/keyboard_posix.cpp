#include "runner/review/keyboard.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace runner::review {

namespace {

// The terminal being read and its settings before the review; the signal
// handlers reach them here. `g_fd` is -1 when no settings are to restore.
volatile std::sig_atomic_t g_fd = -1;
termios g_saved{};
termios g_raw{};

constexpr std::array<int, 5> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
std::array<struct sigaction, kEndingSignals.size()> g_previous{};

void restore_terminal() {
  if (g_fd >= 0) ::tcsetattr(g_fd, TCSAFLUSH, &g_saved);
}

void install_handlers();

// Puts the terminal back, then lets the signal do what it did before: end
// the process, or stop it; a stopped process resumes in key mode.
extern "C" void on_signal(int signal) {
  const int saved_errno = errno;
  restore_terminal();
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
  }
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signal);
  // Only a stop (or a signal whose earlier handler returned) comes back here.
  install_handlers();
  if (g_fd >= 0) ::tcsetattr(g_fd, TCSAFLUSH, &g_raw);
  errno = saved_errno;
}

void install_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &action, &g_previous[i]);
}

void uninstall_handlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
}

extern "C" void restore_at_exit() { restore_terminal(); }

}  // namespace

std::optional<RawKeyboard> RawKeyboard::open(int fd) {
  if (::isatty(fd) != 1 || ::tcgetattr(fd, &g_saved) != 0) return std::nullopt;
  g_raw = g_saved;
  // One byte per read, unechoed; signals from keys (Ctrl-C) stay on.
  g_raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;
  static const bool registered = std::atexit(restore_at_exit) == 0;
  (void)registered;
  install_handlers();
  g_fd = fd;
  if (::tcsetattr(fd, TCSAFLUSH, &g_raw) != 0) {
    g_fd = -1;
    uninstall_handlers();
    return std::nullopt;
  }
  return RawKeyboard(fd);
}

RawKeyboard::RawKeyboard(RawKeyboard&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

RawKeyboard::~RawKeyboard() {
  if (fd_ < 0) return;
  restore_terminal();
  g_fd = -1;
  uninstall_handlers();
}

std::optional<char> RawKeyboard::next_key() {
  char key = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, &key, 1);
    if (n == 1) return key;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

}  // namespace runner::review
