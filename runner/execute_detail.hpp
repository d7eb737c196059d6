#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "runner/case_thread.hpp"
#include "runner/execute.hpp"

namespace runner {

// How start_case obtains a thread: spawn_case_thread normally; tests put a
// stand-in here to see how refusals are handled.
using ThreadSpawner =
    std::function<SpawnResult(std::string name, std::size_t stack_size, std::function<void()> work)>;

// start_case with the thread obtained from `spawner`.
std::unique_ptr<CaseThread> start_case_with(const ThreadSpawner& spawner, const SelectedCase& selected,
                                            const RunOptions& options, ResultQueue& sink);

}  // namespace runner
