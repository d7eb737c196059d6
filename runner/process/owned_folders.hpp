#pragma once

namespace runner {

// The suffix that names the lock file beside a folder made for a case: the
// folder's owner holds a lock on `<folder>` + this suffix for as long as the
// folder is its own, so that a later run can tell a folder whose owner is
// gone (killed) from one in use.
inline constexpr char kOwnerLockSuffix[] = ".lock";

// The folders this process made for cases (sandboxes and homes), kept where
// a signal handler can read them: a second interrupt removes them at once,
// with no lock taken and no memory allocated. Noting and forgetting are safe
// from many threads; once remove_owned_folders_now has begun, a folder is
// neither noted nor forgotten any more (the process is ending).

// Notes the absolute path `folder` and the descriptor `lock_fd` of its owner
// lock (or -1). False when it could not be noted (no memory, the process is
// ending, or the path is too long); the caller keeps the descriptor then.
bool note_owned_folder(const char* folder, int lock_fd) noexcept;

// The noted `folder` is gone: removes its lock file, releases the lock and
// forgets the folder. Nothing for a folder that was never noted.
void forget_owned_folder(const char* folder) noexcept;

// Removes every noted folder with all it holds, and its lock file, using
// async-signal-safe calls only and spending a fraction of a second at most;
// what is left then stays. A second caller waits until the first is done.
void remove_owned_folders_now() noexcept;

// For a child forked from this process that runs on without exec (an
// expected death): the noted folders are the parent's, so from now on
// nothing is noted, forgotten or removed in this process. Async-signal-safe.
void disown_owned_folders() noexcept;

}  // namespace runner
