// An executable with its own main, which needs PLUGIN_HOST_READY in its
// environment to do anything (as a program that needs its environment set
// up to start), and prints PLUGIN_HOST_GREETING to standard output first
// when that is set. It runs the declared cases (its plugin's among them) and
// a few rows whose names need quoting in a CTest file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/declare.hpp"
#include "runner/entry.hpp"

namespace {

void passes() {}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("PLUGIN_HOST_READY") == nullptr) {
    std::fputs("plugin_host: PLUGIN_HOST_READY is not set\n", stderr);
    return 3;
  }
  if (const char* greeting = std::getenv("PLUGIN_HOST_GREETING")) std::printf("%s\n", greeting);
  static const std::string_view names[] = {"table::row 1", "semi;colon", "close]==]bracket", "back\\slash",
                                           "per%scent",    "[open",      "equals=]"};
  static std::vector<runner::CaseDescriptor> rows(std::size(names));
  std::vector<const runner::CaseDescriptor*> table;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].name = names[i];
    rows[i].source_path = "plugin_host.cpp";
    rows[i].entry = runner::CaseEntry::plain_case(passes);
    table.push_back(&rows[i]);
  }
  for (const runner::CaseDescriptor* row : runner::declared_cases()) table.push_back(row);
  std::sort(table.begin(), table.end(),
            [](const runner::CaseDescriptor* a, const runner::CaseDescriptor* b) { return a->name < b->name; });
  return runner::run_static_cases(argc, argv, table);
}
