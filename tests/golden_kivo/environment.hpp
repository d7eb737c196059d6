#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace golden {

// Read access to environment variables: raw bytes, nullopt when unset. The
// process's environment is one, a map another, so that the cases can be
// tested without touching the process.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(std::string_view name) const = 0;

  // The environment of this process.
  static const Environment& process();
};

// A fixed environment given as a map; for tests.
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

// The system's temporary folder: TMPDIR when set and not empty, else /tmp.
std::filesystem::path system_temp_dir(const Environment& environment);

}  // namespace golden
