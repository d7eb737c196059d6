#pragma once

#include <string_view>
#include <vector>

namespace runner::testing_support {

// The nine golden case names in table order: the sample rows of the
// runner's own tests, which cannot read the golden case table itself, as the
// runner builds without the golden cases.
inline const std::vector<std::string_view>& golden_names() {
  static const std::vector<std::string_view> names = {"golden_cleanup_session_empty",
                                                      "golden_deliver",
                                                      "golden_deliver_no_target",
                                                      "golden_list_empty",
                                                      "golden_session_resume_empty",
                                                      "golden_setup",
                                                      "golden_stop_all",
                                                      "golden_stop_nonexistent",
                                                      "golden_unknown_cmd"};
  return names;
}

}  // namespace runner::testing_support
