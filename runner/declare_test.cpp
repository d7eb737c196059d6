// A file that only declares cases and checks conditions parses none of the
// standard library's heavy headers (texts, optional, span, containers,
// streams, the concepts of ranges): every file of cases would pay for them.
// Told by the include guards of the GNU library, so this file includes
// runner/declare.hpp before anything else; with another library it skips.
#include "runner/declare.hpp"

#if defined(__GLIBCXX__)
constexpr bool kGuardsKnown = true;
#else
constexpr bool kGuardsKnown = false;
#endif

// The heavy headers whose guards were defined right after declare.hpp.
constexpr const char* kHeavyHeadersSeen[] = {
#if defined(_GLIBCXX_STRING)
    "<string>",
#endif
#if defined(_GLIBCXX_STRING_VIEW)
    "<string_view>",
#endif
#if defined(_GLIBCXX_OPTIONAL)
    "<optional>",
#endif
#if defined(_GLIBCXX_SPAN)
    "<span>",
#endif
#if defined(_GLIBCXX_VECTOR)
    "<vector>",
#endif
#if defined(_GLIBCXX_MEMORY)
    "<memory>",
#endif
#if defined(_GLIBCXX_IOSFWD)
    "<iosfwd>",
#endif
#if defined(_GLIBCXX_CONCEPTS)
    "<concepts>",
#endif
#if defined(_GLIBCXX_TUPLE)
    "<tuple>",
#endif
    nullptr};

#include <string>

#include "runner/expression_checks.hpp"
#include "runner/skip.hpp"

namespace {

RUNNER_CASE(declare_header_brings_in_no_heavy_standard_header) {
  if (!kGuardsKnown) runner::skip("the include guards of this standard library are not known");
  std::string seen;
  for (const char* header : kHeavyHeadersSeen) {
    if (header != nullptr) seen += std::string(seen.empty() ? "" : " ") + header;
  }
  RUNNER_EXPECT_EQ(seen, "");
}

}  // namespace
