#pragma once

#include <functional>

namespace runner {

// How a run of cases ended, as the parts of the library that act once the
// run is over need it: whether the run selected every case of the table
// (no filter, none skipped as ignored), and whether every case it ran passed
// and the run came to its end.
struct RunEnd {
  bool selected_every_case = false;
  bool every_case_passed = false;
};

// Adds `action` to those the entry calls, in the order added, on the main
// thread once a run has ended and its report is written. Any thread may add.
void at_run_end(std::function<void(const RunEnd&)> action);

// Calls every action added so far with `end`; the entry's part.
void run_end_actions(const RunEnd& end);

// Called by an action that finds the run wanting once it has ended (its
// cases all passed): the run then ends with the failure status.
void fail_run_at_end();

// Whether an action called fail_run_at_end; the entry's part.
bool run_failed_at_end();

}  // namespace runner
