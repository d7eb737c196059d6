#pragma once

#include <string_view>

#include "tests/golden_kivo/case_context.hpp"

namespace golden {

// The nine case bodies. Each makes its own sandbox home, runs the tool and
// checks the outcome against the golden files; it returns when every check
// passed and throws runner::CaseFailure at the first failed step. The
// overloads without arguments use default_context().
void golden_cleanup_session_empty(const CaseContext& context);
void golden_deliver(const CaseContext& context);
void golden_deliver_no_target(const CaseContext& context);
void golden_list_empty(const CaseContext& context);
void golden_session_resume_empty(const CaseContext& context);
void golden_setup(const CaseContext& context);
void golden_stop_all(const CaseContext& context);
void golden_stop_nonexistent(const CaseContext& context);
void golden_unknown_cmd(const CaseContext& context);

void golden_cleanup_session_empty();
void golden_deliver();
void golden_deliver_no_target();
void golden_list_empty();
void golden_session_resume_empty();
void golden_setup();
void golden_stop_all();
void golden_stop_nonexistent();
void golden_unknown_cmd();

// A body by case name, in the order of the case table.
struct NamedBody {
  std::string_view name;
  void (*body)(const CaseContext&);
};
extern const NamedBody case_bodies[9];

}  // namespace golden
