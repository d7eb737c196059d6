/*
 * Turns one command line into an exit status. run_kivo finds the first word in a table, checks the
 * word count and the ids, then HOME, and only then opens the state directory and calls the table's
 * action, so a rejected command line touches nothing on disk. The actions share a Call, holding
 * the words and streams, and a Kivory that run_kivo has opened. They index the words without
 * checking, because the counts were enforced before. Listings go to out, while markers such as
 * READY: and errors go to err.
 */
#include "commands.hpp"

#include <cstring>
#include <string_view>

#include "kivory.hpp"
#include "perch_id.hpp"

namespace kivo {

namespace {

constexpr const char* kUsage =
    "Usage: kivo COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  setup ID           register the perch ID and mark it ready\n"
    "  deliver TO FROM    read one line from standard input and leave it for TO\n"
    "  list               show every perch with its number of messages\n"
    "  stop ID            remove the perch ID\n"
    "  stop --all         remove every perch\n"
    "  session-resume     show the messages waiting in every perch\n"
    "  cleanup-session    remove perches whose setup never finished\n"
    "  help               show this text\n"
    "\n"
    "State is kept in $HOME/.claude/kivory.\n";

// The words after the command, and where to report.
struct Call {
  // Views the name in the static command table, so it stays valid for the whole run.
  std::string_view command;
  std::vector<std::string> words;
  // The streams are borrowed from run_kivo's caller; a Call must not outlive that invocation.
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

int usage_error(std::ostream& err, std::string_view problem) {
  err << "kivo: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

int wrong_arguments(const Call& call, std::string_view synopsis) {
  call.err << "kivo: wrong arguments for " << call.command << "; usage: kivo " << synopsis << '\n';
  return kExitUsage;
}

// Reports an unusable id; true when `id` is fine.
bool valid_id(const Call& call, std::string_view id) {
  // The result is the reason for refusal, or empty for a usable id. printable escapes control
  // characters, so a newline in the id appears as \x0A and the report stays on one line.
  std::optional<std::string> problem = id_problem(id);
  if (!problem) return true;
  call.err << "kivo: invalid id '" << printable(id) << "': " << *problem << '\n';
  return false;
}

// Takes the errno value as an argument, because writing to the stream could change errno itself.
int os_failure(const Call& call, std::string_view what, int error) {
  call.err << "kivo: " << what << ": " << std::strerror(error) << '\n';
  return kExitFailure;
}

int setup(const Call& call, Kivory& kivory) {
  const std::string& id = call.words[0];
  if (int error = kivory.create_perch(id)) return os_failure(call, "cannot set up perch '" + id + "'", error);
  call.err << "READY:" << id << '\n';
  return kExitOk;
}

int deliver(const Call& call, Kivory& kivory) {
  const std::string& to = call.words[0];
  const std::string& from = call.words[1];
  // Checked before reading, so a missing perch gets its own marker and standard input is left
  // unread.
  if (!kivory.has_perch(to)) {
    call.err << "NO_PERCH:" << to << '\n';
    return kExitFailure;
  }
  std::string line;
  // Only input without a single character fails here. A bare newline is delivered as an empty
  // message, and a last line without a newline is accepted.
  if (!std::getline(call.in, line) && line.empty()) {
    call.err << "kivo: deliver: no message on standard input\n";
    return kExitFailure;
  }
  // getline removes only the '\n', so a line ending in "\r\n" still carries its '\r'.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (int error = kivory.append_message(to, from, line)) {
    return os_failure(call, "cannot deliver to '" + to + "'", error);
  }
  call.err << "SENT:" << to << '\n';
  return kExitOk;
}

int list(const Call& call, Kivory& kivory) {
  std::vector<std::string> perches = kivory.perches();
  if (perches.empty()) {
    call.err << "No kivos.\n";
    return kExitOk;
  }
  for (const std::string& id : perches) {
    const std::size_t count = kivory.inbox(id).size();
    call.out << id << " (" << count << (count == 1 ? " message)" : " messages)") << '\n';
  }
  return kExitOk;
}

// An id that does not exist also ends in STOPPED, since remove_entry reports success for it.
int stop_one(const Call& call, Kivory& kivory, const std::string& id) {
  if (int error = kivory.remove_entry(id)) return os_failure(call, "cannot stop '" + id + "'", error);
  call.err << "STOPPED:" << id << '\n';
  return kExitOk;
}

int stop(const Call& call, Kivory& kivory) {
  if (call.words[0] != "--all") return stop_one(call, kivory, call.words[0]);
  int status = kExitOk;
  // perches returns a finished list, so removing entries does not disturb the loop. One failure
  // sets the status but the remaining perches are still tried.
  for (const std::string& id : kivory.perches()) {
    if (stop_one(call, kivory, id) != kExitOk) status = kExitFailure;
  }
  return status;
}

// Only reads: messages stay in the inbox and appear again next time. Perches without messages get
// their RESUMED marker too.
int session_resume(const Call& call, Kivory& kivory) {
  for (const std::string& id : kivory.perches()) {
    for (const Message& message : kivory.inbox(id)) {
      call.out << id << " <- " << message.from << ": " << message.text << '\n';
    }
    call.err << "RESUMED:" << id << '\n';
  }
  return kExitOk;
}

int cleanup_session(const Call& call, Kivory& kivory) {
  int status = kExitOk;
  for (const std::string& id : kivory.perches()) {
    // create_perch makes the ready file last, so a perch without one was never completed.
    if (kivory.is_ready(id)) continue;
    if (int error = kivory.remove_entry(id)) {
      status = os_failure(call, "cannot clean up '" + id + "'", error);
      continue;
    }
    call.err << "CLEANED:" << id << '\n';
  }
  return status;
}

// A command: its name, its synopsis, how many words it takes, which of them
// are ids, whether it creates the state directory, and what it does.
struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::size_t word_count;
  // The first id_count words are checked as ids, so this must not exceed word_count.
  std::size_t id_count;
  bool creates_state;
  int (*action)(const Call&, Kivory&);
};

constexpr Command kCommands[] = {
    {"setup", "setup ID", 1, 1, true, &setup},
    {"deliver", "deliver TO FROM", 2, 2, false, &deliver},
    {"list", "list", 0, 0, false, &list},
    {"stop", "stop ID|--all", 1, 1, false, &stop},
    {"session-resume", "session-resume", 0, 0, false, &session_resume},
    {"cleanup-session", "cleanup-session", 0, 0, false, &cleanup_session},
};

}  // namespace

const char* usage_text() { return kUsage; }

int run_kivo(const std::vector<std::string>& args, const std::optional<std::string>& home, std::istream& in,
             std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage_error(err, "no command given");
  const std::string& name = args[0];
  // Answered before HOME is looked at, so help works without it; further words are ignored.
  if (name == "help" || name == "--help" || name == "-h") {
    out << kUsage;
    return kExitOk;
  }
  const Command* command = nullptr;
  for (const Command& candidate : kCommands) {
    if (candidate.name == name) command = &candidate;
  }
  if (command == nullptr) return usage_error(err, "unknown command '" + printable(name) + "'");

  Call call{command->name, std::vector<std::string>(args.begin() + 1, args.end()), in, out, err};
  if (call.words.size() != command->word_count) return wrong_arguments(call, command->synopsis);
  // "--all" is not an id and skips the id check. words[0] exists here because the count for stop
  // was just checked.
  const bool stop_all = command->name == "stop" && call.words[0] == "--all";
  for (std::size_t i = 0; i < command->id_count && !stop_all; ++i) {
    if (!valid_id(call, call.words[i])) return kExitUsage;
  }

  if (!home || home->empty()) {
    err << "kivo: HOME is not set\n";
    return kExitFailure;
  }
  // A relative HOME would make the state depend on the current directory.
  if (home->front() != '/') {
    err << "kivo: HOME is not an absolute path: " << printable(*home) << '\n';
    return kExitFailure;
  }
  Kivory kivory;
  if (int error = kivory.open(*home, command->creates_state)) {
    return os_failure(call, "cannot open " + printable(kivory.path()), error);
  }
  return command->action(call, kivory);
}

}  // namespace kivo
