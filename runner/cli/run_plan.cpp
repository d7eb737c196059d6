/*
 * Joins the options with the result of worker_count, or passes on the failure that kept it from
 * giving one.
 */
#include "runner/model/run_plan.hpp"

#include <utility>

#include "runner/cli/settings.hpp"

namespace runner {

OrFatal<RunPlan> plan_run(RunOptions options, const Environment& environment) {
  OrFatal<std::size_t> workers = worker_count(options, environment);
  if (workers.failure) return std::move(*workers.failure);
  return RunPlan{std::move(options), workers.value};
}

}  // namespace runner
