// Options the GNU way, as getopt_long reads them and --help shows them:
// "-n", several short ones in one word ("-rn"), "-d X" and "-dX", "--dest X"
// and "--dest=X", a long name cut short where no other one starts so,
// options and operands in any order, and "--", after which every argument is
// an operand, one that starts with "-" too. "-" alone is an operand.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// One option, or a heading in the help (no names, the heading as help).
struct OptionDef {
  int id;
  char shortName;         // '\0' for none
  const char* longName;   // without "--"; nullptr for a heading
  const char* valueName;  // "FOLDER" for --dest=FOLDER; nullptr for a flag
  const char* help;       // one paragraph; OptionsHelp wraps it
};

// An option given, or an operand (id kOperand), in command-line order.
struct ParsedArgument {
  static constexpr int kOperand = -1;
  int id;
  std::string value;  // the option's value, or the operand
};

// A command line that cannot be read; the message is in getopt's words.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// args without the program's name. Raises EUsageError for an unknown or
// ambiguous option, a missing value, or a value given to a flag; for an
// unknown option that names an existing file the message says how to name
// it as a path.
std::vector<ParsedArgument> ParseOptions(const std::vector<OptionDef>& known,
                                         const std::vector<std::string>& args);

// The options' lines of --help: "  -d, --dest=FOLDER  HELP", the help
// wrapped beside them, headings on lines of their own.
std::string OptionsHelp(const std::vector<OptionDef>& known);

// The usage error for a value outside choices, as argmatch words it:
// "invalid argument 'X' for '--mode'" and the valid ones.
std::string InvalidChoiceMessage(const std::string& value, const char* longName,
                                 const std::vector<std::string>& choices);
