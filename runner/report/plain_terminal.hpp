#pragma once

#include <cstdio>
#include <string_view>

#include "runner/report/colour_terminal.hpp"

namespace runner {

// A terminal that writes plain bytes to a C stream (standard output by
// default) and flushes after every write; its colour operations do nothing
// and report that they did not act. Write failures throw IoError.
class PlainTerminal final : public ColourTerminal {
 public:
  explicit PlainTerminal(std::FILE* stream = stdout) : stream_(stream) {}
  void write(std::string_view bytes) override;
  bool set_foreground(Colour) override { return false; }
  bool reset() override { return false; }

 private:
  std::FILE* stream_;
};

}  // namespace runner
