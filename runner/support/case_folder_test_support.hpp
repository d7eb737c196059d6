#pragma once

// Test support: a scratch folder for the running case. Used only by the
// *_test.cpp files.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/declare.hpp"

namespace runner::testing_support {

// A fresh, empty folder under the system's temporary folder, named after
// `prefix`, this process and the running case, and removed with what it
// holds when the object goes. Two cases, or two runs at once, never share one.
class CaseFolder {
 public:
  explicit CaseFolder(std::string_view prefix) : path_(std::filesystem::temp_directory_path() / name(prefix)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  CaseFolder(const CaseFolder&) = delete;
  CaseFolder& operator=(const CaseFolder&) = delete;
  ~CaseFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  // `prefix`_<pid>_<case name>, the case name's characters other than
  // letters and digits made '_' (a table row's "::", a quote).
  static std::string name(std::string_view prefix) {
    std::string text(prefix);
    text += "_" + std::to_string(::getpid()) + "_";
    for (char c : std::string_view(current_case_name())) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      text += plain ? c : '_';
    }
    return text;
  }

  std::filesystem::path path_;
};

}  // namespace runner::testing_support
