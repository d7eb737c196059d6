/*
 * Turns error codes into one-line texts and wraps them in IoError. A std::error_code is first
 * sorted by category: operating-system codes get the number, kind and strerror text, others their
 * category's own message. IoError keeps the code beside the rendered text, and its two factories
 * pair a private category with a message from the caller.
 */
#include "runner/support/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace runner {

std::string_view os_error_kind(int code) {
  switch (code) {
    case ENOENT: return "NotFound";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case ECONNREFUSED: return "ConnectionRefused";
    case ECONNRESET: return "ConnectionReset";
    case ECONNABORTED: return "ConnectionAborted";
    case ENOTCONN: return "NotConnected";
    case EADDRINUSE: return "AddrInUse";
    case EADDRNOTAVAIL: return "AddrNotAvailable";
    case EPIPE: return "BrokenPipe";
    case EEXIST: return "AlreadyExists";
    // EWOULDBLOCK shares this value on Linux, where a case label of its own would be a duplicate
    // and fail to compile.
    case EAGAIN: return "WouldBlock";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case ENOTEMPTY: return "DirectoryNotEmpty";
    case EROFS: return "ReadOnlyFilesystem";
    case ELOOP: return "FilesystemLoop";
    case ESTALE: return "StaleNetworkFileHandle";
    case EINVAL: return "InvalidInput";
    case ETIMEDOUT: return "TimedOut";
    case ENOSPC: return "StorageFull";
    case ESPIPE: return "NotSeekable";
    case EDQUOT: return "QuotaExceeded";
    case EFBIG: return "FileTooLarge";
    case EBUSY: return "ResourceBusy";
    case ETXTBSY: return "ExecutableFileBusy";
    case EDEADLK: return "Deadlock";
    case EXDEV: return "CrossesDevices";
    case EMLINK: return "TooManyLinks";
    case ENAMETOOLONG: return "InvalidFilename";
    case E2BIG: return "ArgumentListTooLong";
    case EINTR: return "Interrupted";
    case ENOSYS: return "Unsupported";
    case ENOMEM: return "OutOfMemory";
    case ENOEXEC: return "InvalidExecutable";
    default: return "Other";
  }
}

std::string describe_os_error(int code) {
  std::string text = "os error " + std::to_string(code) + " (";
  text += os_error_kind(code);
  text += "): ";
  // strerror may reuse its buffer on a later call, so the text is copied into the result at once.
  text += std::strerror(code);
  return text;
}

std::string describe_os_error(const std::error_code& code) {
  // A value is an errno number only in these two categories. Without the test, invalid_data's
  // code, value 1, would read as EPERM and be described as "os error 1 (PermissionDenied)".
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return describe_os_error(code.value());
  }
  return code.message();
}

IoError::IoError(const std::error_code& code) : std::runtime_error(describe_os_error(code)), code_(code) {}

namespace {

class InvalidDataCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "InvalidData"; }
  std::string message(int) const override { return "invalid data"; }
};

class ListenerFailedCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "ListenerFailed"; }
  std::string message(int) const override { return "listener failed"; }
};

}  // namespace

const std::error_category& invalid_data_category() noexcept {
  // An error_code holds a pointer to its category, and categories compare by address, so there
  // must be a single object that outlives the codes made with it.
  static const InvalidDataCategory category;
  return category;
}

IoError IoError::invalid_data(std::string_view message) {
  // Takes the private constructor, since the public one would render the category's fixed "invalid
  // data" and lose `message`.
  return IoError(std::error_code(1, invalid_data_category()), "InvalidData: " + std::string(message));
}

IoError IoError::listener_failed(std::string_view message) {
  // Local to this function, so unlike invalid_data's category it has no accessor to compare a code
  // against.
  static const ListenerFailedCategory category;
  return IoError(std::error_code(1, category), "ListenerFailed: " + std::string(message));
}

}  // namespace runner
