#include "jobs/BatchProgress.h"

#include "core/Trace.h"
#include "core/TrimSetup.h"
#include "platform/Format.h"

namespace batch {

std::string StatusLine(int number, int count, const std::string& title) {
  return platform::Format(StatusFormat, {int64_t{number}, int64_t{count}, title});
}

void StartBatch(int count, TrimView& view) {
  view.SetGaugeMax(count);
  view.SetGaugeProgress(0);
}

void FinishFile(const FileReport& report, TrimView& view, int& success) {
  // An error that reaches here did not end the batch (a file that is no ROM
  // image, or a terminal's batch): it shows as a failure.
  const TTrimResult result = report.kind == FileReport::Kind::kResult ? report.result : trFailed;
  view.SetHint(ReportResultText(report));
  if (Tracing()) TraceLog(ResultTrace(result));
  if (result == trOK) ++success;
  view.FileDone(report);
  view.SetGaugeProgress(view.GaugeProgress() + 1);
  view.ProcessMessages();
}

void EndBatch(int success, int count, TrimView& view) {
  // The summary is of no one ROM.
  if (view.ShowsBanner()) view.SetIcon(nullptr);
  view.SetHint(SummaryText(success, count));
  // The gauge ends full, beside the summary: an empty one would look as if
  // nothing had been done. A nested batch may have moved it meanwhile.
  if (view.GaugeProgress() != count) view.SetGaugeProgress(count);
}

}  // namespace batch
