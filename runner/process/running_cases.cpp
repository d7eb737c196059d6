/*
 * Two vectors sorted by id carry the record: a binary search in the ids gives an index that serves
 * the names too, and one mutex covers both. Readers get strings of their own, which later changes
 * do not touch.
 */
#include "runner/process/running_cases.hpp"

#include <algorithm>

namespace runner {

void RunningCases::add(std::size_t id, std::string_view name) {
  std::lock_guard lock(mutex_);
  const auto place = std::lower_bound(ids_.begin(), ids_.end(), id);
  // An index stays good when reserve moves the elements; `place` may not. With ids 1, 4, 7, adding
  // 3 gives index 1.
  const auto index = place - ids_.begin();
  if (place != ids_.end() && *place == id) {
    names_[static_cast<std::size_t>(index)] = name;
    return;
  }
  // Room in both first, so that the two never differ in length.
  ids_.reserve(ids_.size() + 1);
  names_.reserve(names_.size() + 1);
  // Copying the name can throw, so it comes before the ids change.
  names_.insert(names_.begin() + index, std::string(name));
  ids_.insert(ids_.begin() + index, id);
}

void RunningCases::remove(std::size_t id) {
  std::lock_guard lock(mutex_);
  const auto place = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (place == ids_.end() || *place != id) return;
  names_.erase(names_.begin() + (place - ids_.begin()));
  ids_.erase(place);
}

std::string RunningCases::names() const {
  std::lock_guard lock(mutex_);
  std::string text;
  const char* separator = "";
  for (const std::string& name : names_) {
    text += separator;
    text += name;
    separator = ", ";
  }
  return text;
}

std::vector<std::string> RunningCases::name_list() const {
  std::lock_guard lock(mutex_);
  return names_;
}

RunningCases& running_cases() {
  static auto* record = new RunningCases();
  return *record;
}

}  // namespace runner
