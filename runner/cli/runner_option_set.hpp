#pragma once

#include "runner/cli/option_parser.hpp"

namespace runner {

// The runner's options in help order; with `with_hidden_alias` the
// deprecated `--nocapture` is registered after them (parsed, never shown).
OptionSet runner_option_set(bool with_hidden_alias);

}  // namespace runner
