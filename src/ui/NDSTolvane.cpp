// ndstolvane: the drop window. File arguments are trimmed at start-up.
#include <string>
#include <vector>

#include "ui/FormKavrel.h"
#include "ui/FormOptions.h"
#include "ui/TApplication.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  std::vector<std::string> args;
  for (const QString& a : app.arguments().mid(1)) args.push_back(a.toLocal8Bit().toStdString());

  TfrmKavrel frmKavrel;
  Guarded([&] { frmKavrel.FormCreate(); });
  TfrmOptions frmOptions;
  frmOptions.FormCreate();
  frmKavrel.SetOptionsForm(&frmOptions);

  // Before the window appears: language, translation, then the arguments.
  Guarded([&] { frmKavrel.FormShow(args); });
  frmKavrel.show();
  const int result = app.exec();
  frmKavrel.FormDestroy();
  return result;
}
