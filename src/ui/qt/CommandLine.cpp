/*
 * Sorts the arguments before Qt sees them: into files, Qt's options, and requests that end the run
 * early. ParseCommandLine() walks them once from the left and stops at "--", at help or version,
 * or at the first option that FindQtOption() does not know. The result says what to do and how
 * many arguments Qt may read; the caller prints the texts and acts on it.
 */
#include "ui/qt/CommandLine.h"

#include <cstring>

#ifndef NDSTOLVANE_VERSION
#error "CMake defines NDSTOLVANE_VERSION, the project's version"
#endif

namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform's),
// with "-" or "--", and whether a value follows unless it is given with "=".
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"display", true},         {"geometry", true},
    {"qmljsdebugger", false},  {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// The Qt option arg is, or nullptr.
const QtOption* FindQtOption(const char* arg) {
  // Needs an arg that starts with "-" and has a character after it, which the caller has checked.
  // "--style=x" gives the name "style=x", of which the 5 characters before "=" are compared.
  const char* name = arg + (arg[1] == '-' ? 2 : 1);
  const char* eq = std::strchr(name, '=');
  const size_t length = eq ? static_cast<size_t>(eq - name) : std::strlen(name);
  // The lengths must match too, or "style" would also be found in "-stylesheet".
  for (const QtOption& option : kQtOptions)
    if (std::strlen(option.name) == length && std::strncmp(option.name, name, length) == 0)
      return &option;
  return nullptr;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  line.qtArgc = argc;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      // Leaves "--" itself out of both parts: for "ndstolvane -style fusion -- -a.nds" qtArgc is 3
      // and afterOptions holds "-a.nds".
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
    if (arg[0] != '-' || arg[1] == '\0') continue;  // a file ("-" too)
    // An option of the command-line program given to the window, say: it
    // must not be taken for a file and trimmed in place.
    const QtOption* qt = FindQtOption(arg);
    if (!qt) {
      line.action = TCommandLine::Action::kUsageError;
      line.error = std::string("unrecognized option '") + arg + "'";
      break;
    }
    // Steps over the value, so that it is not read as an option or a file: in "-style fusion" the
    // next argument looked at is the one after "fusion". If the value is absent at the end, i
    // reaches argc and the loop ends.
    if (qt->takesValue && !std::strchr(arg, '=')) ++i;
  }
  return line;
}

std::string HelpText() {
  return "Usage: ndstolvane [OPTION]... [--] [ROM]...\n"
         "The NDS Tolvane drop window: Nintendo DS ROM images (.nds) and folders dropped\n"
         "on it are trimmed to the size their header says is in use. ROM images named\n"
         "here are trimmed in place before the window shows.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "  --             end of options: every argument after it is a file name,\n"
         "                 also one that starts with \"-\"\n"
         "\n"
         "Qt's own options, such as -platform and -style, are understood too.\n"
         "For scripts and terminals: ndstolvane-cli --help\n";
}

std::string VersionText() {
  return std::string("ndstolvane ") + NDSTOLVANE_VERSION + "\n";
}
