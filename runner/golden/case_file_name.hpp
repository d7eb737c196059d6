#pragma once

#include <string>
#include <string_view>

namespace runner::golden {

// The golden file name of a case, relative to a store's folder: `name` is
// the name, `refusal` empty; or no name, and `refusal` saying why.
struct CaseFileName {
  std::string name;
  std::string refusal;
};

// The name of the golden files of the case `case_name`, before their suffix:
// each "::" a folder, each part written so that it stays one file name inside
// the store's folder: "/", "\", "%", control characters and bytes of
// ill-formed UTF-8 as %HH (hex, upper case), and a "." that starts a part as
// %2E (no "..", no hidden file). A name that is empty or has an empty part
// (a "::" at either end, "::::") is refused.
CaseFileName case_file_name(std::string_view case_name);

}  // namespace runner::golden
