#pragma once

#include <string>
#include <system_error>

namespace runner {

// Files whose presence alone tells something to whatever started the
// process (which shards, which ended before the run returned its status).

// Creates the empty file `path` when it is missing, else sets its time of
// last modification to now and leaves its content. Returns the failure, or
// an empty error code.
std::error_code touch_file(const std::string& path);

// Removes the file `path`; one already gone is not a failure. Returns the
// failure, or an empty error code.
std::error_code remove_file(const std::string& path);

}  // namespace runner
