#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "runner/cli/test_protocol.hpp"
#include "runner/model/run_options.hpp"
#include "runner/report/report_fanout.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/report/xml_output_report.hpp"

namespace runner {

// The part a build system's test protocol plays in one run, when the entry
// reads it (an empty protocol otherwise, which changes nothing). Built from
// the environment when the run starts: a malformed shard pair ends the
// process there, as any malformed variable does.
class ProtocolRun {
 public:
  explicit ProtocolRun(bool read_environment);
  ProtocolRun(const ProtocolRun&) = delete;  // the fan-out refers to its own list
  ProtocolRun& operator=(const ProtocolRun&) = delete;

  // `options` with the protocol's filter and shard.
  RunOptions options(RunOptions options) const { return with_test_protocol(std::move(options), protocol_); }

  // Creates or touches the shard status file, then creates the premature
  // exit file. Throws IoError on the first failure.
  void start();

  // `reports`, followed by the JUnit file when the protocol names one (created
  // here with the run's output setting; throws IoError when it cannot be).
  ReportFormatter& reports(ReportFormatter& reports, bool show_output);

  // The run returned its status through its reports: removes the premature
  // exit file (one that cannot be removed stays, and the run reads as ended
  // early).
  void finish() const;

 private:
  TestProtocol protocol_;
  std::unique_ptr<XmlOutputReport> xml_;
  std::array<ReportFormatter*, 2> reports_{};
  std::optional<ReportFanOut> fan_out_;
};

}  // namespace runner
