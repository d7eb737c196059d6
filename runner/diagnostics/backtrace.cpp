/*
 * Decides whether failures carry a backtrace, captures the calling thread's stack as raw
 * addresses, and turns those into text in a separate, later step.
 */
#include "runner/diagnostics/backtrace.hpp"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <optional>
#include <string>

#include "runner/diagnostics/demangle.hpp"
#include "runner/support/environment.hpp"

namespace runner {

bool backtraces_enabled(const Environment& environment) {
  std::optional<std::string> value = environment.get("BACKTRACE");
  return value && *value != "0";
}

std::vector<void*> capture_backtrace() {
  // Frames beyond the first 128 are dropped.
  void* frames[128];
  const int count = ::backtrace(frames, 128);
  return std::vector<void*>(frames, frames + (count > 0 ? count : 0));
}

std::string render_backtrace(const std::vector<void*>& frames) {
  std::string text = "stack backtrace:\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char index[32];
    // The index is right-aligned to four places: frame 7 starts with "   7: ".
    std::snprintf(index, sizeof index, "%4zu: ", i);
    text += index;
    // Zeroed so that dli_fname is null, and no file is printed, when dladdr finds nothing.
    Dl_info info{};
    if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr) {
      text += demangle(info.dli_sname);
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", frames[i]);
      text += address;
      if (info.dli_fname != nullptr) {
        text += " in ";
        text += info.dli_fname;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace runner
