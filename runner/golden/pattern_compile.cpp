// Reads a pattern in the ECMAScript syntax into a tree and compiles the tree
// into the steps that PatternSearch runs.
#include <limits>
#include <memory>

#include "runner/golden.hpp"
#include "runner/golden/pattern.hpp"

namespace runner::golden {

namespace {

using Op = PatternStep::Op;
using ByteSet = std::bitset<256>;

// Deepest nesting of groups and longest program a pattern may have: both keep
// the compiler's recursion and the search's lists small.
constexpr int kMaxNesting = 200;
// Also the largest count that braces may give. `counted` compares after each digit, so a long run
// of digits is refused well before the value could overflow.
constexpr std::size_t kMaxSteps = 100000;
// The repetition maximum that means "no upper bound".
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// A node of the pattern's tree; children are indices into the tree's nodes.
struct Node {
  // An empty alternative or an empty group is a Concat without children, which compiles to no
  // steps and so matches the empty text.
  enum class Kind { Byte, Set, Any, Concat, Alternation, Repeat, Group, Assertion };
  Kind kind = Kind::Concat;
  unsigned char byte = 0;
  std::size_t set = 0;       // Set: the index of its byte set
  Op assertion = Op::Match;  // Assertion: which
  std::vector<std::size_t> children;
  // `max` is kUnbounded when there is no upper bound; {n} has both equal.
  std::size_t min = 0, max = 0;  // Repeat
  bool greedy = true;            // Repeat
  std::size_t group = 0;         // Group: its number; 0 for (?:...)
};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// The range from '\t' to '\r' is five adjacent bytes: tab, line feed, vertical tab, form feed and
// carriage return.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns -1 for a byte that is no hexadecimal digit; callers test for a negative value before
// they compute with the result.
int hex_value(unsigned char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <class Test>
ByteSet set_of(Test test) {
  ByteSet set;
  // The counter is wider than a byte on purpose: an unsigned char would wrap from 255 to 0 and the
  // loop would not end.
  for (unsigned c = 0; c < 256; ++c) set[c] = test(static_cast<unsigned char>(c));
  return set;
}

// The bytes of a POSIX class name as the C locale classifies them, or none
// when the name is not one.
bool posix_class(std::string_view name, ByteSet& set) {
  struct Entry {
    std::string_view name;
    bool (*test)(unsigned char);
  };
  // Names are compared exactly, so case matters. The short names d, w and s stand beside the long
  // ones and share their tests.
  static const Entry kClasses[] = {
      {"alpha",
       [](unsigned char c) {
         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
       }},
      {"digit", is_digit},
      {"d", is_digit},
      {"alnum",
       [](unsigned char c) {
         return is_word_byte(c) && c != '_';
       }},
      {"w", is_word_byte},
      {"space", is_space},
      {"s", is_space},
      {"blank",
       [](unsigned char c) {
         return c == ' ' || c == '\t';
       }},
      {"upper",
       [](unsigned char c) {
         return c >= 'A' && c <= 'Z';
       }},
      {"lower",
       [](unsigned char c) {
         return c >= 'a' && c <= 'z';
       }},
      {"xdigit",
       [](unsigned char c) {
         return hex_value(c) >= 0;
       }},
      {"cntrl",
       [](unsigned char c) {
         return c < 0x20 || c == 0x7F;
       }},
      {"print",
       [](unsigned char c) {
         return c >= 0x20 && c < 0x7F;
       }},
      {"graph",
       [](unsigned char c) {
         return c > 0x20 && c < 0x7F;
       }},
      {"punct",
       [](unsigned char c) {
         return c > 0x20 && c < 0x7F && !is_word_byte(c);
       }},
  };
  for (const Entry& entry : kClasses) {
    if (entry.name == name) {
      set = set_of(entry.test);
      return true;
    }
  }
  return false;
}

// Reads a pattern into a tree of nodes; the first node added is the root.
class Parser {
 public:
  // Keeps a reference, so the pattern must outlive the parser.
  explicit Parser(const std::string& pattern) : pattern_(pattern) {}

  // Returns the root's index. Children are added before their parent, so the root is the last node
  // in `nodes`. Reading at the top level stops only at the end or at a `)`, which is why leftover
  // text means a parenthesis too many.
  std::size_t parse() {
    const std::size_t root = alternation(0);
    if (at_ < pattern_.size()) fail("a ) that closes no group");
    return root;
  }

  std::vector<Node> nodes;
  std::vector<ByteSet> sets;
  // Starts at 1 because group 0 is the whole match; after `parse` it is the number of groups
  // including that one.
  std::size_t groups = 1;

 private:
  // Refuses the pattern for `reason`, at the construct that starts at
  // `offset` (by default, where reading stands).
  [[noreturn]] void fail(const std::string& reason, std::size_t offset = std::string::npos) const {
    if (offset == std::string::npos) offset = at_;
    throw PatternError("pattern \"" + pattern_ + "\" at offset " + std::to_string(offset) + ": " + reason);
  }

  bool more() const { return at_ < pattern_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(pattern_[at_]); }
  // Moves on only when the byte matches, so calls can be chained as alternatives without putting
  // anything back.
  bool take(char c) {
    if (!more() || pattern_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Hands out an index rather than a pointer, since later additions may move the nodes in memory.
  std::size_t node(Node made) {
    nodes.push_back(std::move(made));
    return nodes.size() - 1;
  }
  std::size_t byte_node(unsigned char byte) {
    Node made;
    made.kind = Node::Kind::Byte;
    made.byte = byte;
    return node(std::move(made));
  }
  std::size_t set_node(const ByteSet& set) {
    sets.push_back(set);
    Node made;
    made.kind = Node::Kind::Set;
    made.set = sets.size() - 1;
    return node(std::move(made));
  }

  std::size_t alternation(int depth) {
    // `depth` counts the groups around this point. The check stands here because each nested group
    // comes back through this method, so it bounds the parser's recursion and the depth of the
    // tree that the compiler later walks.
    if (depth > kMaxNesting) fail("groups nest deeper than " + std::to_string(kMaxNesting));
    Node made;
    made.kind = Node::Kind::Alternation;
    made.children.push_back(sequence(depth));
    while (take('|')) made.children.push_back(sequence(depth));
    // A lone alternative is returned as it is, so a pattern without `|` gets no Alternation node.
    if (made.children.size() == 1) return made.children.front();
    return node(std::move(made));
  }

  // Stops before `|` or `)` and leaves it for the caller to take. With nothing to read it gives an
  // empty Concat, which is how `a|` and `()` are accepted.
  std::size_t sequence(int depth) {
    Node made;
    made.kind = Node::Kind::Concat;
    while (more() && peek() != '|' && peek() != ')') made.children.push_back(repeated(depth));
    return node(std::move(made));
  }

  std::size_t repeated(int depth) {
    if (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) fail("nothing to repeat");
    const std::size_t atom_node = atom(depth);
    if (!more()) return atom_node;
    std::size_t min = 0, max = 0;
    // Remembered so that the refusal below points at the quantifier: `^*` is reported at offset 1,
    // not behind the star.
    const std::size_t quantifier_at = at_;
    if (take('*')) {
      min = 0, max = kUnbounded;
    } else if (take('+')) {
      min = 1, max = kUnbounded;
    } else if (take('?')) {
      min = 0, max = 1;
    } else if (take('{')) {
      counted(min, max);
    } else {
      return atom_node;
    }
    if (nodes[atom_node].kind == Node::Kind::Assertion) {
      at_ = quantifier_at;
      fail("an assertion cannot be repeated");
    }
    Node made;
    made.kind = Node::Kind::Repeat;
    made.children.push_back(atom_node);
    made.min = min;
    made.max = max;
    made.greedy = !take('?');
    if (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) fail("nothing to repeat");
    return node(std::move(made));
  }

  // The counts of {n}, {n,} or {n,m}, after the opening brace.
  void counted(std::size_t& min, std::size_t& max) {
    // Without a digit it returns false and leaves both the value and the reading position alone,
    // so the caller can decide whether a missing number is an error.
    const auto number = [&](std::size_t& value) {
      if (!more() || !is_digit(peek())) return false;
      value = 0;
      while (more() && is_digit(peek())) {
        value = value * 10 + (peek() - '0');
        if (value > kMaxSteps) fail("a repetition count above " + std::to_string(kMaxSteps));
        ++at_;
      }
      return true;
    };
    const char* const malformed = "a malformed repetition count (write \\{ for a literal brace)";
    if (!number(min)) fail(malformed);
    // Covers {n}. For {2,} the maximum is first 2 and becomes kUnbounded once no digit follows the
    // comma; for {2,5} it is overwritten by 5.
    max = min;
    if (take(',')) {
      if (!number(max)) max = kUnbounded;
    }
    if (!take('}')) fail(malformed);
    if (max < min) fail("a repetition count whose maximum is below its minimum");
  }

  // Needs at least one byte left, which the loop in `sequence` ensures. `start` is the offset of
  // the atom's first byte, so that an unclosed bracket or group is reported where it opens. A `]`
  // or `}` met here is an ordinary byte.
  std::size_t atom(int depth) {
    const std::size_t start = at_;
    const unsigned char c = peek();
    ++at_;
    switch (c) {
      case '(': return group(depth, start);
      case '[': return bracket(start);
      case '.': {
        Node made;
        made.kind = Node::Kind::Any;
        return node(std::move(made));
      }
      case '^':
      case '$': {
        Node made;
        made.kind = Node::Kind::Assertion;
        made.assertion = c == '^' ? Op::LineStart : Op::LineEnd;
        return node(std::move(made));
      }
      case '\\': return escape(start);
      default: return byte_node(c);
    }
  }

  std::size_t group(int depth, std::size_t start) {
    Node made;
    made.kind = Node::Kind::Group;
    if (take('?')) {
      if (!take(':')) {
        if (more() && (peek() == '=' || peek() == '!')) fail("look-ahead (?= and (?! is not supported", start);
        if (more() && peek() == '<') fail("look-behind and named groups are not supported", start);
        fail("an unknown group (?", start);
      }
    } else {
      // The number is taken before the inside is read, so groups count by their opening
      // parenthesis: in `((a)|b)` the outer one is 1 and the inner one 2. A `(?:` group keeps 0
      // and captures nothing.
      made.group = groups++;
    }
    made.children.push_back(alternation(depth + 1));
    if (!take(')')) fail("a ( that is never closed", start);
    return node(std::move(made));
  }

  // The byte that the escape \c at `start`, outside or inside brackets,
  // names; -1 when it names a class.
  int escaped_byte(unsigned char c, std::size_t start) {
    switch (c) {
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case 'f': return '\f';
      case 'v': return '\v';
      case '0':
        if (more() && is_digit(peek())) fail("an octal escape is not supported (write \\xHH)", start);
        return 0;
      case 'x': {
        // The length is tested first, so that neither digit is read past the end: `\x4` at the end
        // of a pattern is refused here.
        if (at_ + 2 > pattern_.size() || hex_value(peek()) < 0 ||
            hex_value(static_cast<unsigned char>(pattern_[at_ + 1])) < 0) {
          fail("\\x must be followed by two hexadecimal digits", start);
        }
        // For `\x41` this is 4 * 16 + 1 = 65, the byte of 'A'.
        const int value = hex_value(peek()) * 16 + hex_value(static_cast<unsigned char>(pattern_[at_ + 1]));
        at_ += 2;
        return value;
      }
      case 'c': {
        if (!more() || !((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z'))) {
          fail("\\c must be followed by a letter", start);
        }
        // The remainder is the same for both cases of a letter: 'J' is 74 and 'j' is 106, and both
        // give 10, the line feed.
        const int control = peek() % 32;
        ++at_;
        return control;
      }
      case 'u': fail("\\u escapes are not supported (write the character itself, or its bytes as \\xHH)", start);
      default: break;
    }
    if (c >= '1' && c <= '9') fail("back-references are not supported", start);
    // Letters and the underscore without a meaning are refused instead of standing for themselves;
    // punctuation such as `\.` passes through to the last return.
    if (is_word_byte(c) && !class_escape(c, nullptr)) {
      fail(std::string("an unknown escape \\") + static_cast<char>(c), start);
    }
    if (is_word_byte(c)) return -1;
    return c;
  }

  // Whether \c names a class (\d \D \w \W \s \S); fills `set` when given.
  static bool class_escape(unsigned char c, ByteSet* set) {
    ByteSet made;
    switch (c) {
      case 'd':
      case 'D': made = set_of(is_digit); break;
      case 'w':
      case 'W': made = set_of(is_word_byte); break;
      case 's':
      case 'S': made = set_of(is_space); break;
      default: return false;
    }
    // Upper-case names are the complement over all 256 bytes, so `\D` also takes line feeds and
    // bytes above 0x7F.
    if (c >= 'A' && c <= 'Z') made.flip();
    if (set != nullptr) *set = made;
    return true;
  }

  std::size_t escape(std::size_t start) {
    if (!more()) fail("a \\ at the end", start);
    const unsigned char c = peek();
    ++at_;
    // Outside brackets `\b` tests for a word edge; inside them `bracket_member` reads it as the
    // backspace byte.
    if (c == 'b' || c == 'B') {
      Node made;
      made.kind = Node::Kind::Assertion;
      made.assertion = c == 'b' ? Op::WordEdge : Op::NotWordEdge;
      return node(std::move(made));
    }
    ByteSet set;
    // Classes must be tried first: `escaped_byte` answers -1 for them, which the cast below would
    // turn into byte 255.
    if (class_escape(c, &set)) return set_node(set);
    return byte_node(static_cast<unsigned char>(escaped_byte(c, start)));
  }

  // One member of a bracket: a byte (returned) or a class merged into `set`
  // (returns -1).
  int bracket_member(ByteSet& set) {
    const std::size_t start = at_;
    const unsigned char c = peek();
    ++at_;
    if (c == '[' && more() && (peek() == ':' || peek() == '=' || peek() == '.')) {
      const char kind = static_cast<char>(peek());
      // The search starts behind the kind character, so that the opening colon of `[:]` is not
      // taken for the closing one as well.
      const std::size_t close = pattern_.find(std::string{kind, ']'}, at_ + 1);
      if (close == std::string::npos) fail(std::string("a [") + kind + " that is never closed", start);
      if (kind != ':') fail("[= and [. in brackets are not supported", start);
      // In `[[:alpha:]]` `at_` is 2 and `close` is 8, so the name starts at 3 and has 8 - 2 - 1 =
      // 5 bytes. Reading then goes on at 10, the bracket that ends the whole set.
      const std::string_view name(pattern_.data() + at_ + 1, close - at_ - 1);
      ByteSet named;
      if (!posix_class(name, named)) fail("an unknown class name [:" + std::string(name) + ":]", start);
      set |= named;
      at_ = close + 2;
      return -1;
    }
    if (c != '\\') return c;
    if (!more()) fail("a \\ at the end", start);
    const unsigned char escaped = peek();
    ++at_;
    if (escaped == 'b') return '\b';
    ByteSet named;
    if (class_escape(escaped, &named)) {
      set |= named;
      return -1;
    }
    return escaped_byte(escaped, start);
  }

  std::size_t bracket(std::size_t start) {
    ByteSet set;
    const bool negated = take('^');
    for (;;) {
      if (!more()) fail("a [ that is never closed", start);
      // Tested before a member is read, so a `]` right after the opening closes the set: `[]`
      // takes no byte and `[^]` takes every byte.
      if (peek() == ']') {
        ++at_;
        break;
      }
      const int low = bracket_member(set);
      // A dash makes a range only between a single byte and a further member. In `[a-]` it is the
      // last member and in `[-a]` the first, so both hold the dash itself; after a class, as in
      // `[\d-x]`, it is also a plain byte.
      if (low >= 0 && more() && peek() == '-' && at_ + 1 < pattern_.size() && pattern_[at_ + 1] != ']') {
        ++at_;
        const std::size_t high_at = at_;
        const int high = bracket_member(set);
        // For `[a-\d]` the digits are already merged into `set` by the call above, which leaves
        // the 'a' and the dash to add.
        if (high < 0) {
          // A class at the end of a range: the dash is a byte of its own.
          set[static_cast<unsigned char>(low)] = true;
          set['-'] = true;
          continue;
        }
        if (high < low) {
          // Goes back to the range's end for the message: `[z-a]` is reported at offset 3.
          at_ = high_at;
          fail("a range whose end comes before its start");
        }
        // An int counter gets past 255, so a range that ends at `\xff` terminates.
        for (int byte = low; byte <= high; ++byte) set[static_cast<unsigned char>(byte)] = true;
      } else if (low >= 0) {
        set[static_cast<unsigned char>(low)] = true;
      }
    }
    // Flipped last, when the members are complete. A negated set therefore takes line feeds too,
    // unless they are listed.
    if (negated) set.flip();
    return set_node(set);
  }

  const std::string& pattern_;
  std::size_t at_ = 0;
};

// Compiles a tree into steps.
class Compiler {
 public:
  Compiler(const std::string& pattern, const std::vector<Node>& nodes, PatternProgram& program)
      : pattern_(pattern), nodes_(nodes), program_(program) {}

  // Slots 0 and 1 enclose the whole match as group 0. The closing Save and Match also guarantee
  // that jumps and splits aimed behind the last node have a step to land on.
  void compile(std::size_t root) {
    emit({Op::Save, 0, 0, 0});
    node(root);
    emit({Op::Save, 0, 1, 0});
    emit({Op::Match, 0, 0, 0});
  }

 private:
  std::uint32_t here() const { return static_cast<std::uint32_t>(program_.steps.size()); }

  std::uint32_t emit(PatternStep step) {
    // Checked before each step is stored, since nested counts multiply: `(a{1000}){1000}` would
    // need over a million steps and is stopped during its 100th copy.
    if (program_.steps.size() >= kMaxSteps) {
      throw PatternError("pattern \"" + pattern_ + "\": more than " + std::to_string(kMaxSteps) +
                         " steps once its repetitions are written out");
    }
    program_.steps.push_back(step);
    // The index of the new step, which callers keep to fill in its targets later.
    return here() - 1;
  }

  // May run several times for the same node, once for each copy a repetition writes out, so it
  // must leave the tree unchanged.
  void node(std::size_t index) {
    const Node& n = nodes_[index];
    switch (n.kind) {
      case Node::Kind::Byte: emit({Op::Byte, n.byte, 0, 0}); return;
      case Node::Kind::Set: emit({Op::Set, 0, static_cast<std::uint32_t>(n.set), 0}); return;
      case Node::Kind::Any: emit({Op::Any, 0, 0, 0}); return;
      case Node::Kind::Assertion: emit({n.assertion, 0, 0, 0}); return;
      case Node::Kind::Concat:
        for (std::size_t child : n.children) node(child);
        return;
      case Node::Kind::Group:
        // Group n owns slots 2n and 2n + 1. Copies of a repeated group share these slots, so a
        // later pass overwrites what an earlier one stored.
        if (n.group != 0) emit({Op::Save, 0, static_cast<std::uint32_t>(2 * n.group), 0});
        node(n.children.front());
        if (n.group != 0) emit({Op::Save, 0, static_cast<std::uint32_t>(2 * n.group + 1), 0});
        return;
      case Node::Kind::Alternation: alternation(n); return;
      case Node::Kind::Repeat: repeat(n); return;
    }
  }

  // a|b|c: a split before each alternative but the last, each alternative
  // but the last jumping past the others.
  void alternation(const Node& n) {
    // With the first step at 0, `a|b` becomes Split, Byte a, Jump, Byte b: the split goes to 1
    // first and 3 second, and the jump goes to 4. Trying `x` first is what gives earlier
    // alternatives their preference.
    std::vector<std::uint32_t> jumps;
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      if (i + 1 < n.children.size()) {
        const std::uint32_t split = emit({Op::Split, 0, 0, 0});
        // Written through the index because compiling the alternative may grow the vector and move
        // its steps.
        program_.steps[split].x = here();
        node(n.children[i]);
        jumps.push_back(emit({Op::Jump, 0, 0, 0}));
        program_.steps[split].y = here();
      } else {
        node(n.children[i]);
      }
    }
    // Only now is the end known, so the jumps are filled in together.
    for (std::uint32_t jump : jumps) program_.steps[jump].x = here();
  }

  // Points a repetition's split at going on and at leaving, preferring going
  // on when greedy.
  void aim(std::uint32_t split, bool greedy, std::uint32_t enter, std::uint32_t leave) {
    program_.steps[split].x = greedy ? enter : leave;
    program_.steps[split].y = greedy ? leave : enter;
  }

  // x{min,max}: min copies of x, then either a loop (no maximum) or
  // max - min nested optional copies.
  void repeat(const Node& n) {
    const std::size_t child = n.children.front();
    // Mandatory copies have no split, so none of them can be skipped.
    for (std::size_t i = 0; i < n.min; ++i) node(child);
    if (n.max == kUnbounded) {
      // With the first step at 0, `a+` becomes Byte, Split, Byte, Jump: the jump returns to the
      // split at 1, which goes on at 2 or leaves at 4.
      const std::uint32_t split = emit({Op::Split, 0, 0, 0});
      node(child);
      emit({Op::Jump, 0, split, 0});
      aim(split, n.greedy, split + 1, here());
      return;
    }
    // `a{1,3}` becomes Byte, Split, Byte, Split, Byte. Both splits leave to 5, behind the last
    // copy, so the third copy is reached only through the second. With equal bounds there are no
    // splits.
    std::vector<std::uint32_t> splits;
    for (std::size_t i = n.min; i < n.max; ++i) {
      splits.push_back(emit({Op::Split, 0, 0, 0}));
      node(child);
    }
    for (std::uint32_t split : splits) aim(split, n.greedy, split + 1, here());
  }

  const std::string& pattern_;
  const std::vector<Node>& nodes_;
  PatternProgram& program_;
};

// The bytes a match can begin with, found by following every step that
// consumes nothing from the start; unknown when a match can be empty.
void find_first_bytes(PatternProgram& program) {
  std::vector<char> seen(program.steps.size(), 0);
  std::vector<std::uint32_t> work{0};
  ByteSet first;
  while (!work.empty()) {
    const std::uint32_t at = work.back();
    work.pop_back();
    // Loops lead back to steps already visited; without this mark the walk through a repetition
    // whose body can be empty would not end.
    if (seen[at]) continue;
    seen[at] = 1;
    const PatternStep& step = program.steps[at];
    switch (step.op) {
      case Op::Byte: first[step.byte] = true; break;
      case Op::Set: first |= program.sets[step.x]; break;
      // This may be more than `.` takes. Extra bytes keep the promise that `first` holds every
      // possible beginning, while a missing one would break it.
      case Op::Any: first.set(); break;
      // Match was reached without consuming a byte, so an empty match is possible; `first_known`
      // stays false and the bytes gathered so far are dropped.
      case Op::Match: return;
      case Op::Split:
        work.push_back(step.y);
        work.push_back(step.x);
        break;
      case Op::Jump: work.push_back(step.x); break;
      default:  // Save and the assertions go on to the next step.
        // Assertions are treated as if they held, which can only add bytes: `^a` gives just 'a',
        // while `\b` alone reaches Match.
        work.push_back(at + 1);
        break;
    }
  }
  program.first = first;
  program.first_known = true;
}

}  // namespace

bool is_word_byte(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

PatternProgram compile_pattern(const std::string& pattern) {
  Parser parser(pattern);
  const std::size_t root = parser.parse();
  PatternProgram program;
  program.groups = parser.groups;
  // Can be moved out before compiling because the nodes refer to sets by index; `find_first_bytes`
  // later reads them from the program.
  program.sets = std::move(parser.sets);
  Compiler(pattern, parser.nodes, program).compile(root);
  // Must follow the compiler, since it walks the finished steps and their targets.
  find_first_bytes(program);
  return program;
}

}  // namespace runner::golden
