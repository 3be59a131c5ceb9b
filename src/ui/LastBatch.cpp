#include "ui/LastBatch.h"

#include <exception>

#include "core/LanguageTable.h"
#include "jobs/CommandLineBatch.h"
#include "jobs/DropBatch.h"
#include "platform/Format.h"
#include "platform/Paths.h"

namespace ui {

namespace {

// The tooltip names this many files of each kind, then how many more.
constexpr size_t kNamesShown = 3;

// A language file's text that does not fit its arguments gives way to the
// built-in one.
std::string Formatted(int id, const std::vector<platform::FormatArg>& args) {
  try {
    return platform::Format(BatchTextOf(id), args);
  } catch (const std::exception&) {
    for (const BatchText& t : BatchTexts())
      if (t.id == id) return platform::Format(t.text, args);
    // Reached when BatchTexts() has no such id; the first error then goes on to the caller.
    throw;
  }
}

// Here names holds at most the first few and total counts them all: three names with a total of 5
// end in "and 2 more".
std::string NameList(const std::vector<std::string>& names, size_t total) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  if (total > names.size())
    list += " " + Formatted(kMoreText, {static_cast<int64_t>(total - names.size())});
  return list;
}

}  // namespace

const std::vector<BatchText>& BatchTexts() {
  static const std::vector<BatchText> texts{
      {kSpaceSavedText, "Space saved: %0:d.%1:d %2:s"},
      {kFailedText, "Failed: %0:s"},
      {kSkippedText, "Skipped after the error: %0:s"},
      {kMoreText, "and %0:d more"},
      {kLastBatchTitle, "Last batch"},
      {kTrimmedWord, "Trimmed"},
      {kAlreadyTrimmedWord, "Already trimmed"},
      {kFailedWord, "Failed"},
      {kErrorWord, "Error"},
      {kSkippedWord, "Skipped"},
      {kAlreadyThereWord, "Already on the target"},
  };
  return texts;
}

std::string BatchTextOf(int id) {
  for (const BatchText& t : BatchTexts())
    if (t.id == id) return LanguageText(id, t.text);
  return std::string();
}

BatchRecord::BatchRecord(TDropList files) : files_(std::move(files)) {
  outcomes_.reserve(files_.Size());
}

void BatchRecord::FileDone(const FileReport& report) {
  // An error that did not end the batch (a file that is no ROM image) is
  // one of its failures; one that ended it comes through Stop().
  Outcome outcome{kFailed, std::string(), report.message, report.title, report.icon};
  if (report.kind == FileReport::Kind::kResult) {
    outcome.what = report.alreadyThere                 ? kAlreadyThere
                   : report.result == trOK             ? kTrimmed
                   : report.result == trAlreadyTrimmed ? kAlreadyTrimmed
                                                       : kFailed;
    if (!report.target.empty()) outcome.target = platform::ExtractFileName(report.target);
    if (report.result == trOK) {
      ++trimmed_;
      if (report.sizeBefore >= 0 && report.sizeAfter >= 0)
        saved_ += report.sizeBefore - report.sizeAfter;
    }
  }
  outcomes_.push_back(std::move(outcome));
}

void BatchRecord::Stop(const std::string& message) {
  if (outcomes_.size() < files_.Size())
    outcomes_.push_back({kError, std::string(), message, std::string(), nullptr});
}

void BatchRecord::Notice(const std::string& text) {
  std::string line = text;
  if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 32);
  notices_.push_back(line + ".");
}

BatchRecord::What BatchRecord::At(size_t index) const {
  return index < outcomes_.size() ? outcomes_[index].what : kSkipped;
}

std::string BatchRecord::Summary() const {
  return SummaryText(trimmed_, Count());
}

std::string BatchRecord::SpaceSaved() const {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  long double size = static_cast<long double>(saved_ < 0 ? 0 : saved_) / 1024;
  // From 1023.95 on, rounding to tenths would show 1024.0, so the next unit is taken and shows
  // 1.0. The limit on unit keeps it inside kUnits.
  while (unit < 3 && size >= 1023.95L) {
    size /= 1024;
    ++unit;
  }
  // Rounds to whole tenths, then splits them: 1536 bytes are 1.5 KiB, 15 tenths, shown as 1 and 5.
  const auto tenths = static_cast<int64_t>(size * 10 + 0.5L);
  return Formatted(kSpaceSavedText, {tenths / 10, tenths % 10, std::string(kUnits[unit])});
}

std::string BatchRecord::Details() const {
  std::vector<std::string> failed, skipped;
  size_t failedCount = 0, skippedCount = 0;
  size_t index = 0;
  for (const TDropList::Entry& entry : files_) {
    // The index must advance before the continue below, or the outcomes would slip against the
    // files.
    const What what = At(index++);
    const bool isFailed = what == kFailed || what == kError;
    if (!isFailed && what != kSkipped) continue;
    std::vector<std::string>& names = isFailed ? failed : skipped;
    size_t& count = isFailed ? failedCount : skippedCount;
    // The count goes on past kNamesShown while the names stop there; NameList() needs both.
    if (++count <= kNamesShown) names.push_back(platform::ExtractFileName(entry.Path()));
  }
  std::string text = Summary() + "\n" + SpaceSaved();
  if (failedCount) text += "\n" + Formatted(kFailedText, {NameList(failed, failedCount)});
  if (skippedCount) text += "\n" + Formatted(kSkippedText, {NameList(skipped, skippedCount)});
  return text;
}

std::string BatchRecord::Heading() const {
  std::string text = Summary() + "\n" + SpaceSaved();
  for (const std::string& notice : notices_) text += "\n" + notice;
  return text;
}

std::vector<BatchRecord::Row> BatchRecord::Rows() const {
  static const int kWords[] = {kTrimmedWord, kAlreadyTrimmedWord, kFailedWord,
                               kErrorWord,   kSkippedWord,        kAlreadyThereWord};
  std::string words[6];
  for (int i = 0; i < 6; ++i) words[i] = BatchTextOf(kWords[i]);
  std::vector<Row> rows;
  rows.reserve(files_.Size());
  size_t index = 0;
  for (const TDropList::Entry& entry : files_) {
    Row row;
    row.line = words[At(index)] + ": " + entry.Path();
    if (index < outcomes_.size()) {
      const Outcome& o = outcomes_[index];
      if (!o.target.empty()) row.line += " \xE2\x86\x92 " + o.target;  // →
      if (!o.message.empty()) row.line += " (" + o.message + ")";
      row.title = o.title;
      row.icon = o.icon;
    }
    rows.push_back(std::move(row));
    ++index;
  }
  return rows;
}

std::string BatchRecord::Listing() const {
  std::string text = Heading() + "\n";
  for (const Row& row : Rows()) text += "\n" + row.line;
  return text;
}

template <typename Run>
void BatchRecorder::Record(TDropList files, TrimView& view, Run run) {
  auto record = std::make_unique<BatchRecord>(std::move(files));
  running_.push_back(record.get());
  struct Pop {
    std::vector<BatchRecord*>& running;
    ~Pop() { running.pop_back(); }
  } pop{running_};
  try {
    run(*record);
  } catch (const std::exception& e) {
    record->Stop(e.what());
    if (view.ShowsBanner()) view.SetIcon(nullptr);
    view.SetHint(record->Summary());
    view.SetGaugeMax(record->Count());
    view.SetGaugeProgress(record->Count());
    last_ = std::move(record);
    if (OnEnd) OnEnd();
    throw;
  }
  last_ = std::move(record);
  if (OnEnd) OnEnd();
}

void BatchRecorder::Drop(std::vector<std::string>& fileList, TrimView& view) {
  TDropList list;
  // A list that is refused makes no record: last_ stays as it was and OnEnd is not called.
  if (!PrepareDropList(&fileList, &list)) return;
  Record(std::move(list), view,
         [&](const BatchRecord& record) { TrimDrop(record.Files(), view); });
}

void BatchRecorder::CommandLine(const std::vector<std::string>& args, TrimView& view) {
  if (args.empty()) return;
  Record(TDropList(args), view, [&](const BatchRecord&) { TrimCommandLine(args, view); });
}

void BatchRecorder::Notice(const std::string& text) {
  if (!running_.empty()) running_.back()->Notice(text);
}

void BatchRecorder::FileDone(const FileReport& report) {
  // A report that comes while no batch is running is dropped.
  if (!running_.empty()) running_.back()->FileDone(report);
}

}  // namespace ui
