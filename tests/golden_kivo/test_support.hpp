#pragma once

// Helpers shared by the tests of the golden cases.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "case_context.hpp"
#include "environment.hpp"
#include "file_system.hpp"
#include "runner/case_failure.hpp"

namespace golden::test_support {

// What a run of the golden library gives.
using RunOutcome = runner::Result<runner::golden::Outcome, runner::golden::RunError>;

// A private directory for one test, removed with all it holds at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (system_temp_dir(Environment::process()) / "golden_cases_test.XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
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
      {"cleanup_session_empty.exitcode", "0\n"},
      {"deliver.exitcode", "0\n"},
      {"deliver_no_target.exitcode", "1\n"},
      {"list_empty.exitcode", "0\n"},
      {"list_empty.stdout", ""},
      {"session_resume_empty.exitcode", "0\n"},
      {"setup.exitcode", "0\n"},
      {"stop_all.exitcode", "0\n"},
      {"stop_nonexistent.exitcode", "0\n"},
      {"unknown_cmd.exitcode", "2\n"},
  };
  for (const auto& [name, contents] : overrides) files[name] = contents;
  std::filesystem::create_directories(dir);
  for (const auto& [name, contents] : files) {
    if (contents && !write_file(dir / name, *contents)) throw std::runtime_error("cannot write " + name);
  }
}

// The names in directory `dir`.
inline std::vector<std::string> entries_of(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Every byte of the file at `path`; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) { return read_file(path).value_or(std::string()); }

// A temporary stdio stream for the notes of a recording mode, and what was
// written to it.
class NotesFile {
 public:
  NotesFile() : stream_(std::tmpfile()) {
    if (stream_ == nullptr) throw std::runtime_error("cannot open a temporary file");
  }
  ~NotesFile() { std::fclose(stream_); }
  NotesFile(const NotesFile&) = delete;
  NotesFile& operator=(const NotesFile&) = delete;

  std::FILE* stream() const { return stream_; }
  std::string contents() const {
    std::fflush(stream_);
    std::rewind(stream_);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stream_)) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* stream_;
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

// How `body` ends on a thread of its own. A case keeps the process groups
// of the tools it ran, and the homes they may write to, until it ends; on a
// thread that runs no case, both go as soon as their owner does, so that a
// test can see them gone.
template <typename Body>
Ending ending_outside_a_case(Body&& body) {
  Ending ending;
  std::thread([&] { ending = ending_of(body); }).join();
  return ending;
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
  MapEnvironment& environment() { return environment_; }
  std::filesystem::path homes() const { return scratch_.path() / "homes"; }
  const std::filesystem::path& scratch() const { return scratch_.path(); }

 private:
  ScratchDir scratch_;
  MapEnvironment environment_;
  CaseContext context_;
};

}  // namespace golden::test_support
