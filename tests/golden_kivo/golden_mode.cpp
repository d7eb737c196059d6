/*
 * Turns GOLDEN_RECORD into a comparing or recording mode, or into an error that quotes the value.
 */
#include "golden_mode.hpp"

#include "utf8.hpp"

namespace golden {

runner::Result<runner::golden::RecordMode, std::string> golden_mode(const Environment& environment) {
  const std::optional<std::string> value = environment.get("GOLDEN_RECORD");
  // An empty value is not the same as unset and ends in the error below.
  if (!value || *value == "0") return runner::golden::RecordMode::comparing();
  if (*value == "1") return runner::golden::RecordMode::recording();
  return runner::failed("GOLDEN_RECORD must be 1 (record) or 0 (compare), not '" + decode_utf8_lossy(*value) + "'");
}

}  // namespace golden
