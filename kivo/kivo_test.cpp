// Black-box tests of the built tool: each runs kivo.exe as a child process
// with its own HOME and looks at its output and at the state it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run of the tool left.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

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
    char pattern[] = "/tmp/kivo_test.XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directory(home());
    if (with_kivory) fs::create_directories(kivory());
  }
  ~Sandbox() { fs::remove_all(root_); }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  fs::path root() const { return root_; }
  fs::path home() const { return root_ / "home"; }
  fs::path kivory() const { return home() / ".claude/kivory"; }

  // Runs the tool with `args`, `input` on stdin and HOME set to `home_value`
  // (the sandbox home by default; nullopt leaves HOME out).
  ToolRun run(std::vector<std::string> args, const std::string& input = "",
          std::optional<std::string> home_value = std::string("default")) const {
    if (home_value && *home_value == "default") home_value = home().native();
    std::ofstream(root_ / "stdin", std::ios::binary) << input;
    pid_t pid = ::fork();
    if (pid == 0) {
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
      std::vector<char*> argv;
      std::string program = KIVO_TOOL_PATH;
      argv.push_back(program.data());
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(root_ / "stdout"), slurp(root_ / "stderr")};
  }

 private:
  fs::path root_;
};

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Kivo, PerchLifecycleFromSetupToStop) {
  Sandbox sandbox;
  ToolRun run = sandbox.run({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "No kivos.\n");

  for (const char* id : {"beta", "alpha"}) {
    run = sandbox.run({"setup", id});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, std::string("READY:") + id + "\n");
    EXPECT_TRUE(fs::is_regular_file(sandbox.kivory() / id / "ready"));
  }
  run = sandbox.run({"deliver", "alpha", "beta"}, "hello world\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "SENT:alpha\n");
  run = sandbox.run({"deliver", "alpha", "gamma"}, "second\r\nignored line\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(slurp(sandbox.kivory() / "alpha/inbox"), "beta\thello world\ngamma\tsecond\n");

  run = sandbox.run({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "alpha (2 messages)\nbeta (0 messages)\n");
  EXPECT_EQ(run.err, "");

  run = sandbox.run({"session-resume"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "alpha <- beta: hello world\nalpha <- gamma: second\n");
  EXPECT_EQ(run.err, "RESUMED:alpha\nRESUMED:beta\n");

  run = sandbox.run({"stop", "alpha"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "STOPPED:alpha\n");
  EXPECT_EQ(entries(sandbox.kivory()), std::vector<std::string>{"beta"});

  run = sandbox.run({"stop", "--all"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "STOPPED:beta\n");
  EXPECT_TRUE(fs::is_empty(sandbox.kivory()));
}

TEST(Kivo, EmptyStateCommandsDoNothing) {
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
      EXPECT_EQ(run.status, 0) << row.args[0];
      EXPECT_EQ(run.out, "") << row.args[0];
      EXPECT_EQ(run.err, row.err) << row.args[0];
      EXPECT_EQ(fs::exists(sandbox.kivory()), with_kivory) << row.args[0];
    }
  }
}

TEST(Kivo, BadCommandLinesAreRejectedWithoutTouchingTheHome) {
  struct Row {
    std::vector<std::string> args;
    std::string err_start;
    bool shows_usage;
  };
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
      {{"setup", std::string(256, 'x')}, "kivo: invalid id '" + std::string(256, 'x') + "': it is longer than 255 bytes\n",
       false},
      {{"deliver", "ok", "/etc"}, "kivo: invalid id '/etc': it contains '/'\n", false},
  };
  for (const Row& row : rows) {
    Sandbox sandbox(false);
    ToolRun run = sandbox.run(row.args);
    const std::string shown = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err.substr(0, row.err_start.size()), row.err_start) << shown;
    EXPECT_EQ(run.err.size() > row.err_start.size(), row.shows_usage) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_TRUE(fs::is_empty(sandbox.home())) << shown;
    EXPECT_EQ(entries(sandbox.root()), (std::vector<std::string>{"home", "stderr", "stdin", "stdout"})) << shown;
  }
}

TEST(Kivo, HelpGoesToStdout) {
  Sandbox sandbox;
  ToolRun run = sandbox.run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: kivo COMMAND", 0), 0u);
  EXPECT_EQ(run.err, "");
}

TEST(Kivo, HomeMustBeSetAndAbsolute) {
  struct Row {
    std::optional<std::string> home;
    std::string err;
  };
  const std::vector<Row> rows = {{std::nullopt, "kivo: HOME is not set\n"},
                                 {"", "kivo: HOME is not set\n"},
                                 {"relative/home", "kivo: HOME is not an absolute path: relative/home\n"}};
  for (const Row& row : rows) {
    Sandbox sandbox;
    ToolRun run = sandbox.run({"setup", "testid"}, "", row.home);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, row.err);
    EXPECT_TRUE(fs::is_empty(sandbox.kivory()));
  }
}

TEST(Kivo, SetupCreatesStateDirectoriesWhenMissing) {
  Sandbox sandbox(false);
  ToolRun run = sandbox.run({"setup", "testid"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::is_regular_file(sandbox.kivory() / "testid/ready"));
  run = sandbox.run({"setup", "testid"});
  EXPECT_EQ(run.status, 0) << "setting up an existing perch is fine";
  EXPECT_EQ(run.err, "READY:testid\n");
}

TEST(Kivo, DeliverNeedsAPerchAndALine) {
  Sandbox sandbox;
  ToolRun run = sandbox.run({"deliver", "nosuchid", "fromid"}, "msg\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "NO_PERCH:nosuchid\n");
  EXPECT_TRUE(fs::is_empty(sandbox.kivory()));

  sandbox.run({"setup", "recvr"});
  run = sandbox.run({"deliver", "recvr", "senderid"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivo: deliver: no message on standard input\n");
  EXPECT_FALSE(fs::exists(sandbox.kivory() / "recvr/inbox"));

  run = sandbox.run({"deliver", "recvr", "senderid"}, "no line ending");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(slurp(sandbox.kivory() / "recvr/inbox"), "senderid\tno line ending\n");
}

TEST(Kivo, CleanupSessionRemovesOnlyHalfMadePerches) {
  Sandbox sandbox;
  sandbox.run({"setup", "whole"});
  fs::create_directory(sandbox.kivory() / "half");
  ToolRun run = sandbox.run({"cleanup-session"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "CLEANED:half\n");
  EXPECT_EQ(entries(sandbox.kivory()), std::vector<std::string>{"whole"});
}

TEST(Kivo, LinksInsideTheStateNeverLeadOutOfIt) {
  Sandbox sandbox;
  const fs::path outside = sandbox.root() / "outside";
  fs::create_directories(outside / "victim");
  std::ofstream(outside / "victim/keep") << "precious";
  fs::create_directory_symlink(outside / "victim", sandbox.kivory() / "evil");

  EXPECT_EQ(sandbox.run({"list"}).err, "No kivos.\n") << "a link is not a perch";
  EXPECT_EQ(sandbox.run({"stop", "--all"}).err, "");
  ToolRun run = sandbox.run({"setup", "evil"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivo: cannot set up perch 'evil': Not a directory\n");
  run = sandbox.run({"deliver", "evil", "x"}, "msg\n");
  EXPECT_EQ(run.err, "NO_PERCH:evil\n");
  run = sandbox.run({"stop", "evil"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox.kivory() / "evil")));
  EXPECT_EQ(slurp(outside / "victim/keep"), "precious");
  EXPECT_EQ(entries(outside / "victim"), std::vector<std::string>{"keep"});

  // A state directory that is itself a link is refused.
  fs::remove(sandbox.kivory());
  fs::create_directory_symlink(outside, sandbox.kivory());
  run = sandbox.run({"setup", "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kivo: cannot open " + sandbox.kivory().native() + ": Not a directory\n");
  EXPECT_EQ(entries(outside), std::vector<std::string>{"victim"});
}

}  // namespace
