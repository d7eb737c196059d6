#include "runner/review/screen.hpp"

#include <optional>
#include <string>

#include "runner/support/os_error.hpp"
#include "runner/terminal/capability_terminal.hpp"
#include "runner/terminal/terminfo/capability_expand.hpp"
#include "runner/terminal/terminfo/capability_load.hpp"

namespace runner::review {

namespace {

// The screen without colour: every byte written is the text itself, and
// each write is flushed, so a prompt shows before the key is read.
class PlainScreen final : public Screen {
 public:
  explicit PlainScreen(OutputStream& out) : out_(out) {}
  void write(std::string_view text) override {
    out_.write(text);
    out_.flush();
  }
  void show(const std::vector<ShownLine>& lines) override { write(plain_text(lines)); }

 private:
  OutputStream& out_;
};

// Colours through the terminal's own capabilities: "setaf" for the tones,
// "rev" (or "bold") for marked parts and the heading, "sgr0" to reset.
class ColourScreen final : public Screen {
 public:
  ColourScreen(OutputStream& out, CapabilityEntry entry) : terminal_(out, std::move(entry)) {
    const auto& strings = terminal_.entry().strings;
    if (strings[kRevString]) stand_out_ = expanded(*strings[kRevString]);
    if (strings[kBoldString]) bold_ = expanded(*strings[kBoldString]);
    if (stand_out_.empty()) stand_out_ = bold_;
  }

  void write(std::string_view text) override { terminal_.write(text); }

  // A line's tone is set once; a marked part stands out, and the tone is set
  // again after it, since the reset that ends it ends the tone too.
  void show(const std::vector<ShownLine>& lines) override {
    for (const ShownLine& line : lines) {
      bool styled = start_tone(line.tone);
      for (const LinePart& part : line.parts) {
        if (part.text.empty()) continue;
        if (part.marked && emit(stand_out_)) {
          terminal_.write(part.text);
          terminal_.reset();
          styled = start_tone(line.tone);
        } else {
          terminal_.write(part.text);
        }
      }
      if (styled) terminal_.reset();
      terminal_.write("\n");
    }
  }

 private:
  static std::string expanded(std::string_view capability) {
    Expansion expansion = expand_capability(capability, {});
    if (!expansion.ok()) throw IoError::invalid_data(expansion.error);
    return std::move(expansion.text);
  }

  bool emit(const std::string& sequence) {
    if (sequence.empty()) return false;
    terminal_.write(sequence);
    return true;
  }

  bool start_tone(Tone tone) {
    switch (tone) {
      case Tone::Heading: return emit(bold_);
      case Tone::Header: return terminal_.set_foreground(Colour::Cyan);
      case Tone::Removed: return terminal_.set_foreground(Colour::Red);
      case Tone::Added: return terminal_.set_foreground(Colour::Green);
      case Tone::Context: return false;
    }
    return false;
  }

  CapabilityTerminal terminal_;
  std::string stand_out_;
  std::string bold_;
};

}  // namespace

bool use_colour(ColourChoice choice, const Environment& environment, bool stdout_terminal) {
  switch (choice) {
    case ColourChoice::Always: return true;
    case ColourChoice::Never: return false;
    case ColourChoice::Auto: {
      const std::optional<std::string> no_colour = environment.get("NO_COLOR");
      return stdout_terminal && (!no_colour || no_colour->empty());
    }
  }
  return false;
}

std::unique_ptr<Screen> open_screen(bool colour, const Environment& environment, OutputStream& out) {
  if (colour) {
    if (std::optional<CapabilityEntry> entry = load_capability_entry(environment)) {
      if (CapabilityTerminal(out, *entry).colour_count() > 0)
        return std::make_unique<ColourScreen>(out, std::move(*entry));
    }
  }
  return std::make_unique<PlainScreen>(out);
}

}  // namespace runner::review
