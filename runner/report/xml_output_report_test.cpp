#include "runner/report/xml_output_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runner/report/report_test_support.hpp"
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

TEST(XmlOutputReport, WritesTheBytesOfTheJunitReportToTheFile) {
  const std::string path = ::testing::TempDir() + "xml_output_report_test.xml";
  for (bool show_output : {false, true}) {
    SCOPED_TRACE(show_output);
    RecordingTerminal console;
    JunitReportFormatter junit(console, show_output);
    EXPECT_FALSE(run_nine(junit, "golden_setup"));
    {
      std::ofstream(path) << "left by an earlier run, longer than nothing";
      XmlOutputReport report(path, show_output);
      EXPECT_FALSE(run_nine(report, "golden_setup"));
    }
    EXPECT_EQ(file_text(path), console.text());
  }
}

TEST(XmlOutputReport, AFileThatCannotBeCreatedOrWrittenIsAnOutputError) {
  EXPECT_THROW(XmlOutputReport(::testing::TempDir() + "no such folder/test.xml", false), IoError);
  XmlOutputReport full("/dev/full", false);
  EXPECT_THROW(run_nine(full), IoError);
}

}  // namespace
}  // namespace runner
