#pragma once

// Helpers shared by the tests of the golden cases.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/support/environment.hpp"
#include "tests/golden_kivo/case_context.hpp"
#include "tests/golden_kivo/file_system.hpp"
#include "tests/golden_kivo/temp_dir.hpp"

namespace golden::test_support {

// A private directory for one test, removed with all it holds at the end.
class ScratchDir {
 public:
  ScratchDir() {
    TempDir created = create_temp_dir(system_temp_dir(runner::Environment::process()));
    if (created.error != 0) throw std::runtime_error("cannot create a scratch directory");
    path_ = created.path;
  }
  ~ScratchDir() { remove_tree(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Creates and returns <scratch>/<name>.
  std::filesystem::path subdir(std::string_view name) const {
    std::filesystem::path dir = path_ / name;
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  std::filesystem::path path_;
};

inline std::string fake_tool(std::string_view name) { return std::string(FAKE_TOOLS_DIR) + "/" + std::string(name); }

inline std::string built_tool() { return KIVO_BUILT_TOOL; }

// Golden files as the real tool gives them; an override maps a file name to
// its new contents, or to nullopt to leave the file out.
using GoldenOverrides = std::map<std::string, std::optional<std::string>>;

inline void write_golden_files(const std::filesystem::path& dir, const GoldenOverrides& overrides = {}) {
  std::map<std::string, std::optional<std::string>> files = {
      {"cleanup_session_empty.exitcode", "0\n"}, {"deliver.exitcode", "0\n"},
      {"deliver_no_target.exitcode", "1\n"},     {"list_empty.exitcode", "0\n"},
      {"list_empty.stdout", ""},                 {"session_resume_empty.exitcode", "0\n"},
      {"setup.exitcode", "0\n"},                 {"stop_all.exitcode", "0\n"},
      {"stop_nonexistent.exitcode", "0\n"},      {"unknown_cmd.exitcode", "2\n"},
  };
  for (const auto& [name, contents] : overrides) files[name] = contents;
  std::filesystem::create_directories(dir);
  for (const auto& [name, contents] : files) {
    if (contents && write_file(dir / name, *contents) != 0) throw std::runtime_error("cannot write " + name);
  }
}

// The names in directory `dir`.
inline std::vector<std::string> entries_of(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Every byte of the file at `path`.
inline std::string read_bytes(const std::filesystem::path& path) { return read_file(path).bytes; }

// A temporary stdio stream for a recorder's notes, and what was written to it
// (the golden component's own, under the name these tests use).
class NotesFile : public runner::golden::test_support::Notes {
 public:
  std::string contents() const { return text(); }
};

// How a call ended: not at all (passed), or with a case failure.
struct Ending {
  bool failed = false;
  std::string message;
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

template <typename Body>
Ending ending_of(Body&& body) {
  try {
    body();
  } catch (const runner::CaseFailure& failure) {
    return {true, std::string(failure.message()), std::string(failure.position().file), failure.position().line,
            failure.position().column};
  }
  return {};
}

// A case context over a scratch directory: homes go to <scratch>/homes,
// golden files to <scratch>/golden; the environment is a map the test fills.
class ScratchContext {
 public:
  explicit ScratchContext(std::filesystem::path default_tool) {
    environment_.set("TMPDIR", scratch_.subdir("homes").native());
    context_ = CaseContext{&environment_, scratch_.path() / "golden", std::move(default_tool), "bash"};
  }
  ScratchContext(const ScratchContext&) = delete;
  ScratchContext& operator=(const ScratchContext&) = delete;

  const CaseContext& context() const { return context_; }
  CaseContext& context() { return context_; }
  runner::MapEnvironment& environment() { return environment_; }
  std::filesystem::path homes() const { return scratch_.path() / "homes"; }
  const std::filesystem::path& scratch() const { return scratch_.path(); }

 private:
  ScratchDir scratch_;
  runner::MapEnvironment environment_;
  CaseContext context_;
};

}  // namespace golden::test_support
