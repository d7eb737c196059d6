/*
 * Applies the build system's protocol around a run: the constructor reads it, start() creates the
 * marker files, reports() adds the XML report and finish() removes the exit marker. An empty
 * protocol touches no file and passes the reports through.
 */
#include "runner/app/protocol_run.hpp"

#include <span>

#include "runner/process/fatal_error.hpp"
#include "runner/process/marker_files.hpp"
#include "runner/support/os_error.hpp"

namespace runner {

ProtocolRun::ProtocolRun(bool read_environment) {
  if (!read_environment) return;
  Result<TestProtocol, Fatal> read = read_test_protocol();
  if (!read) fatal_error(read.error().message);
  protocol_ = std::move(read).value();
}

void ProtocolRun::start() {
  // The exit marker comes second, so a failure on the status file throws before it is created.
  for (const std::optional<std::string>* path : {&protocol_.shard_status_file, &protocol_.premature_exit_file}) {
    if (!*path) continue;
    if (std::error_code error = touch_file(**path)) throw IoError(error);
  }
}

ReportFormatter& ProtocolRun::reports(ReportFormatter& reports, bool show_output) {
  if (!protocol_.xml_output_file) return reports;
  xml_ = std::make_unique<XmlOutputReport>(*protocol_.xml_output_file, show_output);
  reports_ = {&reports, xml_.get()};
  // The span points into reports_, which is declared before fan_out_ and so outlives it.
  fan_out_.emplace(std::span<ReportFormatter* const>(reports_.data(), reports_.size()));
  return *fan_out_;
}

void ProtocolRun::finish() const {
  if (protocol_.premature_exit_file) remove_file(*protocol_.premature_exit_file);
}

}  // namespace runner
