/*
 * Sends the same nine results through JunitReportFormatter and XmlOutputReport and expects equal
 * bytes on the recorded console and in the file. A second case expects IoError when the file
 * cannot be created or written.
 */
#include "runner/report/xml_output_report.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/support/case_folder_test_support.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

using testing_support::RecordingTerminal;
using testing_support::run_nine;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RUNNER_CASE(xml_output_report_writes_the_bytes_of_the_junit_report_to_the_file) {
  const testing_support::CaseFolder folder("xml_output_report_test");
  const std::string path = (folder.path() / "report.xml").string();
  for (bool show_output : {false, true}) {
    auto note = runner::note("show_output: ", show_output);
    RecordingTerminal console;
    JunitReportFormatter junit(console, show_output);
    RUNNER_EXPECT(!(run_nine(junit, "golden_setup")));
    {
      // The temporary stream closes at the end of this statement, so the report opens a file that
      // already has text, none of which may remain.
      std::ofstream(path) << "left by an earlier run, longer than nothing";
      XmlOutputReport report(path, show_output);
      RUNNER_EXPECT(!(run_nine(report, "golden_setup")));
    }
    RUNNER_EXPECT_EQ(file_text(path), console.text());
  }
}

RUNNER_CASE(xml_output_report_a_file_that_cannot_be_created_or_written_is_an_output_error) {
  const testing_support::CaseFolder folder("xml_output_report_test");
  RUNNER_EXPECT_THROWS(IoError, [&] { XmlOutputReport((folder.path() / "no such folder/test.xml").string(), false); });
  // On Linux this device opens normally and fails on writing, so the constructor succeeds and the
  // error comes from the run.
  XmlOutputReport full("/dev/full", false);
  RUNNER_EXPECT_THROWS(IoError, [&] { run_nine(full); });
}

}  // namespace
}  // namespace runner
