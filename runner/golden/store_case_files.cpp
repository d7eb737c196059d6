// The golden checks of a store that name their files after the running case.
#include "runner/golden.hpp"
#include "runner/golden/case_file_name.hpp"
#include "runner/golden/file_system.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

// The golden file name of the running case, without suffix; fails the case
// at `where` when there is none.
std::string running_case_file_name(CallSite where) {
  const std::string_view case_name = current_case_name();
  if (case_name.empty()) {
    fail(
        "a golden file named after the running case was checked where no case runs (a thread the case started "
        "runs none): give the golden file a name",
        where);
  }
  CaseFileName file = case_file_name(case_name);
  if (!file.refusal.empty()) fail(file.refusal, where);
  return std::move(file.name);
}

}  // namespace

// Record mode makes the folders a case's name calls for (adds/ for
// adds::1,10) before the check records into them.
std::string Store::case_named_file(CallSite where) const {
  std::string name = running_case_file_name(where);
  if (mode_ && mode_->records()) {
    const std::filesystem::path folder = file(name).parent_path();
    if (const int error = make_directories(folder)) {
      fail("the golden folder " + decode_utf8_lossy(folder.native()) + " cannot be made: " + describe_os_error(error),
           where);
    }
  }
  return name;
}

void Store::check(std::string_view value, CallSite where) const {
  check(case_named_file(where) + ".golden", value, where);
}

void Store::check_outcome(const Outcome& outcome, unsigned streams, CallSite where) const {
  check_outcome(case_named_file(where), outcome, streams, where);
}

}  // namespace runner::golden
