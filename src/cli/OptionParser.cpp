#include "cli/OptionParser.h"

#include <algorithm>
#include <cstring>

#include "platform/FileOps.h"

namespace {

const size_t kHelpColumn = 29;  // where the help of an option starts
const size_t kHelpWidth = 80;

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char name) {
  for (const OptionSpec& spec : specs)
    if (spec.longName && spec.shortName == name) return &spec;
  return nullptr;
}

// The option name is, or its one abbreviation; raises for an ambiguous one.
const OptionSpec* FindLong(const std::vector<OptionSpec>& specs, const std::string& name) {
  std::vector<const OptionSpec*> starting;
  for (const OptionSpec& spec : specs) {
    if (!spec.longName) continue;
    if (name == spec.longName) return &spec;
    if (std::strncmp(spec.longName, name.c_str(), name.size()) == 0) starting.push_back(&spec);
  }
  if (starting.size() == 1) return starting[0];
  if (starting.empty()) return nullptr;
  std::string message = "option '--" + name + "' is ambiguous; possibilities:";
  for (const OptionSpec* spec : starting) message += std::string(" '--") + spec->longName + "'";
  throw EUsageError(message);
}

// An option the program does not know, which may well be a file whose name
// starts with "-": how to name it so.
[[noreturn]] void Unknown(const std::string& message, const std::string& arg) {
  if (platform::NothingAt(arg)) throw EUsageError(message);
  throw EUsageError(message + "\nTo name the file '" + arg + "', write './" + arg +
                    "' or put it after '--'.");
}

// Words of text on lines of at most width columns, each line starting at
// column indent; the first line continues a line already that long.
std::string Wrap(const std::string& text, size_t indent, size_t width) {
  std::string out;
  size_t column = indent;
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = std::min(text.find(' ', i), text.size());
    const std::string word = text.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

}  // namespace

std::vector<ParsedArgument> ParseOptions(const std::vector<OptionSpec>& specs,
                                         const std::vector<std::string>& args) {
  std::vector<ParsedArgument> parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      for (++i; i < args.size(); ++i) parsed.push_back({ParsedArgument::kOperand, args[i]});
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.push_back({ParsedArgument::kOperand, arg});
      continue;
    }
    if (arg[1] == '-') {
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionSpec* spec = FindLong(specs, name);
      if (!spec) Unknown("unrecognized option '" + arg.substr(0, eq) + "'", arg);
      const std::string shown = std::string("--") + spec->longName;
      if (!spec->valueName) {
        if (eq != std::string::npos)
          throw EUsageError("option '" + shown + "' doesn't allow an argument");
        parsed.push_back({spec->id, std::string()});
      } else if (eq != std::string::npos) {
        parsed.push_back({spec->id, arg.substr(eq + 1)});
      } else if (i + 1 < args.size()) {
        parsed.push_back({spec->id, args[++i]});
      } else {
        throw EUsageError("option '" + shown + "' requires an argument");
      }
      continue;
    }
    // Short options, several in one word; one that takes a value takes the
    // rest of the word, or else the next argument.
    for (size_t k = 1; k < arg.size(); ++k) {
      const OptionSpec* spec = FindShort(specs, arg[k]);
      if (!spec) Unknown(std::string("invalid option -- '") + arg[k] + "'", arg);
      if (!spec->valueName) {
        parsed.push_back({spec->id, std::string()});
        continue;
      }
      if (k + 1 < arg.size())
        parsed.push_back({spec->id, arg.substr(k + 1)});
      else if (i + 1 < args.size())
        parsed.push_back({spec->id, args[++i]});
      else
        throw EUsageError(std::string("option requires an argument -- '") + arg[k] + "'");
      break;
    }
  }
  return parsed;
}

std::string OptionsHelp(const std::vector<OptionSpec>& specs) {
  std::string out;
  for (const OptionSpec& spec : specs) {
    if (!spec.longName) {
      out += std::string(out.empty() ? "" : "\n") + spec.help + "\n";
      continue;
    }
    std::string names = spec.shortName ? std::string("  -") + spec.shortName + ", " : "      ";
    names += std::string("--") + spec.longName;
    if (spec.valueName) names += std::string("=") + spec.valueName;
    out += names;
    if (names.size() + 2 > kHelpColumn) {
      out += "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += std::string(kHelpColumn - names.size(), ' ');
    }
    out += Wrap(spec.help, kHelpColumn, kHelpWidth) + "\n";
  }
  return out;
}

std::string InvalidChoiceMessage(const std::string& value, const char* longName,
                                 const std::vector<std::string>& choices) {
  std::string message =
      "invalid argument '" + value + "' for '--" + longName + "'\nValid arguments are:";
  for (const std::string& choice : choices) message += "\n  - '" + choice + "'";
  return message;
}
