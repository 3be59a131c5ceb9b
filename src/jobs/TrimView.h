// What a batch needs from whoever shows it: the drop window, the terminal,
// or a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/BannerIcon.h"
#include "core/NDSRom.h"

// One file's outcome, for views that report more than the label shows.
struct FileReport {
  enum class Kind { kResult, kError };
  std::string source;
  std::string target;  // the file written or the new name; empty when none
  Kind kind = Kind::kResult;
  TTrimResult result = trFailed;
  // The error's message for kError; for a result, why the batch left
  // something undone (a copy it would not write, a rename it could not make).
  std::string message;
  // A rename was refused: the file was trimmed but keeps its old name.
  bool renameRefused = false;
  int64_t sizeBefore = -1;  // -1 when unknown
  int64_t sizeAfter = -1;   // -1 when nothing was written
  // Whether every byte the trim cuts is 0xFF fill (1) or not (0); -1 when
  // the cut was not examined.
  int lossless = -1;
  // The game a dump database names this ROM after; empty when none was
  // asked or found.
  std::string datName;
  std::string datFile;  // the database that names it, as given
  // The trim cut (or, in a dry run, would cut) the download-play signature.
  bool signatureCut = false;
  // A copy's target held exactly what the copy would write: nothing was
  // written, and it counts as done (trOK).
  bool alreadyThere = false;
  // A copy took the place of another file at its target's name.
  bool replaced = false;
  // Read where the view shows banners (TrimView::ShowsBanner) and the file
  // is a ROM image with one: its title as the rename reads it (in
  // TrimSetup.RenameLang) and its icon.
  bool hasBanner = false;
  std::string title;
  std::shared_ptr<const TBannerIcon> icon;
};

class TrimView {
 public:
  virtual ~TrimView() = default;
  virtual void SetHint(const std::string& text) = 0;  // lblHint caption
  virtual void SetGaugeMax(int max) = 0;              // pbTrimProgress.MaxValue
  virtual void SetGaugeProgress(int progress) = 0;    // pbTrimProgress.Progress
  virtual int GaugeProgress() const = 0;
  virtual void ProcessMessages() = 0;  // let pending window events through
  virtual void FileDone(const FileReport& /*report*/) {}
  // Views that never show the status line are spared building it.
  virtual bool ShowsStatusLine() const { return true; }
  // Views that show each ROM's banner (its title and icon in the reports,
  // the icon beside the status line) have it read; the others are spared
  // the read where the trim needs none.
  virtual bool ShowsBanner() const { return false; }
  // The icon of the ROM at hand, shown beside the status line; null for one
  // without, and at the batch's end.
  virtual void SetIcon(const TBannerIcon* /*icon*/) {}
  // What the batch did besides its files, once: partial copies an earlier
  // run left and that it removed, renames a stopped run began that it
  // finished.
  virtual void Notice(const std::string& /*text*/) {}
  // An error of the batch as a whole that did not stop it (a view that
  // stops at errors never gets one: the error is raised instead).
  virtual void BatchError(const std::string& /*text*/) {}
};

// The texts both batches show for a result.
const char* ResultText(TTrimResult result);
// What a report's line says: its result, or "Already on the target.".
const char* ReportResultText(const FileReport& report);
const char* ResultTrace(TTrimResult result);
std::string SummaryText(int trimmed, int total);
