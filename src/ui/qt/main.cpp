// ndstolvane: the drop window. File arguments are trimmed at start-up.
#include <cstdio>
#include <string>
#include <vector>

#include "ui/qt/Application.h"
#include "ui/qt/CommandLine.h"
#include "ui/qt/DropWindow.h"

namespace {

// Help and version go to standard output; a write that fails is no success.
int Print(const std::string& text) {
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line = ParseCommandLine(argc, argv);
  if (line.action == TCommandLine::Action::kHelp) return Print(HelpText());
  if (line.action == TCommandLine::Action::kVersion) return Print(VersionText());
  if (line.action == TCommandLine::Action::kUsageError) {
    const std::string text =
        "ndstolvane: " + line.error + "\nTry 'ndstolvane --help' for more information.\n";
    std::fputs(text.c_str(), stderr);
    return 2;
  }

  TApplication app(line.qtArgc, argv);
  // The bytes as given (Qt has taken its own options out): names that are not
  // valid in the locale's encoding still name their files.
  std::vector<std::string> args(argv + 1, argv + line.qtArgc);
  args.insert(args.end(), line.afterOptions.begin(), line.afterOptions.end());

  // The hint is laid out once the window is on screen: setting up fonts
  // takes longer than everything else the window needs before it shows.
  TfrmKavrel frmKavrel(nullptr, TfrmKavrel::HintLayout::kWhenShown);
  Guarded([&] { frmKavrel.FormCreate(); });
  TApplication::MainForm = &frmKavrel;
  // The options dialog is made when first opened (TfrmKavrel::OptionsForm):
  // the window appears sooner.

  // Before the window appears: language, translation, then the arguments.
  Guarded([&] { frmKavrel.FormShow(args); });
  frmKavrel.show();
  const int result = app.exec();
  frmKavrel.FormDestroy();
  TApplication::MainForm = nullptr;
  return result;
}
