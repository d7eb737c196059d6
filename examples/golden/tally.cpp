// tally: counts the lines and words of each file named on the command line,
// or of standard input when none is, and prints one line per file and a
// total. The program the golden cases of this example test.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

struct Counts {
  long lines = 0;
  long words = 0;
};

Counts count(const std::string& text) {
  Counts counts;
  std::istringstream words(text);
  for (std::string word; words >> word;) ++counts.words;
  for (char c : text) counts.lines += c == '\n';
  return counts;
}

void print(const Counts& counts, const std::string& name) {
  std::cout << counts.lines << " lines, " << counts.words << " words: " << name << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  Counts total;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name.rfind("-", 0) == 0) {
      std::cerr << "tally: unknown option " << name << "\nusage: tally [file...]\n";
      return 2;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
      std::cerr << "tally: cannot open " << name << "\n";
      status = 1;
      continue;
    }
    const Counts counts = count(std::string(std::istreambuf_iterator<char>(file), {}));
    print(counts, name);
    total.lines += counts.lines;
    total.words += counts.words;
  }
  if (argc == 1) total = count(std::string(std::istreambuf_iterator<char>(std::cin), {}));
  print(total, "total");
  return status;
}
