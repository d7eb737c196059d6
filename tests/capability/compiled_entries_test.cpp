// Descriptions compiled by the system's compiler (tic) into a directory of
// our own: our reader reads them in both formats, ignores the extended
// capabilities that follow the standard sections, and the search and loading
// find them through TERMINFO_DIRS.

#include "runner/expression_checks.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/fixture_case.hpp"
#include "runner/support/case_folder_test_support.hpp"
#include "runner/support/environment.hpp"
#include "runner/terminal/capability_terminal.hpp"
#include "runner/terminal/output_stream.hpp"
#include "runner/terminal/terminfo/capability_entry.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"
#include "runner/terminal/terminfo/capability_load.hpp"
#include "runner/terminal/terminfo/capability_search.hpp"

namespace {

using runner::CapabilityEntry;
using Values = std::map<std::string, std::string, std::less<>>;

// Each case writes a terminal description, has tic compile it into a folder of the fixture, and
// compares what the reader gives back with an entry built by hand. The colour count decides the
// number format tic writes, and in the last case it tells which of two directories the entry came
// from. A case has to compile before it reads, and a second compile replaces the first result.
class CompiledEntriesTest {
 protected:
  // Compiles `source` into dir_ with tic (and `options`); returns false when tic fails.
  bool compile(const std::string& source, const std::string& options = "") {
    const std::filesystem::path file = dir_ / "source.ti";
    // The temporary stream closes at the end of this statement, so the whole text is written
    // before tic opens the file.
    std::ofstream(file) << source;
    const std::string command = "tic " + options + " -o '" + dir_.string() + "' '" + file.string() + "' 2>'" +
                                (dir_ / "tic.log").string() + "'";
    return std::system(command.c_str()) == 0;
  }

  std::uint16_t magic_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Starts as zeros, so a file that cannot be opened gives 0 and the comparison with a magic
    // number fails.
    unsigned char bytes[2] = {};
    in.read(reinterpret_cast<char*>(bytes), 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }

  CapabilityEntry read(const std::filesystem::path& path) {
    auto reading = runner::read_capability_file(path.string());
    if (!reading.entry) {
      // Records the reader's reason without ending the case; the empty entry then fails the
      // caller's comparison as well.
      runner::expect(false, reading.malformed);
      return {};
    }
    return std::move(*reading.entry);
  }

  runner::testing_support::CaseFolder folder_{"compiled_entries_test"};
  // Initialised from folder_, so it must stay declared after it.
  std::filesystem::path dir_ = folder_.path();
};

// A printf format: %s takes the colour count, and each percent sign meant for tic is doubled, so
// %%p1%%d reaches it as %p1%d.
const char* const kSource =
    "hand-made|a hand-made terminal,\n"
    "\tam, xenl,\n"
    "\tcols#80, colors#%s,\n"
    "\tsetaf=\\E[3%%p1%%dm, setab=\\E[4%%p1%%dm, sgr0=\\E[0m, cup=\\E[%%i%%p1%%d;%%p2%%dH,\n";

std::string source(const char* colours) {
  char text[512];
  std::snprintf(text, sizeof text, kSource, colours);
  return text;
}

CapabilityEntry expected(std::int32_t colours) {
  runner::testing_support::NamedEntry entry;
  entry.names = {"hand-made", "a hand-made terminal"};
  entry.booleans = {"am", "xenl"};
  entry.numbers = {{"cols", 80}, {"colors", colours}};
  entry.strings = {
      {"setaf", "\x1B[3%p1%dm"}, {"setab", "\x1B[4%p1%dm"}, {"sgr0", "\x1B[0m"}, {"cup", "\x1B[%i%p1%d;%p2%dH"}};
  return runner::testing_support::entry_of(entry);
}

RUNNER_FIXTURE_CASE(CompiledEntriesTest, compiled_entries_legacy_format) {
  RUNNER_CHECK(compile(source("8")));
  const auto path = dir_ / "h/hand-made";
  RUNNER_EXPECT_EQ(magic_of(path), runner::kLegacyEntryMagic);
  RUNNER_EXPECT_EQ(read(path), expected(8));
}

RUNNER_FIXTURE_CASE(CompiledEntriesTest, compiled_entries_extended_number_format) {
  // 16777216 is above 32767, the largest value a signed 16-bit number can hold, so tic has to use
  // the format with 32-bit numbers.
  RUNNER_CHECK(compile(source("0x1000000")));
  const auto path = dir_ / "h/hand-made";
  RUNNER_EXPECT_EQ(magic_of(path), runner::kExtendedNumberEntryMagic);
  RUNNER_EXPECT_EQ(read(path), expected(0x1000000));
}

RUNNER_FIXTURE_CASE(CompiledEntriesTest, compiled_entries_extended_capabilities_are_not_read) {
  // With -x tic keeps capability names it does not know; without it they would be left out and the
  // case would prove nothing. This text is added after formatting, so its percent signs stay
  // single.
  RUNNER_CHECK(compile(source("256") + "\tXT, Tc, U8#1, Smulx=\\E[4:%p1%dm,\n", "-x"));
  RUNNER_EXPECT_EQ(read(dir_ / "h/hand-made"), expected(256));
}

RUNNER_FIXTURE_CASE(CompiledEntriesTest,
                    compiled_entries_found_and_loaded_through_terminfo_dirs_in_the_letter_and_hex_layouts) {
  RUNNER_CHECK(compile(source("16")));
  const std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directories(other / "68");
  // 68 is the hexadecimal code of the letter h. The copy must come before the next compile, which
  // replaces h/hand-made, so that 16 colours stay here and 8 go there.
  std::filesystem::copy_file(dir_ / "h/hand-made", other / "68/hand-made");
  RUNNER_CHECK(compile(source("8")));  // overwrite the first with 8 colours

  runner::MapEnvironment hex_first(
      Values{{"TERM", "hand-made"}, {"TERMINFO_DIRS", other.string() + ":" + dir_.string()}});
  RUNNER_EXPECT_EQ(runner::find_capability_file("hand-made", hex_first), (other / "68/hand-made").string());
  runner::StdioStream out(stdout);
  RUNNER_EXPECT_EQ(runner::CapabilityTerminal(out, runner::load_capability_entry(hex_first).value()).colour_count(),
                   16);

  runner::MapEnvironment letter_first(
      Values{{"TERM", "hand-made"}, {"TERMINFO_DIRS", dir_.string() + ":" + other.string()}});
  RUNNER_EXPECT_EQ(runner::load_capability_entry(letter_first), expected(8));
}

}  // namespace
