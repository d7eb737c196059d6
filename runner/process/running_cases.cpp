#include "runner/process/running_cases.hpp"

namespace runner {

void RunningCases::add(std::size_t id, std::string_view name) {
  std::lock_guard lock(mutex_);
  names_.insert_or_assign(id, std::string(name));
}

void RunningCases::remove(std::size_t id) {
  std::lock_guard lock(mutex_);
  names_.erase(id);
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
