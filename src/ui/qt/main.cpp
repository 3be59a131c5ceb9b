// ndstolvane: the drop window. File arguments are trimmed at start-up.
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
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

const char kNoDisplay[] =
    "ndstolvane: there is no display to show the window on; ndstolvane-cli trims without one "
    "(ndstolvane-cli --help)\n";

// Qt ends a program it cannot give a display with an abort and a hint to
// reinstall it: while the application starts, a fatal message says what
// to do instead, and the program exits 2.
void StartUpMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    std::fputs(("ndstolvane: " + text.toStdString() + "\n").c_str(), stderr);
    return;
  }
  std::fputs(kNoDisplay, stderr);
  std::fflush(stderr);
  std::_Exit(2);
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

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs(kNoDisplay, stderr);
    return 2;
  }
  const QtMessageHandler before = qInstallMessageHandler(StartUpMessage);
  TApplication app(line.qtArgc, argv);
  qInstallMessageHandler(before);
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
