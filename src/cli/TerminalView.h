// Shows a batch in a terminal: a line per file on stdout, a progress bar on
// stderr when stderr is a terminal, or one JSON object whose files are
// written as they are done. A watch's batches never end: its JSON is an
// object a line, each file's as it is done.
#pragma once

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FileSearch.h"
#include "jobs/ChecksumJob.h"
#include "jobs/DropBatch.h"
#include "jobs/TrimView.h"
#include "jobs/WatchJob.h"

// Standard output refused the report (a full disk, a closed pipe): raised
// from the view, it ends the batch after the file at hand, whose line could
// not be written.
class EReportError : public std::runtime_error {
 public:
  EReportError(const std::string& message, int code) : std::runtime_error(message), code(code) {}
  int code;  // errno
};

class TerminalView : public WatchView, public ChecksumView {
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
  // JSON gives each ROM's banner title.
  bool ShowsBanner() const override { return output_ == Output::kJson; }
  // On standard error, as the program's own words.
  void Notice(const std::string& text) override;
  void BatchError(const std::string& text) override;
  // The batch restores images instead of trimming them: the text output
  // says so ("Restore OK!", "N of M ROM(s) restored."); JSON is the same.
  void SetRestoring(bool restoring) { restoring_ = restoring; }
  // A folder the search could not read: an error line of its own.
  void FolderUnread(const SearchError& error) override;
  // A file named on the command line that is left out: a line of its own.
  void FileSkipped(const SkippedFile& skipped) override;

  // Watching: each batch numbers its files afresh; the first one ends in
  // its summary, and FinishWatch() tells what arrived since.
  void SetWatching(bool watching) { watching_ = watching; }
  void PassStarts() override;
  void FirstPassDone() override;
  void Watching(const std::vector<std::string>& folders, bool subfolders) override;
  void FolderGone(const std::string& folder) override;
  // Raises EReportError as Finish() does.
  void FinishWatch();
  // Checksums instead of trims: a line or JSON object per file, and a
  // summary of the files read (and found in the DAT).
  void ChecksumsStart(int count, int dats) override;
  void ChecksumDone(const ChecksumReport& report) override;

  // Prints the summary (or the JSON object); call once the batch is over.
  // Raises EReportError when standard output refuses it, as every line does.
  void Finish();
  bool AllSucceeded() const { return allSucceeded_; }

  // "[k/n] SOURCE[ -> TARGET]: RESULT[ (MESSAGE)]", names and messages
  // escaped (Escape).
  static std::string FormatLine(int number, int count, const FileReport& report,
                                bool restoring = false);
  // One file's JSON object (on one line where compact), and the array of
  // folders that could not be read.
  static std::string FileJson(const FileReport& report, bool compact = false);
  static std::string UnreadJson(const std::vector<SearchError>& unread);
  static std::string SkippedJson(const std::vector<SkippedFile>& skipped);
  // "[k/n] SOURCE: restored crc32 .. md5 .. sha1 ..; as is crc32 .. md5 ..
  // sha1 ..[; DAT: GAME]", or the reason where there are no restored ones.
  // With several DATs the line names the one that knows the ROM.
  static std::string ChecksumLine(int number, int count, const ChecksumReport& report,
                                  bool nameDat = false);
  static std::string ChecksumJson(const ChecksumReport& report);
  // Control characters, and bytes that are no UTF-8, as C escapes (\n, \t,
  // \xHH), and a backslash that is no path delimiter doubled: a name cannot
  // forge a line or move the cursor.
  static std::string Escape(const std::string& text);

 private:
  void ClearBar();
  void DrawBar();
  void PutLine(const std::string& line);
  void PutJsonFile(const std::string& object);
  // A watch's JSON: the object on a line of its own.
  void PutJsonLine(const std::string& object);
  void PutSummary(const std::string& kind, int trimmed, int total);
  std::string JsonFilesEnd() const;
  void FinishChecksums();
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
  bool restoring_ = false;
  size_t barWidth_ = 0;  // of the bar on the screen, 0 when none is shown
  bool outIsTerminal_;
  int jsonFiles_ = 0;  // file objects written so far
  std::chrono::steady_clock::time_point lastDraw_{};
  std::string hint_;
  std::vector<SearchError> unread_;
  std::vector<SkippedFile> skipped_;
  bool checksums_ = false;  // the batch reports checksums
  int dats_ = 0;            // DATs the checksums are looked up in
  int checked_ = 0;  // files read
  int datMatched_ = 0;
  bool watching_ = false;
  int reported_ = 0;  // files since the first batch ended, while watching
};
