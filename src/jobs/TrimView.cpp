#include "jobs/TrimView.h"

const char* ResultText(TTrimResult result) {
  switch (result) {
    case trOK:
      return "Trim OK!";
    case trAlreadyTrimmed:
      return "Already trimmed.";
    // trFailed and any value not listed above land here, so callers never get null.
    default:
      return "Trim failed...";
  }
}

const char* ReportResultText(const FileReport& report) {
  if (report.kind == FileReport::Kind::kResult && report.alreadyThere)
    return "Already on the target.";
  return ResultText(report.kind == FileReport::Kind::kResult ? report.result : trFailed);
}

const char* ResultTrace(TTrimResult result) {
  switch (result) {
    case trOK:
      return "Success!";
    case trAlreadyTrimmed:
      return "Already trimmed.";
    default:
      return "Failed.";
  }
}

std::string SummaryText(int trimmed, int total) {
  // Zero has no wording of its own: 0 and 0 give "0 of 0 ROM(s) trimmed."
  return std::to_string(trimmed) + " of " + std::to_string(total) + " ROM(s) trimmed.";
}
