#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "runner/review/keyboard.hpp"
#include "runner/review/pending_files.hpp"
#include "runner/review/review_options.hpp"
#include "runner/review/screen.hpp"

namespace runner::review {

// Exit statuses of golden-review.
inline constexpr int kNothingLeft = 0;
inline constexpr int kValuesLeft = 1;
inline constexpr int kReviewFailed = 2;

// The prompt shown for each value when asking.
inline constexpr std::string_view kPrompt = "accept, reject, skip or quit? [a/r/s/q] ";

// Goes through `files` as `mode` says, writing to `screen` and reading the
// answers from `keys` (used only when asking). Each accepted value replaces
// its golden file, each rejected one is removed; a file that cannot be read
// or written is named through `report_error` and the review goes on. Ends
// with a summary ("accepted 2, rejected 1, skipped 0") unless listing.
// Returns kReviewFailed after any such failure, else kValuesLeft when a
// pending file is left (listed, skipped, or not reached after quitting),
// else kNothingLeft.
int run_review(const std::vector<PendingFile>& files, ReviewMode mode, Screen& screen, KeySource& keys,
               const std::function<void(std::string_view)>& report_error);

}  // namespace runner::review
