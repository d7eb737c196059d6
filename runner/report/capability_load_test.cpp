/*
 * Checks which capability entry is loaded for a given environment, and what the built-in entry
 * makes a terminal write. The fixture writes one readable and one unreadable entry to a folder of
 * its own, and env() points the lookup there through a map, so the process's real environment is
 * not changed. The last test needs no files: it drives a CapabilityTerminal over a recording
 * stream and compares the bytes.
 */
#include "runner/report/capability_load.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runner/report/capability_entry_test_support.hpp"
#include "runner/report/capability_terminal.hpp"
#include "runner/report/terminal_test_support.hpp"

namespace runner {
namespace {

using testing_support::EventLog;
using testing_support::image_of;
using testing_support::RecordingStream;

class LoadCapabilityEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("capability_load_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left under the same name.
    std::filesystem::remove_all(dir_);
    // Entries are filed under the first letter of their name: "good" in g, "bad" in b.
    std::filesystem::create_directories(dir_ / "g");
    std::filesystem::create_directories(dir_ / "b");
    entry_.names = {"good"};
    entry_.numbers = {{"colors", 16}};
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    std::ofstream(dir_ / "g/good", std::ios::binary) << image_of(entry_, kLegacyEntryMagic).bytes();
    std::ofstream(dir_ / "b/bad", std::ios::binary) << "not an entry";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The environment with TERMINFO_DIRS at the test directory.
  MapEnvironment env(std::map<std::string, std::string, std::less<>> values) {
    values["TERMINFO_DIRS"] = dir_.string();
    return MapEnvironment(std::move(values));
  }

  std::filesystem::path dir_;
  CapabilityEntry entry_;
};

TEST_F(LoadCapabilityEntryTest, ReadsTheEntryThatTermNames) {
  // MSYSCON would allow the built-in entry here, so this also shows that a readable file comes
  // first.
  EXPECT_EQ(load_capability_entry(env({{"TERM", "good"}, {"MSYSCON", "mintty.exe"}})), entry_);
}

TEST_F(LoadCapabilityEntryTest, TheBuiltInEntryOnlyUnderMinttyWhenTermNamesNoUsableEntry) {
  struct Row {
    std::map<std::string, std::string, std::less<>> values;
    bool builtin;
  };
  // The MSYSCON value has to match exactly: neither "mintty" nor the upper-case spelling brings
  // the built-in entry. An empty TERM still counts as set, unlike a missing one.
  for (const Row& row : {Row{{{"TERM", "missing"}, {"MSYSCON", "mintty.exe"}}, true},
                         Row{{{"TERM", "bad"}, {"MSYSCON", "mintty.exe"}}, true},
                         Row{{{"TERM", ""}, {"MSYSCON", "mintty.exe"}}, true},
                         Row{{{"TERM", "missing"}, {"MSYSCON", "mintty"}}, false},
                         Row{{{"TERM", "missing"}, {"MSYSCON", "MINTTY.EXE"}}, false},
                         Row{{{"TERM", "missing"}}, false},
                         Row{{{"TERM", "bad"}}, false},
                         // Without TERM (or with one that is not text) nothing else is tried.
                         Row{{{"MSYSCON", "mintty.exe"}}, false},
                         Row{{{"TERM", "good\xFF"}, {"MSYSCON", "mintty.exe"}}, false}}) {
    auto loaded = load_capability_entry(env(row.values));
    if (row.builtin) {
      EXPECT_EQ(loaded, builtin_capability_entry());
    } else {
      EXPECT_EQ(loaded, std::nullopt);
    }
  }
}

TEST(BuiltinCapabilityEntry, ColoursGreenAndResets) {
  const CapabilityEntry& entry = builtin_capability_entry();
  EXPECT_EQ(entry.names, std::vector<std::string>{"cygwin"});
  EXPECT_TRUE(entry.booleans.empty());
  EXPECT_EQ(entry.strings.at("bold"), "\x1B[1m");
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry);
  EXPECT_EQ(terminal.colour_count(), 8);
  EXPECT_TRUE(terminal.set_foreground(Colour::Green));
  // With 8 colours, 11 comes out as 11 - 8 = 3, hence the 33 in the bytes below.
  EXPECT_TRUE(terminal.set_foreground(static_cast<Colour>(11)));
  EXPECT_TRUE(terminal.reset());
  EXPECT_EQ(out.bytes(), "\x1B[32m\x1B[33m\x1B[0m");
}

}  // namespace
}  // namespace runner
