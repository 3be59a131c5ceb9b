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
  if (report.kind == FileReport::Kind::kResult) {
    view.SetHint(ResultText(report.result));
    if (Tracing()) TraceLog(ResultTrace(report.result));
    if (report.result == trOK) ++success;
  }
  view.FileDone(report);
  view.SetGaugeProgress(view.GaugeProgress() + 1);
  view.ProcessMessages();
}

void EndBatch(int success, int count, TrimView& view) {
  view.SetHint(SummaryText(success, count));
  // The gauge ends full, beside the summary: an empty one would look as if
  // nothing had been done. A nested batch may have moved it meanwhile.
  if (view.GaugeProgress() != count) view.SetGaugeProgress(count);
}

}  // namespace batch
