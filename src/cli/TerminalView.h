// Shows a batch in a terminal: a line per file on stdout, a progress bar on
// stderr when stderr is a terminal, or one JSON object at the end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/UnitFunctions.h"
#include "jobs/TrimView.h"

class TerminalView : public TrimView {
 public:
  enum class Output { kText, kQuiet, kJson };

  TerminalView(Output output, bool progressBar, std::FILE* out = stdout, std::FILE* err = stderr);

  void SetHint(const std::string& text) override;
  void SetGaugeMax(int max) override;
  void SetGaugeProgress(int progress) override;
  int GaugeProgress() const override { return progress_; }
  void ProcessMessages() override {}
  void FileDone(const FileReport& report) override;
  bool ShowsStatusLine() const override { return false; }
  // A folder the search could not read: an error line of its own.
  void FolderUnread(const SearchError& error);

  // Prints the summary (or the JSON object); call once the batch is over.
  void Finish();
  bool AllSucceeded() const { return allSucceeded_; }

  // "[k/n] SOURCE[ -> TARGET]: RESULT[ (MESSAGE)]", names and messages
  // escaped (Escape).
  static std::string FormatLine(int number, int count, const FileReport& report);
  static std::string ToJson(const std::vector<FileReport>& reports,
                            const std::vector<SearchError>& unread, int trimmed, int total);
  // Control characters, and bytes that are no UTF-8, as C escapes (\n, \t,
  // \xHH), and a backslash that is no path delimiter doubled: a name cannot
  // forge a line or move the cursor.
  static std::string Escape(const std::string& text);

 private:
  void ClearBar();
  void DrawBar();

  Output output_;
  bool progressBar_;
  std::FILE* out_;
  std::FILE* err_;
  int max_ = 0;
  int progress_ = 0;
  int done_ = 0;
  int trimmed_ = 0;
  bool allSucceeded_ = true;
  size_t barWidth_ = 0;  // of the bar on the screen, 0 when none is shown
  std::string hint_;
  std::vector<FileReport> reports_;
  std::vector<SearchError> unread_;
};
