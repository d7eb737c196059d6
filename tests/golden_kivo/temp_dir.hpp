#pragma once

// The homes' temporary folders are the golden library's sandbox folders.
#include "runner/golden/temp_dir.hpp"

namespace golden {

using runner::golden::create_temp_dir;
using runner::golden::remove_tree;
using runner::golden::system_temp_dir;
using runner::golden::TempDir;

}  // namespace golden
