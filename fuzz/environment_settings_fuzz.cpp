// Every environment variable the runner reads, on arbitrary values. A value
// that is not valid UTF-8 counts as unset. The numbers follow the number
// rule; a malformed TEST_SHUFFLE_SEED, TEST_THREADS or time-limit pair is
// refused with exactly its message, which the variable functions return
// as the failure that ends the process; the switches are on for anything but "0";
// MIN_STACK is a number of bytes or the default; the capability search
// visits the directories that TERMINFO, TERMINFO_DIRS and HOME name, in
// their order; TERM loads the entry its candidate files hold, or the
// built-in one for MSYSCON "mintty.exe".
//
// Input: one selector byte, then the value (for the directory and terminal
// variables, several values separated by NUL bytes).

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/reference_number.hpp"
#include "fuzz/reference_utf8.hpp"
#include "runner/diagnostics/backtrace.hpp"
#include "runner/support/environment.hpp"
#include "runner/cli/environment_settings.hpp"
#include "runner/terminal/terminfo/capability_entry.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"
#include "runner/terminal/terminfo/capability_load.hpp"
#include "runner/terminal/terminfo/capability_search.hpp"
#include "runner/threads/stack_size.hpp"

using fuzz::require;
using runner::MapEnvironment;
using runner::ThresholdPair;

namespace {

namespace fs = std::filesystem;

// A directory with one compiled entry, "fuzzterm", for the TERM checks.
fs::path planted_directory;
// The home directory of the user, for an unset or empty HOME.
std::optional<std::string> account_home;

// UTF-8 validity is decided here by fuzz::code_points, not by the runner, so an expectation built
// on it does not repeat the runner's own verdict.
bool valid(std::string_view value) { return fuzz::code_points(value).has_value(); }

// Gives at least one field, so callers may use fields[0] unchecked: an empty payload gives one
// empty field, and "a" followed by a NUL gives "a" and an empty one.
std::vector<std::string> split_at_nul(std::string_view payload) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    const std::size_t nul = payload.find('\0', at);
    // At the last field nul is npos, so the count nul - at reaches past the end and substr cuts it
    // to what is left.
    fields.emplace_back(payload.substr(at, nul - at));
    if (nul == std::string_view::npos) return fields;
    at = nul + 1;
  }
}

// Null stands for a successful reading. Otherwise the pointer refers into the reading itself, so
// it must be called on a result that outlives the use of the message.
template <typename T>
const std::string* message_of(const runner::Result<T, runner::Fatal>& reading) {
  return reading ? nullptr : &reading.error().message;
}

// The same value is tried under each of the three names. Only the exact text "0" switches off: an
// empty value or "00" is valid text that differs from it and so counts as on.
void check_switches(const std::string& value) {
  for (const char* name : {"UNSTABLE_BOOTSTRAP", "TEST_NOCAPTURE", "TEST_SHUFFLE"}) {
    const MapEnvironment environment({{name, value}});
    const std::optional<std::string> setting = runner::setting_variable(environment, name);
    require(setting == (valid(value) ? std::optional<std::string>(value) : std::nullopt), "setting value");
    require(runner::switch_variable(environment, name) == (valid(value) && value != "0"), "switch value");
    require(!runner::switch_variable(MapEnvironment(), name), "unset switch is on");
  }
}

// Checks two layers. read_shuffle_seed gets the raw bytes and must quote them in its message even
// when they are not UTF-8; shuffle_seed_variable must first drop such a value as unset.
void check_shuffle_seed(const std::string& value) {
  const auto reading = runner::read_shuffle_seed(value);
  const std::optional<std::uint64_t> expected = fuzz::number_value(value, UINT64_MAX);
  if (expected) {
    require(reading && *reading == *expected, "seed value");
  } else {
    require(message_of(reading) != nullptr &&
                *message_of(reading) == "TEST_SHUFFLE_SEED is `" + value + "`, should be a number.",
            "seed message");
  }
  const auto variable = runner::shuffle_seed_variable(MapEnvironment({{"TEST_SHUFFLE_SEED", value}}));
  // This case has to come before the others: bytes that are not text make the direct reader fail,
  // yet the variable function must succeed and hold no seed.
  if (!valid(value)) {
    require(variable == runner::Result<std::optional<std::uint64_t>, runner::Fatal>(std::nullopt),
            "seed that is not text is read");
  } else if (expected) {
    require(variable == runner::Result<std::optional<std::uint64_t>, runner::Fatal>(expected), "seed variable");
  } else {
    require(message_of(variable) != nullptr && *message_of(variable) == *message_of(reading), "seed variable message");
  }
}

void check_thread_count(const std::string& value) {
  const auto reading = runner::read_thread_count(value);
  std::optional<std::uint64_t> expected = fuzz::number_value(value, SIZE_MAX);
  // Zero passes the number rule but is no usable thread count, so it is expected to fail with the
  // same message as text that is no number.
  if (expected == 0u) expected.reset();
  if (expected) {
    require(reading && *reading == *expected, "thread count value");
  } else {
    require(message_of(reading) != nullptr &&
                *message_of(reading) == "TEST_THREADS is `" + value + "`, should be a positive integer.",
            "thread count message");
  }
  const auto variable = runner::thread_count_variable(MapEnvironment({{"TEST_THREADS", value}}));
  if (!valid(value)) {
    require(variable == runner::Result<std::optional<std::size_t>, runner::Fatal>(std::nullopt),
            "thread count that is not text is read");
  } else if (expected) {
    require(variable == runner::Result<std::optional<std::size_t>, runner::Fatal>(static_cast<std::size_t>(*expected)),
            "thread count variable");
  } else {
    require(message_of(variable) != nullptr && *message_of(variable) == *message_of(reading),
            "thread count variable message");
  }
}

void check_threshold(const char* name, const std::string& value) {
  const auto reading = runner::read_threshold(name, value);
  // Only the first comma separates: "1,2,3" splits into "1" and "2,3", and the second part is then
  // judged as a whole.
  const std::size_t comma = value.find(',');
  std::optional<std::string> message;
  std::optional<std::uint64_t> warn, critical;
  if (comma == std::string::npos) {
    message =
        "Duration variable " + std::string(name) + " expected to have 2 numbers separated by comma, but got " + value;
  } else {
    const std::string warn_part = value.substr(0, comma), critical_part = value.substr(comma + 1);
    warn = fuzz::number_value(warn_part, UINT64_MAX);
    critical = fuzz::number_value(critical_part, UINT64_MAX);
    const std::string not_number =
        "Duration value in variable " + std::string(name) + " is expected to be a number, but got ";
    // The order decides which single message is expected. For "x,y" it is the one about "x", and
    // the two limits are compared only once both are numbers: "9,5" is refused, "5,5" is accepted.
    if (!warn) {
      message = not_number + warn_part;
    } else if (!critical) {
      message = not_number + critical_part;
    } else if (*warn > *critical) {
      message = "Test execution warn time should be less or equal to the critical time";
    }
  }
  const ThresholdPair fallback{std::chrono::milliseconds(7), std::chrono::milliseconds(9)};
  if (message) {
    require(message_of(reading) != nullptr && *message_of(reading) == *message, "time limit message");
    // The direct reader refuses bytes that are not text, but the variable function treats them as
    // unset. That side is covered by check_invalid_threshold_is_unset.
    if (!valid(value)) return;
    const auto variable = runner::threshold_variable(MapEnvironment({{name, value}}), name, fallback);
    require(message_of(variable) != nullptr && *message_of(variable) == *message, "time limit variable message");
    return;
  }
  require(reading.ok(), "valid time limits refused");
  const ThresholdPair* pair = &*reading;
  // Kept exactly up to the longest span that signed 64-bit nanoseconds hold,
  // and capped there.
  const auto longest = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());
  // The cap is 9223372036854 ms, the nanosecond maximum divided by a million and rounded down, so
  // 9223372036855 becomes 9223372036854. The comparison is made unsigned, before the cast, because
  // a number near UINT64_MAX would otherwise turn negative.
  const auto kept = [&](std::uint64_t ms) {
    return static_cast<std::int64_t>(ms < longest ? ms : longest);
  };
  require(pair->warn_time.count() == kept(*warn) && pair->critical_time.count() == kept(*critical),
          "time limit values");
  // Capping keeps the order: two limits above the cap both become the cap and are equal, which
  // still satisfies this.
  require(pair->warn_time <= pair->critical_time, "warn time above critical time");

  if (!valid(value)) return;
  require(runner::threshold_variable(MapEnvironment({{name, value}}), name, fallback) ==
              runner::Result<ThresholdPair, runner::Fatal>(*pair),
          "time limit variable");
}

// Complements check_threshold, which stops early for such values: the result must be a success
// that holds exactly the fallback, not a failure. For valid text it does nothing.
void check_invalid_threshold_is_unset(const char* name, const std::string& value) {
  if (valid(value)) return;
  const ThresholdPair fallback{std::chrono::milliseconds(7), std::chrono::milliseconds(9)};
  require(runner::threshold_variable(MapEnvironment({{name, value}}), name, fallback) ==
              runner::Result<ThresholdPair, runner::Fatal>(fallback),
          "time limit that is not text is read");
}

// No message is expected here: a value that breaks the number rule silently gives the default. "0"
// is a number, so it is expected back as 0 and not replaced by the default.
void check_stack_size(const std::string& value) {
  const std::optional<std::uint64_t> expected = fuzz::number_value(value, SIZE_MAX);
  require(runner::stack_size_setting(MapEnvironment({{"MIN_STACK", value}})) ==
              (expected ? static_cast<std::size_t>(*expected) : runner::default_case_stack_size),
          "MIN_STACK is not read by the number rule");
}

void check_backtrace(const std::string& payload) {
  // An environment value cannot contain a NUL, so only the part before the first one is used;
  // without a NUL, find gives npos and the whole payload is kept. Unlike the switches, this
  // setting has no UTF-8 condition: any bytes other than "0" turn it on.
  const std::string value = payload.substr(0, payload.find('\0'));
  require(runner::backtraces_enabled(MapEnvironment({{"BACKTRACE", value}})) == (value != "0"), "BACKTRACE value");
  require(!runner::backtraces_enabled(MapEnvironment()), "unset BACKTRACE enables backtraces");
}

// Which of TERMINFO, TERMINFO_DIRS and HOME are present: bits of `present`;
// their values are the fields in that order.
void check_directories(unsigned present, const std::vector<std::string>& fields) {
  MapEnvironment environment;
  std::size_t next = 0;
  std::optional<std::string> terminfo, dirs, home;
  for (auto [bit, name, slot] :
       {std::tuple{1u, "TERMINFO", &terminfo}, std::tuple{2u, "TERMINFO_DIRS", &dirs}, std::tuple{4u, "HOME", &home}}) {
    // An absent variable uses up no field. With present 5 and the fields "a" and "b", TERMINFO is
    // "a" and HOME is "b"; a present variable with no field left is set to the empty string.
    if ((present & bit) == 0) continue;
    *slot = next < fields.size() ? fields[next++] : std::string();
    environment.set(name, **slot);
  }

  // The directories as path strings; the home directory's is joined as a
  // filesystem path joins it.
  std::vector<std::string> expected;
  // TERMINFO is expected first and unchanged, even when it is empty or not UTF-8; it adds to the
  // directories below and does not replace them.
  if (terminfo) expected.emplace_back(*terminfo);
  // A valid TERMINFO_DIRS takes the place of both the home and the system directories. One that is
  // not UTF-8 goes to the other branch, as if it were unset.
  if (dirs && valid(*dirs)) {
    // Colons are turned into NULs so that split_at_nul can do the splitting. The fields hold no
    // NUL of their own, having been split at them already. "a::b" gives "a", the default directory
    // and "b"; an empty value gives the default directory alone.
    for (const std::string& element : split_at_nul([&] {
           std::string joined = *dirs;
           for (char& c : joined) c = c == ':' ? '\0' : c;
           return joined;
         }())) {
      expected.emplace_back(element.empty() ? std::string("/usr/share/terminfo") : element);
    }
  } else {
    // An empty HOME counts as unset and falls back to the account's directory. If neither is
    // known, the list starts directly with the system directories.
    const std::optional<std::string> known = home && !home->empty() ? home : account_home;
    if (known) expected.push_back((fs::path(*known) / ".terminfo").string());
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
      expected.emplace_back(system);
    }
  }
  require(runner::capability_directories(environment) == expected, "capability directories");
}

// TERM (absent when bit 1 of `present` is set) and MSYSCON (present with
// bit 2) from the fields, searched in the planted directory only.
void check_terminal(unsigned present, const std::vector<std::string>& fields) {
  MapEnvironment environment({{"TERMINFO_DIRS", planted_directory.string()}});
  std::optional<std::string> term, msyscon;
  // The bit is inverted, so a selector with no extra bits still sets TERM. MSYSCON reads the
  // second field even when TERM is absent.
  if ((present & 1u) == 0) environment.set("TERM", *(term = fields[0]));
  if ((present & 2u) != 0) environment.set("MSYSCON", *(msyscon = fields.size() > 1 ? fields[1] : std::string()));

  std::optional<runner::CapabilityEntry> expected;
  // Without a valid TERM nothing is expected, not even the built-in entry.
  if (term && valid(*term)) {
    // Only a single path element names an entry.
    if (!term->empty() && *term != "." && *term != ".." && term->find('/') == std::string::npos) {
      // An entry lives in a directory named after the first character of TERM or after its code
      // point in hexadecimal. "fuzzterm" is found under "f"; "hexterm" has no "h" directory and is
      // found under "68".
      const fuzz::Utf8Step first = fuzz::utf8_step(*term, 0);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(first.code_point));
      for (const fs::path& candidate :
           {planted_directory / term->substr(0, first.length) / *term, planted_directory / hex / *term}) {
        std::error_code ignored;
        // The error_code overload reports a failure, such as a name too long for the file system,
        // as not existing instead of throwing. The first candidate that exists ends the search,
        // even if reading it gives no entry.
        if (!fs::exists(candidate, ignored)) continue;
        expected = runner::read_capability_file(candidate.string()).entry;
        break;
      }
    }
    // Placed outside the path check, so a TERM such as "a/b", which names no file, can still give
    // the built-in entry.
    if (!expected && msyscon == "mintty.exe") expected = runner::builtin_capability_entry();
  }
  require(runner::load_capability_entry(environment) == expected, "TERM loads another entry");
}

}  // namespace

// libFuzzer calls this once before the first input. It fills planted_directory and account_home,
// which the directory and terminal checks only read afterwards.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/environment-fuzz-XXXXXX";
  require(::mkdtemp(pattern) != nullptr, "no temporary directory");
  planted_directory = pattern;
  runner::testing_support::NamedEntry entry;
  entry.names = {"fuzzterm", "a terminal for fuzzing"};
  entry.numbers = {{"colors", 8}};
  entry.strings = {{"sgr0", "\x1B[0m"}, {"setaf", "\x1B[3%p1%dm"}};
  fs::create_directories(planted_directory / "f");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before it is copied below.
  std::ofstream(planted_directory / "f" / "fuzzterm", std::ios::binary)
      << runner::testing_support::image_of(runner::testing_support::entry_of(entry), runner::kLegacyEntryMagic).bytes();
  // A second name reached only through the hexadecimal directory.
  fs::create_directories(planted_directory / "68");
  fs::copy_file(planted_directory / "f" / "fuzzterm", planted_directory / "68" / "hexterm");
  // planted_directory was constructed before this registration, so it is destroyed only after the
  // handler has run. The error_code overload keeps a failed removal from throwing during exit.
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(planted_directory, ignored);
  });

  if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr) {
    account_home = account->pw_dir;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The byte serves twice: modulo 8 picks the check, and the quotient picks its variant. Selector
  // 11 gives check 3 with TEST_TIME_INTEGRATION; selector 14 gives check 6 with only TERMINFO
  // present.
  const unsigned selector = data[0];
  const std::string payload(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const char* const kTimeVariables[] = {"TEST_TIME_UNIT", "TEST_TIME_INTEGRATION", "TEST_TIME_DOCTEST"};
  switch (selector % 8) {
    case 0: check_switches(payload); break;
    case 1: check_shuffle_seed(payload); break;
    case 2: check_thread_count(payload); break;
    case 3:
      check_threshold(kTimeVariables[(selector / 8) % 3], payload);
      check_invalid_threshold_is_unset(kTimeVariables[(selector / 8) % 3], payload);
      break;
    case 4: check_stack_size(payload); break;
    case 5: check_backtrace(payload); break;
    case 6: check_directories(selector / 8, split_at_nul(payload)); break;
    default: check_terminal(selector / 8, split_at_nul(payload)); break;
  }
  return 0;
}
