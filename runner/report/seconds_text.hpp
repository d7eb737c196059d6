#pragma once

#include <string>

#include "runner/model/outcome.hpp"

namespace runner {

// A finite double as the shortest decimal digit string that reads back as the
// same double, in positional notation (never an exponent), with a decimal
// point only when there is a fractional part: 2, 1.5, 0.000000001.
std::string shortest_decimal(double value);

// A duration in seconds for the machine-readable reports: whole seconds as a
// double plus the nanoseconds divided by 1e9, written by shortest_decimal.
std::string seconds_text(Duration duration);

// A duration as seconds with exactly `decimals` decimals and the letter s,
// for example "0.412s": the form of the human-readable reports and the log.
std::string fixed_seconds(Duration duration, int decimals);

}  // namespace runner
