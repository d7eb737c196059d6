#include "runner/cli/run_plan.hpp"

#include <utility>

#include "runner/cli/settings.hpp"

namespace runner {

std::variant<RunPlan, Fatal> plan_run(RunOptions options, const Environment& environment) {
  std::variant<std::size_t, Fatal> workers = worker_count(options, environment);
  if (auto* error = std::get_if<Fatal>(&workers)) return std::move(*error);
  return RunPlan{std::move(options), std::get<std::size_t>(workers)};
}

}  // namespace runner
