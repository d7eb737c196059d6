#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "runner/case_attributes.hpp"

namespace runner {

class Bencher;

// The bodies a case entry may hold, each called as its type says: a plain
// body that returns or throws; a plain body that needs data of its own (a row
// of a table case), called with `context`, which lives as long as the row;
// a benchmark body that takes one measuring argument. A null `call` is a
// case without a body, which fails when run.
struct PlainBody {
  void (*call)() = nullptr;
};
struct PlainBodyWith {
  void (*call)(const void* context) = nullptr;
  const void* context = nullptr;
};
struct BenchmarkBody {
  void (*call)(Bencher&) = nullptr;
};

// How the runner starts a case: exactly one of the bodies above, reached
// only through visit, which must take every kind of body, so that no code
// can call a body as the wrong kind. An empty entry is a PlainBody without
// a call.
class CaseEntry {
 public:
  enum class Kind { PlainCase, Benchmark };

  constexpr CaseEntry() noexcept = default;

  static constexpr CaseEntry plain_case(void (*body)()) { return CaseEntry(PlainBody{body}); }
  static constexpr CaseEntry plain_case_with(void (*body)(const void*), const void* context) {
    return CaseEntry(PlainBodyWith{body, context});
  }
  static constexpr CaseEntry benchmark(void (*body)(Bencher&)) { return CaseEntry(BenchmarkBody{body}); }

  // Whether the body is measured with --bench (Benchmark) or only run.
  constexpr Kind kind() const noexcept {
    return std::holds_alternative<BenchmarkBody>(body_) ? Kind::Benchmark : Kind::PlainCase;
  }

  // Calls the one of `handlers` (lambdas or other function objects) that takes
  // the entry's body, and returns what it returns; together they must take
  // every kind of body, or the call does not compile.
  template <class... Handlers>
  constexpr decltype(auto) visit(Handlers&&... handlers) const {
    struct Overloaded : std::remove_cvref_t<Handlers>... {
      using std::remove_cvref_t<Handlers>::operator()...;
    };
    return std::visit(Overloaded{std::forward<Handlers>(handlers)...}, body_);
  }

 private:
  using Body = std::variant<PlainBody, PlainBodyWith, BenchmarkBody>;
  constexpr explicit CaseEntry(Body body) noexcept : body_(body) {}

  Body body_{};
};

// A registered case's static description: a row of a case table. Plain data
// whose texts live for the whole process; read from any thread, never changed.
// It carries every attribute of runner::CaseAttributes by the same name (a
// declared case's row is filled by the list of attributes), among the fields
// of its position, in the order its designated initialisers are written.
struct CaseDescriptor {
  std::string_view name;
  bool ignore = false;
  std::optional<std::string_view> ignore_message{};
  std::string_view source_path;
  std::uint64_t start_line = 0;
  std::uint64_t start_col = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_col = 0;
  ExpectedFailure expected_failure{};
  bool expects_build_failure = false;
  bool build_only = false;
  CaseKind case_kind = CaseKind::Unknown;
  CaseEntry entry{};
};

// A case table as the runner receives it: read-only references to rows.
using CaseTable = std::span<const CaseDescriptor* const>;

// The declared cases of the program (runner/declare.hpp), ascending by name
// (byte order). Built on the first call, after static initialisation; throws
// std::invalid_argument when two cases share a name or a name holds a control
// character (a table's row name may), with the text that run_declared_cases
// shows.
CaseTable declared_cases();

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
