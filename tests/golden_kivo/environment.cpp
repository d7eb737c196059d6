#include "environment.hpp"

#include <cstdlib>

namespace golden {

namespace {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

const Environment& Environment::process() {
  // Never destroyed: a case that runs while static objects go may still ask.
  static const ProcessEnvironment* const environment = new ProcessEnvironment();
  return *environment;
}

std::filesystem::path system_temp_dir(const Environment& environment) {
  const std::optional<std::string> value = environment.get("TMPDIR");
  if (value && !value->empty()) return std::filesystem::path(*value);
  return std::filesystem::path("/tmp");
}

}  // namespace golden
