/*
 * Words the failures of the cases and ends a case by throwing. The message builders only return
 * text; fail is the one function here that stops the case, so a caller builds the message first
 * and then passes it on with a position.
 */
#include "failure_messages.hpp"

namespace golden {

void fail(std::string message, runner::SourcePosition where) { throw runner::CaseFailure(std::move(message), where); }

std::string unexpected_error_message(std::string_view description) {
  std::string text = "unexpected error: ";
  text += description;
  return text;
}

std::string start_failure_message(std::string_view context, std::string_view description) {
  std::string text(context);
  text += ": ";
  text += description;
  return text;
}

// The explanation goes on the first line, ahead of both sides.
std::string equality_message(std::string_view left, std::string_view right, std::string_view text) {
  std::string message = "assertion `left == right` failed: ";
  message += text;
  message += "\n  left: ";
  message += left;
  message += "\n right: ";
  message += right;
  return message;
}

std::string equality_message(std::string_view left, std::string_view right) {
  std::string message = "assertion `left == right` failed\n  left: ";
  message += left;
  message += "\n right: ";
  message += right;
  return message;
}

std::string byte_list(std::string_view bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ", ";
    // Plain char may be signed; without the cast byte 255 could print as -1.
    text += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  text += ']';
  return text;
}

}  // namespace golden
