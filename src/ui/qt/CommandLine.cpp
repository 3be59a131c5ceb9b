#include "ui/qt/CommandLine.h"

#include <cstring>

#ifndef NDSTOLVANE_VERSION
#error "CMake defines NDSTOLVANE_VERSION, the project's version"
#endif

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  line.qtArgc = argc;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      line.qtArgc = i;
      line.afterOptions.assign(argv + i + 1, argv + argc);
      break;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      line.action = TCommandLine::Action::kHelp;
      break;
    }
    if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
      line.action = TCommandLine::Action::kVersion;
      break;
    }
  }
  return line;
}

std::string HelpText() {
  return "Usage: ndstolvane [OPTION]... [--] [ROM]...\n"
         "The NDS Tolvane drop window: Nintendo DS ROM images (.nds) and folders dropped\n"
         "on it are trimmed to the size their header says is in use. ROM images named\n"
         "here are trimmed in place before the window shows.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "  --             end of options: every argument after it is a file name\n"
         "\n"
         "Qt's own options, such as -platform and -style, are understood too.\n"
         "For scripts and terminals: ndstolvane-cli --help\n";
}

std::string VersionText() {
  return std::string("ndstolvane ") + NDSTOLVANE_VERSION + "\n";
}
