// Runs a compiled pattern over a line with every thread of the match in step.
#include <algorithm>

#include "runner/golden/pattern.hpp"

namespace runner::golden {

namespace {

using Op = PatternStep::Op;

constexpr std::size_t kUnsetSlot = std::string_view::npos;

bool word_before(std::string_view line, std::size_t at) {
  return at > 0 && is_word_byte(static_cast<unsigned char>(line[at - 1]));
}
bool word_at(std::string_view line, std::size_t at) {
  return at < line.size() && is_word_byte(static_cast<unsigned char>(line[at]));
}

}  // namespace

PatternSearch::PatternSearch(const PatternProgram& program)
    : program_(program), slot_count_(2 * program.groups), work_slots_(2 * program.groups, kUnsetSlot) {
  for (Threads* threads : {&current_, &next_}) {
    threads->dense.resize(program.steps.size());
    threads->sparse.resize(program.steps.size());
    threads->slots.resize(program.steps.size() * slot_count_);
  }
}

// Enters `step` at position `at` with the capture slots in work_slots_,
// following every step that consumes nothing, in priority order; each
// step that consumes a byte, and the match, becomes a thread with its slots.
// A chain of steps is followed in place; only the second way of a Split and
// the slot a Save overwrote wait on the list.
void PatternSearch::add(Threads& threads, std::uint32_t step, std::size_t at, std::string_view line) {
  pending_.clear();
  std::uint32_t next = step;
  for (;;) {
    const std::uint32_t index = threads.sparse[next];
    bool ended = index < threads.count && threads.dense[index] == next;
    if (!ended) {
      threads.sparse[next] = static_cast<std::uint32_t>(threads.count);
      threads.dense[threads.count] = next;
      const std::size_t thread = threads.count++;
      const PatternStep& s = program_.steps[next];
      if (s.op == Op::Byte || s.op == Op::Set || s.op == Op::Any || s.op == Op::Match) {
        std::size_t* slots = threads.slots.data() + thread * slot_count_;
        for (std::size_t i = 0; i < slot_count_; ++i) slots[i] = work_slots_[i];
        ended = true;
      } else if (s.op == Op::Split) {
        pending_.push_back({s.y, false, 0});
        next = s.x;
      } else if (s.op == Op::Jump) {
        next = s.x;
      } else if (s.op == Op::Save) {
        pending_.push_back({s.x, true, work_slots_[s.x]});
        work_slots_[s.x] = at;
        ++next;
      } else {
        const bool holds = s.op == Op::LineStart  ? at == 0
                           : s.op == Op::LineEnd  ? at == line.size()
                           : s.op == Op::WordEdge ? word_before(line, at) != word_at(line, at)
                                                  : word_before(line, at) == word_at(line, at);
        ended = !holds;
        ++next;
      }
    }
    if (!ended) continue;
    // This way is done: restore what it saved and take the next one waiting.
    for (;;) {
      if (pending_.empty()) return;
      const Pending work = pending_.back();
      pending_.pop_back();
      if (!work.restore) {
        next = work.step;
        break;
      }
      work_slots_[work.step] = work.value;
    }
  }
}

bool PatternSearch::find(std::string_view line, std::size_t from, bool continuous, bool not_empty,
                         std::vector<std::size_t>& captures) {
  bool matched = false;
  current_.count = 0;
  for (std::size_t at = from; at <= line.size(); ++at) {
    if (!matched && (!continuous || at == from)) {
      if (current_.count == 0 && program_.first_known) {
        // No thread is alive: go straight to a byte a match can begin with.
        while (at < line.size() && !program_.first[static_cast<unsigned char>(line[at])]) ++at;
        if (at == line.size()) break;
        if (continuous && at != from) break;
      }
      std::fill(work_slots_.begin(), work_slots_.end(), kUnsetSlot);
      add(current_, 0, at, line);
    }
    if (current_.count == 0) break;
    next_.count = 0;
    for (std::size_t thread = 0; thread < current_.count; ++thread) {
      const PatternStep& s = program_.steps[current_.dense[thread]];
      const std::size_t* slots = current_.slots.data() + thread * slot_count_;
      if (s.op == Op::Match) {
        if (not_empty && slots[0] == at) continue;
        captures.assign(slots, slots + slot_count_);
        matched = true;
        // Every thread after this one has a lower priority.
        break;
      }
      if (at == line.size()) continue;
      const auto byte = static_cast<unsigned char>(line[at]);
      bool takes = false;
      if (s.op == Op::Any) {
        takes = byte != '\n' && byte != '\r';
      } else if (s.op == Op::Byte) {
        takes = byte == s.byte;
      } else if (s.op == Op::Set) {
        takes = program_.sets[s.x][byte];
      }
      // The other steps consume nothing: `add` has gone on from them.
      if (!takes) continue;
      for (std::size_t i = 0; i < slot_count_; ++i) work_slots_[i] = slots[i];
      add(next_, current_.dense[thread] + 1, at + 1, line);
    }
    std::swap(current_, next_);
  }
  return matched;
}

}  // namespace runner::golden
