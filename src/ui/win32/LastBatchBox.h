// The "Last batch..." box: the summary, the space saved and what the batch
// did besides its files in a text above; below, every file of the last
// batch in a row of its own, with its game's icon and title and its result.
// Ctrl+C copies the selected rows as their lines, Ctrl+A selects them all.
#pragma once

#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/LastBatch.h"

class TLastBatchBox {
 public:
  explicit TLastBatchBox(const ui::BatchRecord& record);
  ~TLastBatchBox();
  TLastBatchBox(const TLastBatchBox&) = delete;
  TLastBatchBox& operator=(const TLastBatchBox&) = delete;

  // Shows the box above owner until OK, Enter, Esc or its close box.
  void ShowModal(HWND owner);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The text, the list and the button in the client area at the window's
  // DPI; the list's rows as tall as an icon there.
  void Layout();
  LRESULT OnListNotify(NMHDR* header);
  // The selected rows' lines on the clipboard.
  void CopySelected();

  const ui::BatchRecord& FRecord;
  std::vector<ui::BatchRecord::Row> FRows;
  std::wstring FShown;  // the text the list asked for last
  HWND FHandle = nullptr;
  HWND FText = nullptr;
  HWND FList = nullptr;
  HWND FOK = nullptr;
  HIMAGELIST FRowHeight = nullptr;  // one blank image: the rows' height
  bool FShowing = false;
};
