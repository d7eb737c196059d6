#pragma once

#include "case_context.hpp"

namespace golden {

// The nine case bodies. Each makes its own sandbox home, runs the tool and
// checks the outcome against the golden files; it returns when every check
// passed and throws runner::CaseFailure at the first failed step. The case
// table (case_table.hpp) names them.
void golden_cleanup_session_empty(const CaseContext& context);
void golden_deliver(const CaseContext& context);
void golden_deliver_no_target(const CaseContext& context);
void golden_list_empty(const CaseContext& context);
void golden_session_resume_empty(const CaseContext& context);
void golden_setup(const CaseContext& context);
void golden_stop_all(const CaseContext& context);
void golden_stop_nonexistent(const CaseContext& context);
void golden_unknown_cmd(const CaseContext& context);

}  // namespace golden
