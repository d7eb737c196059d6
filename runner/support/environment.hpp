#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace runner {

// Read access to environment variables. Values are raw bytes; absence is
// nullopt. The process's environment is one implementation, a map another,
// so settings can be parsed in tests without touching the process.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(std::string_view name) const = 0;

  // The environment of this process.
  static const Environment& process();
};

// A fixed environment given as a map; for tests. Defined here whole, so that
// only the code that uses it compiles it.
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> values) : values_(std::move(values)) {}
  std::optional<std::string> get(std::string_view name) const override {
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace runner
