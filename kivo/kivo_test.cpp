// Black-box tests of the built tool: each runs kivo.exe as a child process
// with its own HOME and looks at its output and at the state it leaves.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"

namespace {

namespace fs = std::filesystem;

// What one run of the tool left.
struct ToolRun {
  // Stays -1 when the tool did not exit normally, for example when a signal ended it.
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string, so comparing with "" does not show that the
// file exists.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch directory holding a home (with .claude/kivory when asked) and
// the files the runs' streams go through.
class Sandbox {
 public:
  explicit Sandbox(bool with_kivory = true) {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/kivo_test.XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directory(home());
    if (with_kivory) fs::create_directories(kivory());
  }
  ~Sandbox() { fs::remove_all(root_); }
  // Two copies would both delete the same directory.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  fs::path root() const { return root_; }
  fs::path home() const { return root_ / "home"; }
  fs::path kivory() const { return home() / ".claude/kivory"; }

  // Runs the tool with `args`, `input` on stdin and HOME set to `home_value`
  // (the sandbox home by default; nullopt leaves HOME out).
  ToolRun run(std::vector<std::string> args, const std::string& input = "",
              std::optional<std::string> home_value = std::string("default")) const {
    // The word "default" stands for the sandbox home, because a default argument cannot call
    // home() on the object. A test therefore cannot use that word as a literal HOME.
    if (home_value && *home_value == "default") home_value = home().native();
    // The temporary stream is closed at the end of this statement, so the input is complete on
    // disk before the child opens it.
    std::ofstream(root_ / "stdin", std::ios::binary) << input;
    pid_t pid = ::fork();
    if (pid == 0) {
      // The three stream files lie beside the home, not in it, so tests can check that the home
      // stayed empty. O_TRUNC drops the output of an earlier run in the same sandbox.
      int in = ::open((root_ / "stdin").c_str(), O_RDONLY);
      int out = ::open((root_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open((root_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (home_value) {
        ::setenv("HOME", home_value->c_str(), 1);
      } else {
        ::unsetenv("HOME");
      }
      // The pointers refer to the strings in args and program, which stay alive until execv, and
      // the list must end with a null pointer. If execv fails, _exit leaves with 127 without
      // running destructors, so the child does not delete the sandbox its parent is using.
      std::vector<char*> argv;
      std::string program = KIVO_TOOL_PATH;
      argv.push_back(program.data());
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    // Waiting for the child first ensures that its output is complete when the files are read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(root_ / "stdout"), slurp(root_ / "stderr")};
  }

 private:
  fs::path root_;
};

// Sorted, because directory_iterator gives the names in no fixed order.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Follows two perches through one sandbox; each step relies on the state left by the steps before
// it.
RUNNER_CASE(kivo_perch_lifecycle_from_setup_to_stop) {
  Sandbox sandbox;
  ToolRun run = sandbox.run({"list"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.out, "");
  RUNNER_EXPECT_EQ(run.err, "No kivos.\n");

  // Created in reverse order, so the listing below shows that the output is sorted and not in
  // order of creation.
  for (const char* id : {"beta", "alpha"}) {
    run = sandbox.run({"setup", id});
    RUNNER_EXPECT_EQ(run.status, 0);
    RUNNER_EXPECT_EQ(run.err, std::string("READY:") + id + "\n");
    RUNNER_EXPECT(fs::is_regular_file(sandbox.kivory() / id / "ready"));
  }
  run = sandbox.run({"deliver", "alpha", "beta"}, "hello world\n");
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.err, "SENT:alpha\n");
  // The sender gamma has no perch, which deliver does not require. Only the first line is taken,
  // and its '\r' is dropped.
  run = sandbox.run({"deliver", "alpha", "gamma"}, "second\r\nignored line\n");
  RUNNER_EXPECT_EQ(run.status, 0);
  // Compares the exact bytes: sender, tab, text and newline, with the older message first.
  RUNNER_EXPECT_EQ(slurp(sandbox.kivory() / "alpha/inbox"), "beta\thello world\ngamma\tsecond\n");

  run = sandbox.run({"list"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.out, "alpha (2 messages)\nbeta (0 messages)\n");
  RUNNER_EXPECT_EQ(run.err, "");

  run = sandbox.run({"session-resume"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.out, "alpha <- beta: hello world\nalpha <- gamma: second\n");
  // beta has no messages but is still marked as resumed.
  RUNNER_EXPECT_EQ(run.err, "RESUMED:alpha\nRESUMED:beta\n");

  run = sandbox.run({"stop", "alpha"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.err, "STOPPED:alpha\n");
  RUNNER_EXPECT_EQ(entries(sandbox.kivory()), std::vector<std::string>{"beta"});

  run = sandbox.run({"stop", "--all"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.err, "STOPPED:beta\n");
  // The perches are gone while the state directory itself remains.
  RUNNER_EXPECT(fs::is_empty(sandbox.kivory()));
}

// Runs each command both with an empty state directory and with none, and expects the same result.
RUNNER_CASE(kivo_empty_state_commands_do_nothing) {
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {{{"session-resume"}, ""},
                                 {{"cleanup-session"}, ""},
                                 {{"stop", "--all"}, ""},
                                 {{"stop", "nosuchid"}, "STOPPED:nosuchid\n"}};
  for (bool with_kivory : {true, false}) {
    for (const Row& row : rows) {
      Sandbox sandbox(with_kivory);
      ToolRun run = sandbox.run(row.args);
      RUNNER_EXPECT_EQ(run.status, 0, row.args[0]);
      RUNNER_EXPECT_EQ(run.out, "", row.args[0]);
      RUNNER_EXPECT_EQ(run.err, row.err, row.args[0]);
      // The command must neither create a missing state directory nor remove an existing one.
      RUNNER_EXPECT_EQ(fs::exists(sandbox.kivory()), with_kivory, row.args[0]);
    }
  }
}

RUNNER_CASE(kivo_bad_command_lines_are_rejected_without_touching_the_home) {
  struct Row {
    std::vector<std::string> args;
    // The beginning of the error output, or the whole of it when shows_usage is false.
    std::string err_start;
    bool shows_usage;
  };
  // The rows cover a missing or unknown command, wrong word counts and unusable ids. The row of
  // 256 characters is one byte over the longest accepted id, and the last row shows that the
  // sender is checked like the receiver.
  const std::vector<Row> rows = {
      {{}, "kivo: no command given\n\nUsage:", true},
      {{"foobar"}, "kivo: unknown command 'foobar'\n\nUsage:", true},
      {{"setup"}, "kivo: wrong arguments for setup; usage: kivo setup ID\n", false},
      {{"setup", "a", "b"}, "kivo: wrong arguments for setup; usage: kivo setup ID\n", false},
      {{"deliver", "a"}, "kivo: wrong arguments for deliver; usage: kivo deliver TO FROM\n", false},
      {{"stop"}, "kivo: wrong arguments for stop; usage: kivo stop ID|--all\n", false},
      {{"list", "extra"}, "kivo: wrong arguments for list; usage: kivo list\n", false},
      {{"setup", ""}, "kivo: invalid id '': it is empty\n", false},
      {{"setup", "../../escape"}, "kivo: invalid id '../../escape': it contains '/'\n", false},
      {{"setup", ".."}, "kivo: invalid id '..': it starts with '.'\n", false},
      {{"stop", ".hidden"}, "kivo: invalid id '.hidden': it starts with '.'\n", false},
      {{"setup", "a\nb"}, "kivo: invalid id 'a\\x0Ab': it contains a control character\n", false},
      {{"setup", std::string(256, 'x')},
       "kivo: invalid id '" + std::string(256, 'x') + "': it is longer than 255 bytes\n",
       false},
      {{"deliver", "ok", "/etc"}, "kivo: invalid id '/etc': it contains '/'\n", false},
  };
  for (const Row& row : rows) {
    // Starts without .claude, so anything the tool creates in the home is noticed below.
    Sandbox sandbox(false);
    ToolRun run = sandbox.run(row.args);
    // The row without arguments has no args[0] to use as a label.
    const std::string shown = row.args.empty() ? "(none)" : row.args[0];
    RUNNER_EXPECT_EQ(run.status, 2, shown);
    RUNNER_EXPECT_EQ(run.err.substr(0, row.err_start.size()), row.err_start, shown);
    // Output longer than err_start means that the usage text followed; equal length means that
    // nothing did.
    RUNNER_EXPECT_EQ(run.err.size() > row.err_start.size(), row.shows_usage, shown);
    RUNNER_EXPECT_EQ(run.out, "", shown);
    runner::expect(fs::is_empty(sandbox.home()), shown);
    // Also catches entries made beside the home: only the home and the three stream files may be
    // there.
    RUNNER_EXPECT_EQ(entries(sandbox.root()), (std::vector<std::string>{"home", "stderr", "stdin", "stdout"}), shown);
  }
}

RUNNER_CASE(kivo_help_goes_to_stdout) {
  Sandbox sandbox;
  ToolRun run = sandbox.run({"--help"});
  RUNNER_EXPECT_EQ(run.status, 0);
  // With start position 0, rfind can match only at the beginning, so this tests for a prefix.
  RUNNER_EXPECT_EQ(run.out.rfind("Usage: kivo COMMAND", 0), 0u);
  RUNNER_EXPECT_EQ(run.err, "");
}

// A bad HOME gives status 1 and not 2, because the command line itself was understood.
RUNNER_CASE(kivo_home_must_be_set_and_absolute) {
  struct Row {
    std::optional<std::string> home;
    std::string err;
  };
  // An unset and an empty HOME give the same message.
  const std::vector<Row> rows = {{std::nullopt, "kivo: HOME is not set\n"},
                                 {"", "kivo: HOME is not set\n"},
                                 {"relative/home", "kivo: HOME is not an absolute path: relative/home\n"}};
  for (const Row& row : rows) {
    Sandbox sandbox;
    ToolRun run = sandbox.run({"setup", "testid"}, "", row.home);
    RUNNER_EXPECT_EQ(run.status, 1);
    RUNNER_EXPECT_EQ(run.err, row.err);
    RUNNER_EXPECT(fs::is_empty(sandbox.kivory()));
  }
}

// Starts without .claude, so setup has to make both levels of the state directory and then the
// perch.
RUNNER_CASE(kivo_setup_creates_state_directories_when_missing) {
  Sandbox sandbox(false);
  ToolRun run = sandbox.run({"setup", "testid"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT(fs::is_regular_file(sandbox.kivory() / "testid/ready"));
  // A second setup keeps the existing perch and reports it as ready again.
  run = sandbox.run({"setup", "testid"});
  RUNNER_EXPECT_EQ(run.status, 0, "setting up an existing perch is fine");
  RUNNER_EXPECT_EQ(run.err, "READY:testid\n");
}

RUNNER_CASE(kivo_deliver_needs_a_perch_and_a_line) {
  Sandbox sandbox;
  ToolRun run = sandbox.run({"deliver", "nosuchid", "fromid"}, "msg\n");
  RUNNER_EXPECT_EQ(run.status, 1);
  RUNNER_EXPECT_EQ(run.err, "NO_PERCH:nosuchid\n");
  // deliver must not create the perch it failed to find.
  RUNNER_EXPECT(fs::is_empty(sandbox.kivory()));

  sandbox.run({"setup", "recvr"});
  run = sandbox.run({"deliver", "recvr", "senderid"}, "");
  RUNNER_EXPECT_EQ(run.status, 1);
  RUNNER_EXPECT_EQ(run.err, "kivo: deliver: no message on standard input\n");
  // The input is checked before the inbox is opened, so a refused delivery leaves no empty file
  // behind.
  RUNNER_EXPECT(!(fs::exists(sandbox.kivory() / "recvr/inbox")));

  // Input that ends without a newline still counts as a line, and the inbox gets the newline
  // added.
  run = sandbox.run({"deliver", "recvr", "senderid"}, "no line ending");
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(slurp(sandbox.kivory() / "recvr/inbox"), "senderid\tno line ending\n");
}

RUNNER_CASE(kivo_cleanup_session_removes_only_half_made_perches) {
  Sandbox sandbox;
  sandbox.run({"setup", "whole"});
  // The same state as a setup that stopped after making the directory but before making the ready
  // file.
  fs::create_directory(sandbox.kivory() / "half");
  ToolRun run = sandbox.run({"cleanup-session"});
  RUNNER_EXPECT_EQ(run.status, 0);
  RUNNER_EXPECT_EQ(run.err, "CLEANED:half\n");
  RUNNER_EXPECT_EQ(entries(sandbox.kivory()), std::vector<std::string>{"whole"});
}

// Puts links where a perch and the state directory are expected, and checks that the files they
// point to survive every command.
RUNNER_CASE(kivo_links_inside_the_state_never_lead_out_of_it) {
  Sandbox sandbox;
  const fs::path outside = sandbox.root() / "outside";
  fs::create_directories(outside / "victim");
  std::ofstream(outside / "victim/keep") << "precious";
  // The name is a valid id and the target is a real directory, so only the check for links can
  // tell it from a perch.
  fs::create_directory_symlink(outside / "victim", sandbox.kivory() / "evil");

  RUNNER_EXPECT_EQ(sandbox.run({"list"}).err, "No kivos.\n", "a link is not a perch");
  // stop --all works from the list of perches, so it leaves the link alone and prints no marker.
  RUNNER_EXPECT_EQ(sandbox.run({"stop", "--all"}).err, "");
  // mkdirat finds the name taken, which setup accepts, but opening it as a directory without
  // following links then fails.
  ToolRun run = sandbox.run({"setup", "evil"});
  RUNNER_EXPECT_EQ(run.status, 1);
  RUNNER_EXPECT_EQ(run.err, "kivo: cannot set up perch 'evil': Not a directory\n");
  run = sandbox.run({"deliver", "evil", "x"}, "msg\n");
  RUNNER_EXPECT_EQ(run.err, "NO_PERCH:evil\n");
  // Stopping by name does remove the link, as an entry of its own, without entering its target.
  run = sandbox.run({"stop", "evil"});
  RUNNER_EXPECT_EQ(run.status, 0);
  // symlink_status looks at the entry itself, so a leftover link would be found even if its target
  // were gone.
  RUNNER_EXPECT(!(fs::exists(fs::symlink_status(sandbox.kivory() / "evil"))));
  RUNNER_EXPECT_EQ(slurp(outside / "victim/keep"), "precious");
  RUNNER_EXPECT_EQ(entries(outside / "victim"), std::vector<std::string>{"keep"});

  // A state directory that is itself a link is refused.
  fs::remove(sandbox.kivory());
  // The state directory was empty by now, so it could be removed and replaced by this link.
  fs::create_directory_symlink(outside, sandbox.kivory());
  run = sandbox.run({"setup", "x"});
  RUNNER_EXPECT_EQ(run.status, 1);
  RUNNER_EXPECT_EQ(run.err, "kivo: cannot open " + sandbox.kivory().native() + ": Not a directory\n");
  // No perch x was made in the link's target.
  RUNNER_EXPECT_EQ(entries(outside), std::vector<std::string>{"victim"});
}

}  // namespace
