// The window program's own command line: --help and --version, and "--",
// after which every argument is a file name. It is read before Qt starts, so
// that help and version need no display, and so that Qt takes its own options
// (-platform, -style, ...) only from the arguments before "--".
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::string error;  // for kUsageError
  // argv[0 .. qtArgc) is what Qt may read its options from; the rest of the
  // files follow in afterOptions.
  int qtArgc = 1;
  std::vector<std::string> afterOptions;
};

// The first of --help (-h) or --version (-V) before "--" wins. Before "--",
// an argument starting with "-" is one of Qt's own options or a usage
// error; every other argument is a file name.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

std::string HelpText();
std::string VersionText();
