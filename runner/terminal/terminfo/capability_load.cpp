/*
 * Chooses a terminal description from the environment: the file found for TERM is tried first, and
 * MSYSCON is consulted just when that gives no entry.
 */
#include "runner/terminal/terminfo/capability_load.hpp"

#include "runner/terminal/terminfo/capability_search.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

CapabilityEntry make_builtin_entry() {
  CapabilityEntry entry;
  entry.names = {"cygwin"};
  entry.numbers[kColorsNumber] = 8;
  entry.strings[kSgr0String] = "\x1B[0m";
  entry.strings[kBoldString] = "\x1B[1m";
  // The parameter lands after the 3, so colour 2 becomes "\x1B[32m".
  entry.strings[kSetafString] = "\x1B[3%p1%dm";
  entry.strings[kSetabString] = "\x1B[4%p1%dm";
  return entry;
}

std::optional<CapabilityEntry> read_named_entry(std::string_view term, const Environment& environment) {
  auto path = find_capability_file(term, environment);
  if (!path) return std::nullopt;
  // A file that was found but does not load gives an empty entry here; later directories are not
  // tried.
  return read_capability_file(*path).entry;
}

}  // namespace

const CapabilityEntry& builtin_capability_entry() {
  static const CapabilityEntry entry = make_builtin_entry();
  return entry;
}

std::optional<CapabilityEntry> load_capability_entry(const Environment& environment) {
  auto term = environment.get("TERM");
  if (!term || !is_valid_utf8(*term)) return std::nullopt;
  if (auto entry = read_named_entry(*term, environment)) return entry;
  if (environment.get("MSYSCON") == "mintty.exe") return builtin_capability_entry();
  return std::nullopt;
}

}  // namespace runner
