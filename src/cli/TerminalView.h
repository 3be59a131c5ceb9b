// Shows a batch in a terminal: a line per file on stdout, a progress bar on
// stderr when stderr is a terminal, or one JSON object whose files are
// written as they are done.
#pragma once

#include <chrono>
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
  // One file's JSON object, and the array of folders that could not be read.
  static std::string FileJson(const FileReport& report);
  static std::string UnreadJson(const std::vector<SearchError>& unread);
  // Control characters, and bytes that are no UTF-8, as C escapes (\n, \t,
  // \xHH), and a backslash that is no path delimiter doubled: a name cannot
  // forge a line or move the cursor.
  static std::string Escape(const std::string& text);

 private:
  void ClearBar();
  void DrawBar();
  void PutLine(const std::string& line);
  // The text with every line indented, the first after lead.
  static std::string Indented(const std::string& text, size_t by, const std::string& lead = "");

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
  bool outIsTerminal_;
  int jsonFiles_ = 0;  // file objects written so far
  std::chrono::steady_clock::time_point lastDraw_{};
  std::string hint_;
  std::vector<SearchError> unread_;
};
