// ndstolvane.exe: the drop window. File arguments are trimmed at start-up.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "platform/Console.h"
#include "ui/win32/Application.h"
#include "ui/win32/DropWindow.h"
#include "ui/win32/OneWindow.h"
#include "ui/win32/OptionsDialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The folder picker needs COM in this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::vector<std::string> args = platform::CommandLineArguments(0, nullptr);
  if (!args.empty()) args.erase(args.begin());
  // One window per session: a start while one runs hands it the files.
  const win32ui::OneWindow session;
  if (session.HandOver(args)) {
    CoUninitialize();
    return 0;
  }

  TfrmKavrel frmKavrel;
  win32ui::SetMainWindow(frmKavrel.Handle());
  win32ui::Guarded([&] { frmKavrel.FormCreate(); });
  // Owned by the drop window so that it opens above it.
  TfrmOptions frmOptions(frmKavrel.Handle());
  frmOptions.FormCreate();
  frmKavrel.SetOptionsForm(&frmOptions);

  // Before the window appears: language, translation, then the arguments.
  win32ui::Guarded([&] { frmKavrel.FormShow(args); });
  ShowWindow(frmKavrel.Handle(), SW_SHOWNORMAL);
  UpdateWindow(frmKavrel.Handle());
  const int result = win32ui::Run();
  frmKavrel.FormDestroy();
  CoUninitialize();
  return result;
}
