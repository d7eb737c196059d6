#pragma once

// The file reads and writes of the cases are the golden library's.
#include "runner/golden/file_system.hpp"

namespace golden {

using runner::golden::entry_exists;
using runner::golden::FileRead;
using runner::golden::make_directories;
using runner::golden::read_file;
using runner::golden::write_file;

}  // namespace golden
