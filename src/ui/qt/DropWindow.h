// The drop window: a small frameless always-on-top square with the
// background picture, the hint label, the console picture as drop zone and
// the progress gauge. Files dropped on it are trimmed as one batch.
#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "jobs/TrimView.h"
#include "ui/FormLayouts.h"
#include "ui/LastBatch.h"

class QAction;
class QLabel;
class QMenu;
class TGauge;
class TOnFileDrop;
class TfrmOptions;

class TfrmKavrel : public QWidget, public TrimView {
  Q_OBJECT
 public:
  // When the hint's text is laid out: at once, or (at start-up) in the event
  // loop's turn after the window first shows (ShowHint), so that fonts, whose
  // set-up takes longer than everything else the window needs, do not hold
  // it back. Until then the hint keeps its text hidden and unfitted, and the
  // pictures wait too.
  enum class HintLayout { kAtOnce, kWhenShown };
  explicit TfrmKavrel(QWidget* parent = nullptr, HintLayout hintLayout = HintLayout::kAtOnce);
  ~TfrmKavrel() override;
  // Fits and shows the hint held back by HintLayout::kWhenShown, with the
  // pictures and the names for screen readers.
  void ShowHint();

  // Start-up handlers.
  void FormCreate();
  // The language step, then the command-line batch over args.
  void FormShow(const std::vector<std::string>& args);
  void FormDestroy();

  // The options dialog the menu shows; without one, the window makes its
  // own when it is first asked for, so that start-up does not wait for it.
  void SetOptionsForm(TfrmOptions* options) { FOptions = options; }
  TfrmOptions* OptionsForm();

  // The drop handler: list preparation, then the trim loop.
  void FileDropTargetFileDrop(std::vector<std::string>& FileList);

  // TrimView: the label and the gauge.
  void SetHint(const std::string& text) override;
  void SetGaugeMax(int max) override;
  void SetGaugeProgress(int progress) override;
  int GaugeProgress() const override;
  void ProcessMessages() override;
  // Each file's report, kept for the tooltip and "Last batch...".
  void FileDone(const FileReport& report) override;
  void Notice(const std::string& text) override;
  // The icon of the ROM at hand, left of the console picture.
  bool ShowsBanner() const override { return true; }
  void SetIcon(const TBannerIcon* icon) override;

  // The batches the window ran; the last one's record.
  const ui::BatchRecorder& Batches() const { return FBatches; }

  QLabel* ImageBG;
  TOnFileDrop* FileDropTarget;
  QLabel* lblHint;
  QLabel* ImageDrop;
  QLabel* ImageIcon;
  TGauge* pbTrimProgress;

  QMenu* pmMain;
  QAction* miTrimFiles;
  QAction* miTrimFolder;
  QAction* N4;
  QAction* miDirectTrim;
  QAction* miNewFileTrim;
  QAction* miTrimAndCopy;
  QAction* N1;
  QAction* miRenameROM;
  QAction* miAppendLang;
  QAction* miIncludeSubDirs;
  QAction* N2;
  QAction* miLastBatch;
  QAction* miOptions;
  QAction* miAbout;
  QAction* N3;
  QAction* miExit;

  // The about box's text.
  static QString AboutText();

 signals:
  // Every text the batches show on the label, in order.
  void hintChanged(const QString& text);

 public slots:
  void ChangeTrimMode();
  void miTrimFilesClick();
  void miTrimFolderClick();
  void miLastBatchClick();
  void miOptionsClick();
  void miAboutClick();
  void miExitClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void MoveAppMouseDown(const QPoint& p);
  void MoveAppMouseMove(const QPoint& p);
  // Closes the window when released on the close mark.
  void ExitAppCheck(QWidget* reporter, const QPoint& p);
  void CreateMenu();
  // What a picker chose, trimmed as a drop of it once the menu has closed.
  void TrimChosen(std::vector<std::string> paths);
  // The pictures at the scale of the window's screen.
  void ShowPictures();
  // The last batch's details in the label's tooltip, and its menu entry on.
  void ShowLastBatch();
  // The marks of the menu's six setting items.
  ui::MenuMarks Marks() const;
  void ShowMarks(const ui::MenuMarks& marks);

  TfrmOptions* FOptions = nullptr;
  std::unique_ptr<TfrmOptions> FOwnOptions;
  // The language file was loaded and the forms translated at start-up.
  bool FTranslated = false;
  QPoint FPressPoint{0, 0};
  // A button went down on the window's surface and is not yet up.
  bool FPressed = false;
  qreal FPictureScale = 1;
  // The icon ImageIcon shows, for a change of scale; null when none.
  std::shared_ptr<const TBannerIcon> FIcon;
  ui::BatchRecorder FBatches;
};
