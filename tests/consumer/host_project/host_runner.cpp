// The host project's own library named runner, unrelated to the test runner.
int host_runner_answer() { return 42; }
