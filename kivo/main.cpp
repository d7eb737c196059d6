// The tool `kivo`: keeps perches (registered ids with an inbox each) under
// $HOME/.claude/kivory. See commands.hpp for the commands.
#include <cstdlib>
#include <iostream>

#include "commands.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::optional<std::string> home;
  if (const char* value = std::getenv("HOME")) home = value;
  const int status = kivo::run_kivo(args, home, std::cin, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return (std::cout.good() && std::cerr.good()) || status != kivo::kExitOk ? status : kivo::kExitFailure;
}
