// The "Last batch..." box: every file of the last batch with its result,
// after the summary and the space saved, in a text that scrolls and can be
// copied.
#pragma once

#include <windows.h>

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
  // The text and the button in the client area at the window's DPI.
  void Layout();

  const ui::BatchRecord& FRecord;
  HWND FHandle = nullptr;
  HWND FText = nullptr;
  HWND FOK = nullptr;
  bool FShowing = false;
};
