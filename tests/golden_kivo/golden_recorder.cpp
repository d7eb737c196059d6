/*
 * Replaces a golden file and names it on a stream of notes, and picks recording, comparing or an
 * error message from GOLDEN_RECORD.
 */
#include "tests/golden_kivo/golden_recorder.hpp"

#include <optional>
#include <string>

#include "runner/streams/stdio_diversion.hpp"
#include "runner/support/utf8.hpp"
#include "tests/golden_kivo/replace_file.hpp"

namespace golden {

int GoldenRecorder::record(const std::filesystem::path& path, std::string_view bytes) const {
  // A failed replacement returns its error number before any note is written.
  if (int error = replace_file(path, bytes)) return error;
  // One call per line, so notes from cases running at once never interleave.
  std::string note = "recorded " + runner::decode_utf8_lossy(path.native()) + "\n";
  std::fputs(note.c_str(), notes_);
  std::fflush(notes_);
  return 0;
}

GoldenMode golden_mode(const runner::Environment& environment) {
  const std::optional<std::string> value = environment.get("GOLDEN_RECORD");
  if (!value || *value == "0") return {};
  if (*value == "1") {
    // Static because the returned mode only points to the recorder, which has to outlive this
    // call.
    static const GoldenRecorder on_standard_error(runner::console_stderr());
    return {&on_standard_error, {}};
  }
  return {nullptr, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not '" + runner::decode_utf8_lossy(*value) + "'"};
}

}  // namespace golden
