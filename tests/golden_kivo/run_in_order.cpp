/*
 * Runs each body in the case table on the calling thread and turns a normal return or a caught
 * exception into one line of text; a caught failure only sets the status, so the later cases still
 * run.
 */
#include "tests/golden_kivo/run_in_order.hpp"

#include <exception>

#include "runner/case_failure.hpp"
#include "tests/golden_kivo/case_table.hpp"

namespace golden {

int run_bodies_in_order(std::ostream& out) {
  int status = 0;
  for (const runner::CaseDescriptor* descriptor : golden_case_table()) {
    out << descriptor->name << ": ";
    try {
      descriptor->entry.plain();
      out << "passed\n";
    } catch (const runner::CaseFailure& failure) {
      status = 1;
      const runner::SourcePosition& where = failure.position();
      out << "FAILED at " << where.file << ':' << where.line << ':' << where.column << ": " << failure.message()
          << '\n';
    } catch (const std::exception& error) {
      status = 1;
      out << "FAILED: " << error.what() << '\n';
    }
    // Pushes the finished line out before the next body starts.
    out.flush();
  }
  return status;
}

}  // namespace golden
