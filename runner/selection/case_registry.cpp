#include "runner/selection/case_registry.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "runner/support/process_symbol.hpp"
#include "runner/support/concat.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

std::string declared_at(const CaseDescriptor& row) {
  return concat({row.source_path, ":", std::to_string(row.start_line), ":", std::to_string(row.start_col)});
}

// "a and b", "a, b and c": the items in order.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// C0 controls, DEL and the C1 controls U+0080 to U+009F.
bool is_control(const Utf8Step& step) {
  return step.valid && (step.code_point < 0x20 || (step.code_point >= 0x7F && step.code_point <= 0x9F));
}

bool holds_control(std::string_view name) {
  for (std::size_t pos = 0; pos < name.size();) {
    const Utf8Step step = utf8_step(name, pos);
    if (is_control(step)) return true;
    pos += step.length;
  }
  return false;
}

// `name` with backslash and control characters escaped (\\, \n, \r, \t, the
// others as \u{hex}), so that it shows on one line as it was written.
std::string escaped(std::string_view name) {
  std::string text;
  for (std::size_t pos = 0; pos < name.size();) {
    const Utf8Step step = utf8_step(name, pos);
    const char32_t c = step.code_point;
    if (name[pos] == '\\') {
      text += "\\\\";
    } else if (!is_control(step)) {
      text.append(name, pos, step.length);
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else {
      constexpr std::string_view kDigits = "0123456789abcdef";
      text += "\\u{";
      if (c >= 0x10) text += kDigits[c >> 4];
      text += kDigits[c & 0xF];
      text += '}';
    }
    pos += step.length;
  }
  return text;
}

// The lines about a name with a control character.
std::string control_name_text(const CaseDescriptor& row) {
  return concat({"the case name '", escaped(row.name), "' declared at ", declared_at(row),
                 " holds a control character\n  to resolve it, name the case without control characters (a line "
                 "break, a tab): a case's name is one line of text"});
}

bool same_place(const DeclaredRow& a, const DeclaredRow& b) {
  return a.unit == b.unit && a.row->source_path == b.row->source_path && a.row->start_line == b.row->start_line &&
         a.row->start_col == b.row->start_col;
}

// The lines about one name declared by the rows of `rows` at the positions
// `group` (two or more, in declaration order).
std::string repeated_name_text(const std::vector<DeclaredRow>& rows, std::span<const std::size_t> group) {
  const std::size_t count = group.size();
  const DeclaredRow& first = rows[group.front()];
  std::vector<std::string> places;
  for (std::size_t i : group) places.push_back(concat({"at ", declared_at(*rows[i].row)}));
  std::string text =
      concat({"the case name '", first.row->name, "' is declared ",
              count == 2 ? std::string("twice") : concat({std::to_string(count), " times"}), ", ", joined(places)});

  bool units_known = true, one_place = true, one_unit = true;
  for (std::size_t i : group) {
    const DeclaredRow& declared = rows[i];
    units_known = units_known && !declared.unit.empty();
    one_place = one_place && same_place(declared, first);
    one_unit = one_unit && declared.unit == first.unit;
  }
  if (units_known) {
    if (one_unit) {
      append(text, {count == 2 ? "\n  both" : "\n  all", " by the translation unit ", first.unit});
    } else {
      std::vector<std::string> units;
      for (std::size_t i : group) units.push_back(std::string(rows[i].unit));
      append(text, {"\n  by the translation units ", joined(units), ", in that order"});
    }
  }
  if (one_place) {
    // Only the rows of one table case, or the types of one typed case, share
    // a declaration in one unit.
    text += "\n  to resolve it, give every row of the table, or every type of the typed case, a name of its own";
  } else {
    append(text, {"\n  to resolve it, rename ", count == 2 ? "one of them" : "all but one of them",
                  ", or declare the case in one source file only (a case declared in a header is declared again "
                  "by every source file that includes it)"});
  }
  return text;
}

}  // namespace

}  // namespace runner

// The registry of this copy of the library. A shared library of cases that
// links the static library holds a copy of its own, and so may the
// executable; each copy exports this one under the same name, and all of
// them use the first one in the process's lookup order. Constant-initialised,
// so it is ready before any case registers.
extern "C" {
__attribute__((visibility("default"))) constinit runner::CaseRegistry golden_runner_declared_cases_v1;
}

namespace runner {

CaseRegistry& declared_case_registry() {
  static CaseRegistry* const registry = [] {
    void* first = first_process_definition("golden_runner_declared_cases_v1");
    return first != nullptr ? static_cast<CaseRegistry*>(first) : &golden_runner_declared_cases_v1;
  }();
  return *registry;
}

SortedTable sorted_case_table(const std::vector<DeclaredRow>& rows) {
  std::string message;
  for (const DeclaredRow& declared : rows) {
    if (!holds_control(declared.row->name)) continue;
    if (!message.empty()) message += '\n';
    message += control_name_text(*declared.row);
  }
  // The rows' positions in name order: string_view compares as unsigned
  // bytes, the order a table keeps, and equal names keep declaration order
  // for the message.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto name_of = [&rows](std::size_t i) {
    return rows[i].row->name;
  };
  std::sort(order.begin(), order.end(), [&name_of](std::size_t a, std::size_t b) {
    const int by_name = name_of(a).compare(name_of(b));
    return by_name != 0 ? by_name < 0 : a < b;
  });
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    while (end < order.size() && name_of(order[end]) == name_of(order[first])) ++end;
    if (end - first > 1) {
      if (!message.empty()) message += '\n';
      message += repeated_name_text(rows, std::span(order).subspan(first, end - first));
    }
    first = end;
  }
  SortedTable table;
  if (!message.empty()) {
    table.refusal = std::move(message);
    return table;
  }
  table.cases.reserve(order.size());
  for (std::size_t i : order) table.cases.push_back(rows[i].row);
  return table;
}

}  // namespace runner
