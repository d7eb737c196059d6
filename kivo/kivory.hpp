#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// One delivered message: who sent it and its text.
struct Message {
  std::string from;
  std::string text;
};

// The tool's state directory, <home>/.claude/kivory, held open so that every
// later step stays inside it: perch names are single directory names, and no
// step follows a symbolic link. One subdirectory per perch, holding the file
// `ready` and, once something was delivered, `inbox` (one "FROM\tTEXT" line
// per message). Errors are errno values; 0 means success.
class Kivory {
 public:
  Kivory() = default;
  ~Kivory();
  Kivory(const Kivory&) = delete;
  Kivory& operator=(const Kivory&) = delete;

  // Opens the state directory under `home`; with `create`, makes it (and
  // .claude) first when missing. Without `create` a missing directory is not
  // an error: the state is then empty.
  int open(const std::string& home, bool create);

  // The path of the state directory, for messages.
  const std::string& path() const { return path_; }

  // Names of the perches (directories with valid ids), sorted by bytes.
  std::vector<std::string> perches() const;

  bool has_perch(std::string_view id) const;
  bool is_ready(std::string_view id) const;

  // Makes the perch `id` (an existing one is kept) and its ready file.
  int create_perch(std::string_view id);

  // Appends one message to the inbox of the existing perch `id`.
  int append_message(std::string_view id, std::string_view from, std::string_view text);

  // The messages waiting for `id`, oldest first; unreadable means none.
  std::vector<Message> inbox(std::string_view id) const;

  // Removes the entry `id` and all below it; an entry that is not there is
  // not an error.
  int remove_entry(std::string_view id);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace kivo
