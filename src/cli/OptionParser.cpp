/*
 * Turns command-line words into a flat list of option ids and values, and lays out the help from
 * the same table of options. ParseOptions goes through the words once, from left to right, looks
 * names up with FindShort and FindLong, and leaves by an exception at the first word it cannot
 * read, so a caller gets either the whole list or none of it. OptionsHelp puts the names in a left
 * column and has Wrap fill the right one. Neither keeps any state between calls.
 */
#include "cli/OptionParser.h"

#include <algorithm>
#include <cstring>

#include "platform/FileOps.h"

namespace {

const size_t kHelpColumn = 29;  // where the help of an option starts
const size_t kHelpWidth = 80;

const OptionDef* FindShort(const std::vector<OptionDef>& known, char name) {
  // Headings have no longName and are passed over; an option with only a short name would be
  // passed over as well.
  for (const OptionDef& option : known)
    if (option.longName && option.shortName == name) return &option;
  return nullptr;
}

// The option name is, or its one abbreviation; raises for an ambiguous one.
const OptionDef* FindLong(const std::vector<OptionDef>& known, const std::string& name) {
  std::vector<const OptionDef*> starting;
  for (const OptionDef& option : known) {
    if (!option.longName) continue;
    // An exact name wins at once, even when longer names start with it and were already collected.
    // The order of the table therefore does not matter.
    if (name == option.longName) return &option;
    if (std::strncmp(option.longName, name.c_str(), name.size()) == 0) starting.push_back(&option);
  }
  // One candidate is an abbreviation. An empty name, as in "--=x", is a prefix of every long name,
  // so it is ambiguous as soon as the table has two.
  if (starting.size() == 1) return starting[0];
  if (starting.empty()) return nullptr;
  std::string message = "option '--" + name + "' is ambiguous; possibilities:";
  for (const OptionDef* option : starting) message += std::string(" '--") + option->longName + "'";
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
    // With no blank left, find gives npos and min turns it into the end of the text; i then passes
    // the end and the loop stops.
    const size_t end = std::min(text.find(' ', i), text.size());
    const std::string word = text.substr(i, end - i);
    i = end + 1;
    // Blanks in a row give empty words, so they shrink to a single one.
    if (word.empty()) continue;
    // With width 80 and column 70, a word of 9 still fits (70 + 1 + 9) and one of 10 goes to the
    // next line. A word too long for any line is not split, as at column indent it is added
    // without this test.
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

std::vector<ParsedArgument> ParseOptions(const std::vector<OptionDef>& known,
                                         const std::vector<std::string>& args) {
  std::vector<ParsedArgument> parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      for (++i; i < args.size(); ++i) parsed.push_back({ParsedArgument::kOperand, args[i]});
      break;
    }
    // Takes in the empty string too, so arg[1] exists below.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.push_back({ParsedArgument::kOperand, arg});
      continue;
    }
    if (arg[1] == '-') {
      const size_t eq = arg.find('=');
      // In "--dest=X" the '=' is at 6, so the name is the 4 characters from 2 on.
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionDef* option = FindLong(known, name);
      if (!option) Unknown("unrecognized option '" + arg.substr(0, eq) + "'", arg);
      // The full name, so that messages about an abbreviated option say which one was taken.
      const std::string shown = std::string("--") + option->longName;
      if (!option->valueName) {
        if (eq != std::string::npos)
          throw EUsageError("option '" + shown + "' doesn't allow an argument");
        parsed.push_back({option->id, std::string()});
      } else if (eq != std::string::npos) {
        // "--dest=" gives an empty value, which is not a missing one.
        parsed.push_back({option->id, arg.substr(eq + 1)});
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, even "--" or one that starts with
        // "-".
        parsed.push_back({option->id, args[++i]});
      } else {
        throw EUsageError("option '" + shown + "' requires an argument");
      }
      continue;
    }
    // Short options, several in one word; one that takes a value takes the
    // rest of the word, or else the next argument.
    for (size_t k = 1; k < arg.size(); ++k) {
      const OptionDef* option = FindShort(known, arg[k]);
      if (!option) Unknown(std::string("invalid option -- '") + arg[k] + "'", arg);
      if (!option->valueName) {
        parsed.push_back({option->id, std::string()});
        continue;
      }
      if (k + 1 < arg.size())
        parsed.push_back({option->id, arg.substr(k + 1)});
      else if (i + 1 < args.size())
        parsed.push_back({option->id, args[++i]});
      else
        throw EUsageError(std::string("option requires an argument -- '") + arg[k] + "'");
      // The value has used up the rest of the word, so its letters must not be read as options.
      break;
    }
  }
  return parsed;
}

std::string OptionsHelp(const std::vector<OptionDef>& known) {
  std::string out;
  for (const OptionDef& option : known) {
    if (!option.longName) {
      out += std::string(out.empty() ? "" : "\n") + option.help + "\n";
      continue;
    }
    // Six blanks stand in for "  -d, ", which keeps the long names in one column.
    std::string names = option.shortName ? std::string("  -") + option.shortName + ", " : "      ";
    names += std::string("--") + option.longName;
    if (option.valueName) names += std::string("=") + option.valueName;
    out += names;
    // At least two blanks must separate names from help, so names of up to 27 characters share the
    // line. "  -d, --dest=FOLDER" has 19 and gets 10 blanks; longer names put the help on the next
    // line.
    if (names.size() + 2 > kHelpColumn) {
      out += "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += std::string(kHelpColumn - names.size(), ' ');
    }
    out += Wrap(option.help, kHelpColumn, kHelpWidth) + "\n";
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
