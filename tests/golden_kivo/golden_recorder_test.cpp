#include "tests/golden_kivo/golden_recorder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>

#include "runner/capture.hpp"
#include "tests/golden_kivo/test_support.hpp"

namespace golden {
namespace {

TEST(GoldenRecorder, OnlyGoldenRecordOneAsksForRecording) {
  for (const char* value : {"0", "", "true", "yes", " 1", "1\n"}) {
    runner::MapEnvironment environment;
    environment.set("GOLDEN_RECORD", value);
    EXPECT_EQ(recorder_for(environment), nullptr) << '"' << value << '"';
  }
  EXPECT_EQ(recorder_for(runner::MapEnvironment()), nullptr);
  runner::MapEnvironment recording;
  recording.set("GOLDEN_RECORD", "1");
  EXPECT_NE(recorder_for(recording), nullptr);
}

TEST(GoldenRecorder, NotesReachStandardErrorPastTheCaseCapture) {
  // A recording case runs with its output captured: its notes must still
  // reach the process's standard error, and only there. As in a run, the
  // capture is in place before the case asks for its recorder.
  runner::install_output_capture();
  test_support::ScratchDir dir;
  const std::filesystem::path golden = dir.path() / "stop_all.exitcode";
  const std::filesystem::path stderr_file = dir.path() / "stderr";
  runner::MapEnvironment recording;
  recording.set("GOLDEN_RECORD", "1");
  const GoldenRecorder* recorder = recorder_for(recording);
  ASSERT_NE(recorder, nullptr);

  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  runner::CaptureBuffer captured;
  int error = 0;
  {
    runner::ScopedCapture capture(captured);
    std::cerr << "the case's own line\n";
    error = recorder->record(golden, "42\n");
  }
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);

  EXPECT_EQ(error, 0);
  EXPECT_EQ(test_support::read_bytes(golden), "42\n");
  EXPECT_EQ(test_support::read_bytes(stderr_file), "recorded " + golden.native() + "\n");
  EXPECT_EQ(captured.contents(), "the case's own line\n");
}

}  // namespace
}  // namespace golden
