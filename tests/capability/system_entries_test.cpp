// Every compiled description in the system's terminal database, read by our
// reader and by the system's terminal library: the same names and standard
// capabilities, the same colour count, and the same bytes for "setaf" with
// colours 0 to 15 and for the reset string.

#include "runner/expression_checks.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runner/note.hpp"
#include "runner/terminal/capability_terminal.hpp"
#include "runner/terminal/terminfo/capability_entry.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"
#include "runner/terminal/terminfo/capability_expand.hpp"
#include "tests/capability/terminal_library.hpp"

namespace {

using differential::library_expand;
using differential::library_read_file;
using runner::CapabilityEntry;

const std::array<const char*, 3> kSystemDirectories = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// Every file (or link to one) one level below a system directory.
std::vector<std::filesystem::path> system_entry_files() {
  std::vector<std::filesystem::path> files;
  for (const char* root : kSystemDirectories) {
    std::error_code error;
    for (const auto& letter : std::filesystem::directory_iterator(root, error)) {
      if (!letter.is_directory()) continue;
      for (const auto& file : std::filesystem::directory_iterator(letter.path())) {
        if (file.is_regular_file()) files.push_back(file.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string joined_names(const CapabilityEntry& entry) {
  std::string text;
  for (const std::string& name : entry.names) text += (text.empty() ? "" : "|") + name;
  return text;
}

// Our expansion, or "<error: message>".
std::string our_expansion(const std::string& capability, std::span<const std::int32_t> parameters) {
  auto expansion = runner::expand_capability(capability, parameters);
  if (!expansion.ok()) return "<error: " + expansion.error + ">";
  return expansion.text;
}

std::string library_expansion(const std::string& capability, std::span<const std::int32_t> parameters) {
  auto expansion = library_expand(capability.c_str(), parameters);
  return expansion ? *expansion : "<no string>";
}

// Entries whose reset string the library expands although it pops an empty
// stack ("%!" with nothing pushed): ours refuses it, so a report on such a
// terminal fails when it resets the colour. Each is checked to still differ.
struct KnownResetDifference {
  const char* entry;
  const char* ours;
  const char* library;
};
const std::array<KnownResetDifference, 3> kKnownResetDifferences = {{
    {"tek4107", "<error: stack is empty>",
     "\x1B"
     "1\x1B[m$<2>\x1B"
     "0"},
    {"tek4109", "<error: stack is empty>",
     "\x1B"
     "1\x1B[m$<2>\x1B"
     "0"},
    {"tek4207-s", "<error: stack is empty>",
     "\x1B"
     "1\x1B[m$<2>\x1B"
     "0"},
}};

const KnownResetDifference* known_reset_difference(const std::filesystem::path& file) {
  for (const KnownResetDifference& known : kKnownResetDifferences) {
    if (file.filename() == known.entry) return &known;
  }
  return nullptr;
}

// The first of the reset strings the entry has, as CapabilityTerminal picks it.
const std::string* reset_string(const std::map<std::string, std::string, std::less<>>& strings) {
  for (const char* name : {"sgr0", "sgr", "op"}) {
    auto found = strings.find(name);
    if (found != strings.end()) return &found->second;
  }
  return nullptr;
}

RUNNER_CASE(system_entries_every_entry_reads_and_expands_as_the_library_does) {
  const std::vector<std::filesystem::path> files = system_entry_files();
  // The full database has about 2,900 entries; a machine without it fails
  // here rather than comparing a handful.
  RUNNER_CHECK_GT(files.size(), 2500u, "install the full terminal database (ncurses-term)");

  std::size_t compared = 0;
  std::size_t with_colours = 0;
  std::size_t known_differences = 0;
  for (const std::filesystem::path& file : files) {
    auto note = runner::note(file.string());
    auto ours = runner::read_capability_file(file.string());
    auto theirs = library_read_file(file.string());
    RUNNER_CHECK(theirs.has_value());
    if (!ours.entry) runner::fail("ours refused it: " + std::string(ours.malformed));
    const CapabilityEntry& entry = *ours.entry;
    const runner::testing_support::NamedEntry named = runner::testing_support::named_entry(entry);

    RUNNER_EXPECT_EQ(joined_names(entry), theirs->names);
    using Booleans = std::set<std::string, std::less<>>;
    RUNNER_EXPECT_EQ(named.booleans, Booleans(theirs->booleans.begin(), theirs->booleans.end()));
    RUNNER_EXPECT_EQ(named.numbers, (std::map<std::string, std::int32_t, std::less<>>(theirs->numbers.begin(),
                                                                                      theirs->numbers.end())));
    const std::map<std::string, std::string, std::less<>> their_strings(theirs->strings.begin(), theirs->strings.end());
    RUNNER_EXPECT_EQ(named.strings, their_strings);

    // The colour count as the terminal derives it, from the library's values.
    const bool can_colour = their_strings.contains("setaf") && their_strings.contains("setab");
    std::int32_t their_colours = 0;
    for (const auto& [name, value] : theirs->numbers) {
      if (name == "colors" && can_colour) their_colours = value;
    }
    runner::StdioStream unused(stdout);
    RUNNER_EXPECT_EQ(runner::CapabilityTerminal(unused, entry).colour_count(), their_colours);

    if (can_colour) {
      ++with_colours;
      for (std::int32_t colour = 0; colour < 16; ++colour) {
        const std::array<std::int32_t, 1> parameter{colour};
        {
          auto note = runner::note("setaf ", colour);
          RUNNER_EXPECT_EQ(our_expansion(named.strings.at("setaf"), parameter),
                           library_expansion(their_strings.at("setaf"), parameter));
        }
      }
    }
    const std::string* ours_reset = reset_string(named.strings);
    const std::string* their_reset = reset_string(their_strings);
    RUNNER_CHECK_EQ(ours_reset == nullptr, their_reset == nullptr);
    if (ours_reset != nullptr) {
      if (const KnownResetDifference* known = known_reset_difference(file)) {
        RUNNER_EXPECT_EQ(our_expansion(*ours_reset, {}), known->ours);
        RUNNER_EXPECT_EQ(library_expansion(*their_reset, {}), known->library);
        ++known_differences;
      } else {
        RUNNER_EXPECT_EQ(our_expansion(*ours_reset, {}), library_expansion(*their_reset, {}));
      }
    }
    ++compared;
  }
  RUNNER_EXPECT_EQ(known_differences, kKnownResetDifferences.size());
  std::printf("compared %zu entries (%zu with setaf and setab)\n", compared, with_colours);
}

}  // namespace
