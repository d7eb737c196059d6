/*
 * Copies the reason and hands it to raise_skip, which never returns.
 */
#include "runner/skip.hpp"

#include <string>

#include "runner/diagnostics/failure_record.hpp"

namespace runner {

void skip(std::string_view reason, CallSite where) { raise_skip(std::string(reason), where); }

}  // namespace runner
