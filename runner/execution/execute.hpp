#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runner/threads/case_thread.hpp"
#include "runner/model/outcome.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/model/run_options.hpp"
#include "runner/model/selected_case.hpp"
#include "runner/model/fatal.hpp"

namespace runner {

// The system refused a case's thread for a reason other than a lack of
// resources: the run cannot go on, and run_cases ends with `fatal`.
struct ThreadRefused {
  Fatal fatal;
};

// The running thread of one case (runner/threads/case_thread.hpp, complete so that
// callers can hold and drop handles); join_case waits for it.
class CaseThread;

// Starts one selected case. An ignored case (or, while cases are disabled,
// any entry but a benchmark run as one) is delivered to `sink` at once as
// Ignored with no thread. Else the case runs on a thread named after it, with
// its output captured unless capture is off, and its CompletedTest is pushed
// to `sink`, which must outlive the thread even when its handle is dropped
// unjoined. When the system refuses a thread for lack of resources the case
// runs here, to completion, and no handle is returned; any other refusal
// throws ThreadRefused.
std::unique_ptr<CaseThread> start_case(const SelectedCase& selected, const RunOptions& options, ResultQueue& sink);

// Waits for the case's thread (if any) to end, after its result was taken
// from the sink, and returns the result with its final outcome.
CompletedTest join_case(std::unique_ptr<CaseThread> handle, CompletedTest completed);

// How start_case obtains a thread: spawn_case_thread normally; tests put a
// stand-in here to see how refusals are handled.
using ThreadSpawner = std::function<SpawnResult(std::string name, std::size_t stack_size, std::function<void()> work)>;

// start_case with the thread obtained from `spawner`.
std::unique_ptr<CaseThread> start_case_with(const ThreadSpawner& spawner, const SelectedCase& selected,
                                            const RunOptions& options, ResultQueue& sink);

}  // namespace runner
