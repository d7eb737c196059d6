#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Watching a run: a report or listener of one's own beside the built-in ones.
//
//   #include "runner/listener.hpp"
//
//   class CountFailures final : public runner::Listener {
//    public:
//     void on_case_end(const runner::CaseEndEvent& event) override {
//       if (event.outcome == runner::CaseEndEvent::Outcome::Failed) ++failed_;
//     }
//    private:
//     int failed_ = 0;
//   };
//   RUNNER_LISTENER(CountFailures);
//
// RUNNER_LISTENER(Type) registers a default-constructible Listener type
// before main runs, as RUNNER_CASE registers a case. Each run of
// run_declared_cases or run_static_cases builds one object of every
// registered type when the run starts (in the order of registration, which
// across source files is unspecified) and destroys it when the run ends. A
// listing builds none.
//
// The events come on the runner's own thread (the one that called the
// entry), never on a case's, one at a time, in the order the built-in
// reports receive them and after they did. Case ends come in the order the
// console shows the results: with several threads, the order cases finish.
// The views refer to the runner's data: copy what you keep.
//
// A listener only watches: it cannot change an outcome or the run's exit
// status. An exception it throws (its constructor's too) is an output error
// of the run, as a report that cannot be written is: the run ends with
// status 101 and "error: io error when running tests: ListenerFailed: "
// followed by the listener's type and what it threw.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace runner {

// The start of a run: how many cases and benchmarks it will run, and the
// shuffle seed when the order is shuffled.
struct RunStartEvent {
  std::size_t case_count = 0;
  std::optional<std::uint64_t> shuffle_seed{};
};

// A case about to run (or to be reported as ignored).
struct CaseStartEvent {
  std::string_view name;
};

// A finished case, as the reports show it. `output` is what the case wrote
// while its output was captured (empty with capture off), with the report of
// a failed check in it, as the console shows it under "---- name stdout ----".
// `message` is an ignored case's reason, or the text a failing outcome
// carries of its own (an expected failure that failed otherwise); empty
// otherwise. `duration` is the time of its body when the run times its cases
// (--report-time, --ensure-time), absent otherwise and for an ignored case.
struct CaseEndEvent {
  enum class Outcome { Passed, Failed, Ignored, Measured, TimeLimitExceeded };
  std::string_view name;
  Outcome outcome = Outcome::Passed;
  std::string_view message;
  std::optional<std::chrono::nanoseconds> duration{};
  std::string_view output;
};

// The end of a run: its counts, and how long it took.
struct RunEndEvent {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  std::optional<std::chrono::nanoseconds> duration{};
};

// A watcher of runs: override the events you need; the others do nothing.
// Called from the runner's thread only, one event at a time.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void on_run_start(const RunStartEvent&) {}
  virtual void on_case_start(const CaseStartEvent&) {}
  virtual void on_case_end(const CaseEndEvent&) {}
  virtual void on_run_end(const RunEndEvent&) {}
};

// Makes one listener for a run.
using ListenerFactory = std::unique_ptr<Listener> (*)();

// Registers `make` for every later run; made before main by RUNNER_LISTENER
// (a registration made while a run is starting is not supported).
struct ListenerRegistration {
  explicit ListenerRegistration(ListenerFactory make);
};

// The factory RUNNER_LISTENER registers for `T`.
template <class T>
std::unique_ptr<Listener> make_listener() {
  static_assert(std::is_base_of_v<Listener, T>, "RUNNER_LISTENER takes a type derived from runner::Listener");
  return std::make_unique<T>();
}

}  // namespace runner

#define RUNNER_LISTENER_JOIN_(a, b) a##b
#define RUNNER_LISTENER_JOIN(a, b) RUNNER_LISTENER_JOIN_(a, b)
#define RUNNER_LISTENER(Type)                                                                    \
  static const ::runner::ListenerRegistration RUNNER_LISTENER_JOIN(runner_listener_, __LINE__) { \
    &::runner::make_listener<Type>                                                               \
  }

#endif  // RUNNER_LANGUAGE_SUPPORTED
