#include "cli/TerminalView.h"

#include <nlohmann/json.hpp>

TerminalView::TerminalView(Output output, bool progressBar, std::FILE* out, std::FILE* err)
    : output_(output), progressBar_(progressBar), out_(out), err_(err) {}

void TerminalView::SetHint(const std::string& text) {
  hint_ = text;
}

void TerminalView::SetGaugeMax(int max) {
  max_ = max;
  DrawBar();
}

void TerminalView::SetGaugeProgress(int progress) {
  progress_ = progress;
  DrawBar();
}

void TerminalView::FileDone(const FileReport& report) {
  ++done_;
  const bool ok = report.kind == FileReport::Kind::kResult &&
                  (report.result == trOK || report.result == trAlreadyTrimmed);
  if (!ok) allSucceeded_ = false;
  if (report.kind == FileReport::Kind::kResult && report.result == trOK) ++trimmed_;
  reports_.push_back(report);
  if (output_ == Output::kJson || (output_ == Output::kQuiet && ok)) return;
  ClearBar();
  std::fprintf(out_, "%s\n", FormatLine(done_, max_, report).c_str());
  std::fflush(out_);
}

void TerminalView::Finish() {
  ClearBar();
  if (output_ == Output::kJson) {
    std::fprintf(out_, "%s\n", ToJson(reports_, trimmed_, max_).c_str());
  } else {
    std::fprintf(out_, "%s\n", SummaryText(trimmed_, max_).c_str());
  }
  std::fflush(out_);
}

std::string TerminalView::FormatLine(int number, int count, const FileReport& report) {
  std::string line =
      "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + report.source;
  if (!report.target.empty() && report.target != report.source) line += " -> " + report.target;
  line += ": ";
  line += report.kind == FileReport::Kind::kError ? "error: " + report.message
                                                  : std::string(ResultText(report.result));
  return line;
}

std::string TerminalView::ToJson(const std::vector<FileReport>& reports, int trimmed, int total) {
  using json = nlohmann::ordered_json;
  json files = json::array();
  for (const FileReport& r : reports) {
    json f;
    f["source"] = r.source;
    f["target"] = r.target.empty() ? json(nullptr) : json(r.target);
    if (r.kind == FileReport::Kind::kError) {
      f["result"] = "error";
      f["message"] = r.message;
    } else {
      f["result"] = r.result == trOK               ? "ok"
                    : r.result == trAlreadyTrimmed ? "already-trimmed"
                                                   : "failed";
      f["message"] = nullptr;
    }
    f["size_before"] = r.sizeBefore < 0 ? json(nullptr) : json(r.sizeBefore);
    f["size_after"] = r.sizeAfter < 0 ? json(nullptr) : json(r.sizeAfter);
    files.push_back(std::move(f));
  }
  json doc;
  doc["files"] = std::move(files);
  doc["trimmed"] = trimmed;
  doc["total"] = total;
  // Paths need not be valid UTF-8; replace what is not rather than fail.
  return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

void TerminalView::ClearBar() {
  if (!barShown_) return;
  std::fprintf(err_, "\r\033[K");
  std::fflush(err_);
  barShown_ = false;
}

void TerminalView::DrawBar() {
  if (!progressBar_ || output_ == Output::kQuiet || max_ <= 0) return;
  constexpr int kWidth = 30;
  const int filled = progress_ >= max_ ? kWidth : progress_ * kWidth / max_;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '-');
  std::fprintf(err_, "\r[%s] %d/%d", bar.c_str(), progress_, max_);
  std::fflush(err_);
  barShown_ = true;
}
