// The window program's own command line: --help and --version, and "--",
// after which every argument is a file name. It is read before Qt starts, so
// that help and version need no display, and so that Qt takes its own options
// (-platform, -style, ...) only from the arguments before "--".
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  // argv[0 .. qtArgc) is what Qt may read its options from; the rest of the
  // files follow in afterOptions.
  int qtArgc = 1;
  std::vector<std::string> afterOptions;
};

// The first of --help (-h) or --version (-V) before "--" wins. Any other
// argument, one starting with "-" included, is a file name, as it always was.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

std::string HelpText();
std::string VersionText();
