#include "tests/golden_kivo/golden_recorder.hpp"

#include <string>

#include "runner/stdio_diversion.hpp"
#include "runner/utf8.hpp"
#include "tests/golden_kivo/file_system.hpp"

namespace golden {

int GoldenRecorder::record(const std::filesystem::path& path, std::string_view bytes) const {
  if (int error = write_file(path, bytes)) return error;
  // One call per line, so notes from cases running at once never interleave.
  std::string note = "recorded " + runner::decode_utf8_lossy(path.native()) + "\n";
  std::fputs(note.c_str(), notes_);
  std::fflush(notes_);
  return 0;
}

const GoldenRecorder* recorder_for(const runner::Environment& environment) {
  if (environment.get("GOLDEN_RECORD") != "1") return nullptr;
  static const GoldenRecorder on_standard_error(runner::console_stderr());
  return &on_standard_error;
}

}  // namespace golden
