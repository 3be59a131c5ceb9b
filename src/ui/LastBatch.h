// What the window tells about its last batch beyond the summary on its
// label: the space saved, the files that failed or were skipped after an
// error (the label's tooltip), and every file with its result (the menu's
// "Last batch..." box). Both window layers run their batches through a
// BatchRecorder; the batch hands it each file's report through the view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DropList.h"
#include "jobs/TrimView.h"

namespace ui {

// The texts of the record, looked up in the language table by these IDs;
// the English built-in text where the table has none.
enum BatchTextId {
  kSpaceSavedText = 9200,  // "Space saved: %0:d.%1:d %2:s": whole, tenth, unit
  kFailedText = 9201,      // "Failed: %0:s": the names
  kSkippedText = 9202,     // "Skipped after the error: %0:s"
  kMoreText = 9203,        // "and %0:d more"
  kLastBatchTitle = 9204,  // the box's title
  kTrimmedWord = 9205,     // one file's result in the list
  kAlreadyTrimmedWord = 9206,
  kFailedWord = 9207,
  kErrorWord = 9208,
  kSkippedWord = 9209,
  kAlreadyThereWord = 9210,
};
// Every text of the record with its built-in English, in ID order.
struct BatchText {
  int id;
  const char* text;
};
const std::vector<BatchText>& BatchTexts();
std::string BatchTextOf(int id);

// One batch, file by file, in the order of its list.
class BatchRecord {
 public:
  explicit BatchRecord(TDropList files);

  // The report of the batch's next file.
  void FileDone(const FileReport& report);
  // The error that ended the batch at its next file; the files after it
  // were skipped.
  void Stop(const std::string& message);
  // What the batch did besides its files (a copy folder made, partial
  // copies removed): listed after the summary.
  void Notice(const std::string& text);

  const TDropList& Files() const { return files_; }
  int Count() const { return static_cast<int>(files_.Size()); }

  // The summary, as the label shows it.
  std::string Summary() const;
  // The summary, the space saved and the names of the files that failed
  // or were skipped, a few of each: for the label's tooltip.
  std::string Details() const;
  // The details' first two lines, what the batch did besides its files,
  // then every file with its result.
  std::string Listing() const;
  // The listing in two parts, as "Last batch..." shows it: the lines before
  // the files, and each file's row.
  std::string Heading() const;
  struct Row {
    std::string line;  // as the listing has it
    // The banner's title and icon, where the file had its turn and has a
    // banner (FileReport::hasBanner); no icon otherwise.
    std::string title;
    std::shared_ptr<const TBannerIcon> icon;
  };
  std::vector<Row> Rows() const;

 private:
  enum What : uint8_t { kTrimmed, kAlreadyTrimmed, kFailed, kError, kSkipped, kAlreadyThere };
  struct Outcome {
    What what;
    std::string target;   // the name part of the file written or renamed to
    std::string message;  // why something was left undone, or the error
    std::string title;    // the banner's, where it has one
    std::shared_ptr<const TBannerIcon> icon;
  };
  What At(size_t index) const;
  std::string SpaceSaved() const;

  TDropList files_;
  std::vector<Outcome> outcomes_;
  std::vector<std::string> notices_;
  int trimmed_ = 0;
  int64_t saved_ = 0;
};

// Runs the window's batches and keeps the record of the last one to end.
// Batches nest (a drop while one runs): each report goes to the innermost.
// A batch that ends at an error still ends as one that ran through: its
// summary on the label and a full gauge, before the error goes on to the
// error box.
class BatchRecorder {
 public:
  // The drop handler's two stages.
  void Drop(std::vector<std::string>& fileList, TrimView& view);
  // The start-up batch of the window's arguments.
  void CommandLine(const std::vector<std::string>& args, TrimView& view);
  // From the view's FileDone and Notice.
  void FileDone(const FileReport& report);
  void Notice(const std::string& text);

  // The last batch to end; null before the first.
  const BatchRecord* Last() const { return last_.get(); }

  // Called when a batch has ended and is the last one, also when an error
  // ended it (before the error goes on to the error box).
  std::function<void()> OnEnd;

 private:
  template <typename Run>
  void Record(TDropList files, TrimView& view, Run run);

  std::vector<BatchRecord*> running_;
  std::unique_ptr<BatchRecord> last_;
};

}  // namespace ui
