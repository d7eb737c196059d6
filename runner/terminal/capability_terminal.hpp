#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runner/terminal/terminfo/capability_entry.hpp"
#include "runner/terminal/colour_terminal.hpp"
#include "runner/terminal/output_stream.hpp"

namespace runner {

// A terminal that colours by writing the escape sequences of its capability
// entry ("setaf", and "sgr0", "sgr" or "op" to reset) into its stream. It
// never re-reads the entry; an expansion error is an IoError of kind InvalidData.
class CapabilityTerminal final : public ColourTerminal {
 public:
  CapabilityTerminal(OutputStream& out, CapabilityEntry entry);
  void write(std::string_view bytes) override;
  bool set_foreground(Colour colour) override;
  bool reset() override;

  // "colors" when the entry has both "setaf" and "setab", else 0.
  std::int32_t colour_count() const { return colour_count_; }
  const CapabilityEntry& entry() const { return entry_; }

 private:
  void write_expansion(std::string_view capability, std::span<const std::int32_t> parameters);

  OutputStream& out_;
  CapabilityEntry entry_;
  std::int32_t colour_count_;
};

}  // namespace runner
