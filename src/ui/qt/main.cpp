// ndstolvane: the drop window. File arguments are trimmed at start-up.
#include <string>
#include <vector>

#include "ui/qt/Application.h"
#include "ui/qt/DropWindow.h"
#include "ui/qt/OptionsDialog.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  // The bytes as given (Qt has taken its own options out): names that are not
  // valid in the locale's encoding still name their files.
  std::vector<std::string> args(argv + 1, argv + argc);

  TfrmKavrel frmKavrel;
  Guarded([&] { frmKavrel.FormCreate(); });
  TApplication::MainForm = &frmKavrel;
  // Owned by the drop window's window so that it opens above it.
  TfrmOptions frmOptions(&frmKavrel);
  frmOptions.FormCreate();
  frmKavrel.SetOptionsForm(&frmOptions);

  // Before the window appears: language, translation, then the arguments.
  Guarded([&] { frmKavrel.FormShow(args); });
  frmKavrel.show();
  const int result = app.exec();
  frmKavrel.FormDestroy();
  TApplication::MainForm = nullptr;
  return result;
}
