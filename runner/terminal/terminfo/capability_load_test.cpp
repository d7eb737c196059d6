/*
 * Checks which description load_capability_entry settles on for a given environment, using real
 * files in a case folder. The fixture writes one usable and one unusable entry and points
 * TERMINFO_DIRS at them; the cases then vary TERM, MSYSCON and the kind of file found. The usable
 * entry has 16 colours and the built-in one 8, so a comparison tells which was chosen. The last
 * case sends the built-in entry through a CapabilityTerminal and compares the bytes written.
 */
#include "runner/terminal/terminfo/capability_load.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/note.hpp"
#include "runner/support/case_folder_test_support.hpp"
#include "runner/terminal/capability_terminal.hpp"
#include "runner/terminal/terminal_test_support.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"

namespace runner {
namespace {

using testing_support::entry_of;
using testing_support::EventLog;
using testing_support::image_of;
using testing_support::named_entry;
using testing_support::RecordingStream;

// A FIFO at `path` whose writer hands `bytes` to the first reader and closes.
// The writer waits on a thread; the destructor releases it if nobody read.
class FeedingFifo {
 public:
  // The FIFO is made before the thread starts, so the writer's open finds it. When mkfifo fails,
  // the exception leaves before there is a thread to join.
  FeedingFifo(std::filesystem::path path, std::string bytes) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::system_error(errno, std::system_category(), "mkfifo");
    writer_ = std::thread([this, bytes = std::move(bytes)] {
      const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
      if (fd < 0) return;
      [[maybe_unused]] const ssize_t written = write(fd, bytes.data(), bytes.size());
      close(fd);
    });
  }
  // The thread reads path_ through this, so the object must stay where it was built.
  FeedingFifo(const FeedingFifo&) = delete;
  FeedingFifo& operator=(const FeedingFifo&) = delete;
  ~FeedingFifo() {
    // Opening for reading lets a writer still waiting in open go on; O_NONBLOCK keeps this open
    // from waiting in turn when the writer has already finished.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The join comes before the close, so that a late write still has a reader. Nothing drains the
    // pipe here, so the bytes must fit in its buffer.
    writer_.join();
    if (reader >= 0) close(reader);
  }

 private:
  std::filesystem::path path_;
  std::thread writer_;
};

class LoadCapabilityEntryTest {
 protected:
  void set_up() {
    std::filesystem::create_directories(dir_ / "g");
    std::filesystem::create_directories(dir_ / "b");
    testing_support::NamedEntry named;
    named.names = {"good"};
    named.numbers = {{"colors", 16}};
    entry_ = entry_of(named);
    std::ofstream(dir_ / "g/good", std::ios::binary) << image_of(entry_, kLegacyEntryMagic).bytes();
    std::ofstream(dir_ / "b/bad", std::ios::binary) << "not an entry";
  }

  // The environment with TERMINFO_DIRS at the test directory.
  MapEnvironment env(std::map<std::string, std::string, std::less<>> values) {
    // Replaces any value the caller gave. It also keeps the home and system directories out of the
    // search, so descriptions installed on the machine cannot change a result.
    values["TERMINFO_DIRS"] = dir_.string();
    return MapEnvironment(std::move(values));
  }

  // Declared before dir_, which is initialised from it.
  testing_support::CaseFolder folder_{"capability_load_test"};
  std::filesystem::path dir_ = folder_.path();
  CapabilityEntry entry_;
};

// MSYSCON is set as well, to show that a usable file wins over the built-in entry.
RUNNER_FIXTURE_CASE(LoadCapabilityEntryTest, capability_load_reads_the_entry_that_term_names) {
  RUNNER_EXPECT_EQ(load_capability_entry(env({{"TERM", "good"}, {"MSYSCON", "mintty.exe"}})), entry_);
}

RUNNER_FIXTURE_CASE(LoadCapabilityEntryTest,
                    capability_load_the_built_in_entry_only_under_mintty_when_term_names_no_usable_entry) {
  struct Row {
    std::map<std::string, std::string, std::less<>> values;
    bool builtin;
  };
  // "missing" has no file, "bad" has one that does not load, and "" cannot name an entry; all
  // three lead to the same fallback. MSYSCON must match exactly, so a missing ".exe" or upper-case
  // letters give nothing.
  for (const Row& row :
       {Row{{{"TERM", "missing"}, {"MSYSCON", "mintty.exe"}}, true},
        Row{{{"TERM", "bad"}, {"MSYSCON", "mintty.exe"}}, true}, Row{{{"TERM", ""}, {"MSYSCON", "mintty.exe"}}, true},
        Row{{{"TERM", "missing"}, {"MSYSCON", "mintty"}}, false},
        Row{{{"TERM", "missing"}, {"MSYSCON", "MINTTY.EXE"}}, false}, Row{{{"TERM", "missing"}}, false},
        Row{{{"TERM", "bad"}}, false},
        // Without TERM (or with one that is not text) nothing else is tried.
        Row{{{"MSYSCON", "mintty.exe"}}, false}, Row{{{"TERM", "good\xFF"}, {"MSYSCON", "mintty.exe"}}, false}}) {
    auto loaded = load_capability_entry(env(row.values));
    if (row.builtin) {
      RUNNER_EXPECT_EQ(loaded, builtin_capability_entry());
    } else {
      RUNNER_EXPECT_EQ(loaded, std::nullopt);
    }
  }
}

RUNNER_FIXTURE_CASE(LoadCapabilityEntryTest,
                    capability_load_a_candidate_that_is_not_a_regular_file_fails_to_load_and_ends_the_search) {
  // TERMINFO comes before TERMINFO_DIRS, whose g/good is usable; the FIFO
  // would hand over that same entry to anyone who read it.
  const std::filesystem::path candidate = dir_ / "first/g/good";
  // Just the parent is made here, since each round puts its own kind of file at the candidate
  // path.
  std::filesystem::create_directories(candidate.parent_path());
  const std::string good_bytes = image_of(entry_, kLegacyEntryMagic).bytes();
  const std::string terminfo = (dir_ / "first").string();
  enum class Kind { Fifo, Directory, Device };
  struct Row {
    const char* what;
    Kind kind;
  };
  for (const auto& [what, kind] :
       {Row{"FIFO", Kind::Fifo}, Row{"directory", Kind::Directory}, Row{"device", Kind::Device}}) {
    // Both settings are needed: with mintty the result must be the built-in entry, without it
    // nothing. In either case entry_ would show that the FIFO was read or the search went on to
    // g/good.
    for (bool mintty : {true, false}) {
      std::optional<FeedingFifo> fifo;
      switch (kind) {
        case Kind::Fifo: fifo.emplace(candidate, good_bytes); break;
        case Kind::Directory: std::filesystem::create_directory(candidate); break;
        case Kind::Device: std::filesystem::create_symlink("/dev/null", candidate); break;
      }
      auto values = mintty ? env({{"TERM", "good"}, {"TERMINFO", terminfo}, {"MSYSCON", "mintty.exe"}})
                           : env({{"TERM", "good"}, {"TERMINFO", terminfo}});
      // Falls back exactly as for a description that fails to load.
      const std::optional<CapabilityEntry> expected = mintty ? std::optional(builtin_capability_entry()) : std::nullopt;
      {
        auto note = runner::note(what, (mintty ? " under mintty" : ""));
        RUNNER_EXPECT_EQ(load_capability_entry(values), expected);
      }
      // The destructor opens the FIFO by its path, so it has to run before the path is removed. In
      // the other order a writer that nobody read from would keep waiting, and the join with it.
      fifo.reset();
      // Frees the path for the next round; for the device it removes the link, not /dev/null
      // itself.
      std::filesystem::remove_all(candidate);
    }
  }
}

RUNNER_CASE(capability_load_builtin_capability_entry_colours_green_and_resets) {
  const CapabilityEntry& entry = builtin_capability_entry();
  RUNNER_EXPECT_EQ(entry.names, std::vector<std::string>{"cygwin"});
  RUNNER_EXPECT(named_entry(entry).booleans.empty());
  RUNNER_EXPECT_EQ(named_entry(entry).strings.at("bold"), "\x1B[1m");
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry);
  RUNNER_EXPECT_EQ(terminal.colour_count(), 8);
  RUNNER_EXPECT(terminal.set_foreground(Colour::Green));
  // 11 lies past the eight colours and is written as 11 - 8 = 3, hence "\x1B[33m" below.
  RUNNER_EXPECT(terminal.set_foreground(static_cast<Colour>(11)));
  RUNNER_EXPECT(terminal.reset());
  RUNNER_EXPECT_EQ(out.bytes(), "\x1B[32m\x1B[33m\x1B[0m");
}

}  // namespace
}  // namespace runner
