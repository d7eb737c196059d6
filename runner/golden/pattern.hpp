#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runner::golden {

// Whether \w takes the byte `c`: an ASCII letter or digit, or '_'.
bool is_word_byte(unsigned char c);

// One step of a compiled pattern. Byte, Set and Any consume one byte; Split
// goes on at `x` first and at `y` second; Jump goes on at `x`; Save stores the
// position in capture slot `x`; the assertions test the position; Match ends.
struct PatternStep {
  enum class Op : std::uint8_t { Byte, Set, Any, Split, Jump, Save, LineStart, LineEnd, WordEdge, NotWordEdge, Match };
  Op op = Op::Match;
  unsigned char byte = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// A pattern compiled for PatternSearch: its steps (the first is where a
// match starts), the byte sets its Set steps name, and how many groups it
// has counting the whole match as group 0. `first` holds every byte a match
// can begin with, when no match can be empty (`first_known`).
struct PatternProgram {
  std::vector<PatternStep> steps;
  std::vector<std::bitset<256>> sets;
  std::size_t groups = 1;
  std::bitset<256> first;
  bool first_known = false;
};

// Compiles `pattern`, written in the ECMAScript syntax that replace_pattern
// takes; throws PatternError naming the pattern, the place and the reason
// for a malformed pattern or one that uses a construct it does not read
// (back-references, look-ahead, \u escapes, [=x=] and [.x.] in brackets).
PatternProgram compile_pattern(const std::string& pattern);

// The leftmost match of a program, preferring alternatives and repetitions
// as ECMAScript does, found by running every way through the program side by
// side: the time is at most the program's size times the bytes read, never
// exponential, and the stack depth does not grow with the input or the
// program. Keeps its working lists between searches; one object per thread.
class PatternSearch {
 public:
  explicit PatternSearch(const PatternProgram& program);

  // Searches `line` (a whole input: ^ holds only at its start, $ only at its
  // end, \b looks at the byte before `from`) from `from` on; `continuous`
  // allows only a match that starts at `from`, `not_empty` only one that is
  // not empty. On a match fills `captures` with the start and end of each
  // group (npos for a group that took no part) and returns true.
  bool find(std::string_view line, std::size_t from, bool continuous, bool not_empty,
            std::vector<std::size_t>& captures);

 private:
  // The threads at one position: a set of step numbers in priority order,
  // with the capture slots of each.
  struct Threads {
    std::vector<std::uint32_t> dense;
    std::vector<std::uint32_t> sparse;
    std::vector<std::size_t> slots;
    std::size_t count = 0;
  };
  // A pending piece of work of `add`: a step to enter, or a capture slot to
  // restore once every way through a Save step has been entered.
  struct Pending {
    std::uint32_t step;
    bool restore;
    std::size_t value;
  };

  void add(Threads& threads, std::uint32_t step, std::size_t at, std::string_view line);

  const PatternProgram& program_;
  std::size_t slot_count_;
  Threads current_;
  Threads next_;
  std::vector<std::size_t> work_slots_;
  std::vector<Pending> pending_;
};

}  // namespace runner::golden
