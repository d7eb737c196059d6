#include "runner/process/running_cases.hpp"

#include <algorithm>

namespace runner {

namespace {

// The first entry whose id is not below `id`.
auto lower_bound_of(std::vector<std::pair<std::size_t, std::string>>& names, std::size_t id) {
  return std::partition_point(names.begin(), names.end(), [id](const auto& entry) { return entry.first < id; });
}

}  // namespace

void RunningCases::add(std::size_t id, std::string_view name) {
  std::lock_guard lock(mutex_);
  auto place = lower_bound_of(names_, id);
  if (place != names_.end() && place->first == id) {
    place->second = name;
  } else {
    names_.emplace(place, id, std::string(name));
  }
}

void RunningCases::remove(std::size_t id) {
  std::lock_guard lock(mutex_);
  auto place = lower_bound_of(names_, id);
  if (place != names_.end() && place->first == id) names_.erase(place);
}

std::string RunningCases::names() const {
  std::lock_guard lock(mutex_);
  std::string text;
  const char* separator = "";
  for (const auto& [id, name] : names_) {
    text += separator;
    text += name;
    separator = ", ";
  }
  return text;
}

std::vector<std::string> RunningCases::name_list() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> list;
  for (const auto& [id, name] : names_) list.push_back(name);
  return list;
}

RunningCases& running_cases() {
  static auto* record = new RunningCases();
  return *record;
}

}  // namespace runner
