#pragma once

#include <filesystem>
#include <string_view>

namespace runner::golden {

// Makes the file at `path` hold exactly `bytes` in one step: the bytes go to
// a new file in the same folder, which is then renamed over the old one, so
// that a reader sees the old contents or the new, never a part. A symbolic
// link at `path` is followed: its target is replaced and the link stays.
// The old file's permission bits are kept; a new file gets `new_file_mode`
// (0666 unless told otherwise) less the umask. Returns 0 or the errno of the
// failed step; on failure the old file is untouched and no new file is left
// behind.
int replace_file(const std::filesystem::path& path, std::string_view bytes, unsigned new_file_mode = 0666);

}  // namespace runner::golden
