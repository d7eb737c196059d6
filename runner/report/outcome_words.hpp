#pragma once

#include <string_view>

#include "runner/model/outcome.hpp"

namespace runner {

// The words that name an outcome in the reports, one row per outcome: the
// event of the machine-readable report, the word of a log line, and the word
// of a human-readable result line. Each report adds its own details to them.
struct OutcomeWords {
  std::string_view event;
  std::string_view log;
  std::string_view console;
};

const OutcomeWords& outcome_words(TestOutcome::Kind kind);

}  // namespace runner
