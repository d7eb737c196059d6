#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "runner/process/owned_folders.hpp"

namespace runner {

namespace {

// A slot's states: free, being written or read by its owner, noted.
constexpr int kSlotFree = 0;
constexpr int kSlotBusy = 1;
constexpr int kSlotNoted = 2;

// Room for a folder's path and, in the remover, its lock file's.
constexpr std::size_t kPathRoom = PATH_MAX;

struct FolderSlot {
  std::atomic<int> state{kSlotFree};
  int lock_fd = -1;
  char path[kPathRoom] = {};
};

// Slots in chunks that are linked once and never freed, so that a handler
// may walk them at any time.
struct FolderSlots {
  static constexpr std::size_t kCount = 16;
  FolderSlot slots[kCount];
  std::atomic<FolderSlots*> next{nullptr};
};

FolderSlots first_folder_slots;
// Serialises noting and forgetting (never taken by the remover).
std::mutex folder_slots_mutex;
// Set by the remover before it reads the slots.
std::atomic<bool> removing_folders{false};
// Set once the remover is done.
std::atomic<bool> folders_removed{false};

// How long the remover may take in all.
constexpr long kRemovalBudgetNanoseconds = 300'000'000;

long long monotonic_nanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The remover's own memory: one remover at a time, in a handler, allocates
// nothing.
constexpr int kMaxDepth = 32;
struct RemovalLevel {
  int fd;
  bool rescan;
  char name[NAME_MAX + 1];
};
RemovalLevel removal_levels[kMaxDepth];
alignas(8) char removal_entries[4096];
char removal_lock_path[kPathRoom + sizeof kOwnerLockSuffix];

// The entries of a directory as the system lists them.
struct DirectoryEntry {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes the tree at `path` depth first with a fixed stack of open
// directories, never following a link; stops at `deadline`. A directory
// left for a deeper one is listed again from its start on the way back up.
// Returns whether `path` is gone.
bool remove_tree_by(const char* path, long long deadline) {
  if (::unlink(path) == 0 || errno == ENOENT) return true;
  bool gone = false;
  int depth = 0;
  removal_levels[0].fd = ::open(path, kOpenDirectory);
  // Gone in between (its case removed it meanwhile) is gone.
  if (removal_levels[0].fd < 0) return errno == ENOENT;
  removal_levels[0].rescan = false;
  depth = 1;
  while (depth > 0) {
    RemovalLevel& level = removal_levels[depth - 1];
    if (monotonic_nanoseconds() >= deadline) break;
    const long n = ::syscall(SYS_getdents64, level.fd, removal_entries, sizeof removal_entries);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && level.rescan) {
      level.rescan = false;
      if (::lseek(level.fd, 0, SEEK_SET) == 0) continue;
    }
    if (n <= 0) {
      // As empty as it gets: close it and remove it from the level above.
      ::close(level.fd);
      --depth;
      if (depth == 0) {
        gone = ::rmdir(path) == 0 || errno == ENOENT;
      } else {
        ::unlinkat(removal_levels[depth - 1].fd, level.name, AT_REMOVEDIR);
        removal_levels[depth - 1].rescan = true;
      }
      continue;
    }
    bool descended = false;
    for (long at = 0; at < n && !descended;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(removal_entries + at);
      at += entry->length;
      const char* name = removal_entries + (at - entry->length) + offsetof(DirectoryEntry, name);
      if (is_dot_or_dot_dot(name)) continue;
      if (::unlinkat(level.fd, name, 0) == 0 || errno == ENOENT) continue;
      if (errno != EISDIR && errno != EPERM) continue;
      if (::unlinkat(level.fd, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY || depth == kMaxDepth) continue;
      const int child = ::openat(level.fd, name, kOpenDirectory);
      if (child < 0) continue;
      RemovalLevel& next = removal_levels[depth];
      next.fd = child;
      next.rescan = false;
      std::size_t length = 0;
      while (name[length] != '\0' && length < NAME_MAX) {
        next.name[length] = name[length];
        ++length;
      }
      next.name[length] = '\0';
      level.rescan = true;
      ++depth;
      descended = true;
    }
  }
  while (depth > 0) ::close(removal_levels[--depth].fd);
  return gone;
}

// Appends the suffix to `folder` in the remover's buffer.
const char* lock_path_of(const char* folder) {
  std::size_t length = 0;
  while (folder[length] != '\0' && length < kPathRoom - 1) {
    removal_lock_path[length] = folder[length];
    ++length;
  }
  for (const char* suffix = kOwnerLockSuffix; *suffix != '\0'; ++suffix) removal_lock_path[length++] = *suffix;
  removal_lock_path[length] = '\0';
  return removal_lock_path;
}

}  // namespace

bool note_owned_folder(const char* folder, int lock_fd) noexcept {
  const std::size_t length = std::strlen(folder);
  if (length == 0 || length >= kPathRoom) return false;
  std::lock_guard lock(folder_slots_mutex);
  FolderSlots* chunk = &first_folder_slots;
  for (;;) {
    for (FolderSlot& slot : chunk->slots) {
      if (slot.state.load() != kSlotFree) continue;
      slot.state.store(kSlotBusy);
      // The slot is claimed before the flag is read, and the remover sets
      // the flag before it reads the slots: either it skips this slot, or
      // nothing is written to it.
      if (removing_folders.load()) {
        slot.state.store(kSlotFree);
        return false;
      }
      std::memcpy(slot.path, folder, length + 1);
      slot.lock_fd = lock_fd;
      slot.state.store(kSlotNoted);
      return true;
    }
    FolderSlots* next = chunk->next.load();
    if (next == nullptr) {
      next = new (std::nothrow) FolderSlots();
      if (next == nullptr) return false;
      chunk->next.store(next);
    }
    chunk = next;
  }
}

void forget_owned_folder(const char* folder) noexcept {
  std::lock_guard lock(folder_slots_mutex);
  for (FolderSlots* chunk = &first_folder_slots; chunk != nullptr; chunk = chunk->next.load()) {
    for (FolderSlot& slot : chunk->slots) {
      if (slot.state.load() != kSlotNoted || std::strcmp(slot.path, folder) != 0) continue;
      const std::size_t length = std::strlen(slot.path);
      char lock_path[kPathRoom + sizeof kOwnerLockSuffix];
      std::memcpy(lock_path, slot.path, length);
      std::memcpy(lock_path + length, kOwnerLockSuffix, sizeof kOwnerLockSuffix);
      // The remover may be reading this slot: leave it as it is, but take
      // the lock file with the folder, which the remover may already have
      // passed by; the lock stays held until the process ends.
      if (removing_folders.load()) {
        if (slot.lock_fd >= 0) ::unlink(lock_path);
        return;
      }
      // The lock file goes while the lock is held, so that no later run
      // takes it for an abandoned one.
      if (slot.lock_fd >= 0) {
        ::unlink(lock_path);
        ::close(slot.lock_fd);
      }
      slot.lock_fd = -1;
      slot.state.store(kSlotFree);
      return;
    }
  }
}

void remove_owned_folders_now() noexcept {
  const long long deadline = monotonic_nanoseconds() + kRemovalBudgetNanoseconds;
  if (removing_folders.exchange(true)) {
    // Another thread removes them: wait for it, a little longer than it may take.
    const timespec pause{0, 5'000'000};
    while (!folders_removed.load() && monotonic_nanoseconds() < deadline + kRemovalBudgetNanoseconds / 2) {
      ::nanosleep(&pause, nullptr);
    }
    return;
  }
  for (FolderSlots* chunk = &first_folder_slots; chunk != nullptr; chunk = chunk->next.load()) {
    for (FolderSlot& slot : chunk->slots) {
      if (slot.state.load() != kSlotNoted) continue;
      // A folder that stays keeps its lock file, for a later run to find.
      if (remove_tree_by(slot.path, deadline) && slot.lock_fd >= 0) ::unlink(lock_path_of(slot.path));
    }
  }
  folders_removed.store(true);
}

void disown_owned_folders() noexcept {
  // As after a removal: noting and forgetting stop, and a removal returns
  // at once.
  removing_folders.store(true);
  folders_removed.store(true);
}

}  // namespace runner
