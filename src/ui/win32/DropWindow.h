// The drop window: a small borderless always-on-top square with the
// background picture, the hint label, the console picture as drop zone and
// the progress gauge. Files dropped on it are trimmed as one batch.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "jobs/TrimView.h"
#include "ui/FormLayouts.h"
#include "ui/LastBatch.h"

class TOnFileDrop;
class TfrmOptions;

class TfrmKavrel : public TrimView {
 public:
  TfrmKavrel();
  ~TfrmKavrel() override;
  TfrmKavrel(const TfrmKavrel&) = delete;
  TfrmKavrel& operator=(const TfrmKavrel&) = delete;

  HWND Handle() const { return FHandle; }
  void SetOptionsForm(TfrmOptions* options) { FOptions = options; }

  // Start-up handlers.
  void FormCreate();
  // The language step, then the command-line batch over args and the files
  // that other starts hand over meanwhile.
  void FormShow(const std::vector<std::string>& args);
  void FormDestroy();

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

  void ChangeTrimMode();
  void miTrimFilesClick();
  void miTrimFolderClick();
  void miLastBatchClick();
  void miOptionsClick();
  void miAboutClick();
  void miExitClick();

  HWND lblHint = nullptr;
  HWND pbTrimProgress = nullptr;
  HMENU pmMain = nullptr;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Size, shape, controls, the hint's font and the tooltip's area at FDpi;
  // placed at suggested when the monitor's scale has changed.
  void Layout(const RECT* suggested);
  void Paint();
  void CreateMenu();
  // Opens the menu at a point of the screen.
  void ShowMenu(POINT screen);
  // What a picker chose, trimmed through the drop target's handler as a
  // drop of it.
  void TrimChosen(std::vector<std::string> paths);
  // The last batch's details in the tooltip, and its menu entry on.
  void ShowLastBatch();
  // A point of the client area in pixels at 100 %.
  POINT Logical(POINT p) const;
  void ShowMarks();
  void MenuCommand(int id);
  void MoveAppMouseDown(POINT p, bool onImageDrop);
  void MoveAppMouseMove(POINT p);
  void ExitAppCheck(POINT p);
  // Closes the window, once a running batch has finished.
  void Close();
  // The names screen readers say for the close mark and the gauge, in the
  // window's language.
  void NameForScreenReaders();
  // The files other starts handed over, trimmed as the window's own
  // arguments are, once no batch runs; others that come meanwhile after.
  void TrimHandedOver();
  // Asks for that, where files are waiting.
  void PostHandedOver();

  // Where the icon goes at FDpi, and it drawn there; null when none.
  RECT IconRect() const;
  void DrawIcon();

  HWND FHandle = nullptr;
  HWND FTooltip = nullptr;
  // The icon of the ROM at hand, and its picture at FDpi.
  std::shared_ptr<const TBannerIcon> FIcon;
  HBITMAP FIconBitmap = nullptr;
  HWND FCloseMark = nullptr;  // a button for screen readers over the mark
  UINT FDpi = 96;
  std::unique_ptr<TOnFileDrop> FileDropTarget;
  TfrmOptions* FOptions = nullptr;
  ui::MenuMarks FMarks;
  POINT FPressPoint{0, 0};
  // A button went down on the window and is not yet up: moves may drag.
  bool FPressed = false;
  bool FPressOnImageDrop = false;
  int FBatchDepth = 0;
  bool FCloseRequested = false;
  std::vector<std::string> FHandedOver;  // by other starts, not yet trimmed
  ui::BatchRecorder FBatches;
};
