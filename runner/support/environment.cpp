#include "runner/support/environment.hpp"

#include <cstdlib>

namespace runner {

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
  // Never destroyed: the destructors of static objects, which run after this
  // one's would have, may still read the environment (a check that fails
  // there reads BACKTRACE).
  static const ProcessEnvironment* const environment = new ProcessEnvironment();
  return *environment;
}

}  // namespace runner
