/*
 * Builds the text each file manager reads for one TFileAction, returning strings and touching no
 * files. The program path passes through two layers: CommandLine quotes it as a shell word, then
 * KeyFileValue or XmlText escapes that line for the format around it. The Nautilus script instead
 * embeds the path with ShellQuoted and filters the files itself; its second line carries the id by
 * which IsNautilusScriptOf knows it again.
 */
#include "platform/posix/FileManagerActions.h"

#include "platform/Strings.h"

namespace platform {

namespace {

const char kIcon[] = "ndstolvane";

// A key-file value: its escapes, and a leading blank kept.
std::string KeyFileValue(const std::string& s) {
  std::string out;
  // out is empty only before the first character, so just one leading blank becomes \s; that
  // already keeps the blanks after it from being stripped.
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && out.empty())
      out += "\\s";
    else
      out += c;
  }
  return out;
}

// The program as one argument of a command line that the file manager
// splits as a shell would (GLib's rules and the desktop-entry rules agree
// on a double-quoted word); the chosen files follow, all in one run.
std::string CommandLine(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    // These four stay special inside double quotes: a$b becomes "a\$b", and KeyFileValue later
    // doubles that backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" %F";
}

std::string XmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "*.[nN][dD][sS]": the extension in any letter case, as a shell pattern.
std::string AnyCasePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    if (IsLetter(c))
      pattern += std::string{'[', Lower(c), Upper(c), ']'};
    else
      pattern += c;
  }
  return pattern;
}

// Thunar matches its patterns case-sensitively: every spelling of a short
// extension ("*.nds;*.ndS;...;*.NDS"), the two plain ones of a longer one.
std::string ThunarPatterns(const std::string& extension) {
  const std::string lower = AsciiLowerCase(extension);
  std::string letters;
  for (char c : lower)
    if (IsLetter(c)) letters += c;
  // The spellings double with each letter, so four letters give 16 patterns at most; digits do not
  // count.
  if (letters.size() > 4) return "*." + lower + ";*." + AsciiUpperCase(lower);
  std::string patterns;
  // Bit 0 of mask stands for the first letter: for nds, mask 1 gives Nds, mask 4 gives ndS and
  // mask 7 gives NDS. A digit uses up no bit, so 3ds has four spellings.
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    std::string name = lower;
    unsigned bit = 0;
    for (char& c : name)
      if (IsLetter(c) && (mask >> bit++) & 1u) c = Upper(c);
    patterns += (patterns.empty() ? "*." : ";*.") + name;
  }
  return patterns;
}

}  // namespace

// The verb listed in Actions must match the one in the group header, or the entry names an action
// that is not there.
std::string DolphinServiceMenu(const TFileAction& a) {
  return "[Desktop Entry]\nType=Service\nMimeType=" + a.mimeType + ";\nActions=" + a.verb +
         ";\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\nTryExec=" + KeyFileValue(a.program) +
         "\n\n[Desktop Action " + a.verb + "]\nName=" + KeyFileValue(a.caption) +
         "\nIcon=" + kIcon + "\nExec=" + KeyFileValue(CommandLine(a.program)) + "\n";
}

std::string NemoAction(const TFileAction& a) {
  // Nemo fills in tokens such as %N in the name as well.
  std::string name;
  for (char c : a.caption) name += c == '%' ? std::string("%%") : std::string(1, c);
  const std::string filter =
      a.mimeType.empty() ? "Extensions=" + AsciiLowerCase(a.extension) : "Mimetypes=" + a.mimeType;
  return "[Nemo Action]\nName=" + KeyFileValue(name) + "\nComment=" + KeyFileValue(name) +
         "\nIcon-Name=" + kIcon + "\nExec=" + KeyFileValue(CommandLine(a.program)) +
         "\nSelection=notnone\n" + filter + ";\nDependencies=" + KeyFileValue(a.program) + ";\n";
}

std::string FileManagerAction(const TFileAction& a) {
  // Matchcase=false lets one lower-case pattern cover NDS and Nds too, where Thunar needs them
  // spelled out.
  const std::string filter =
      a.mimeType.empty() ? "Basenames=*." + AsciiLowerCase(a.extension) + ";\nMatchcase=false"
                         : "MimeTypes=" + a.mimeType + ";";
  return "[Desktop Entry]\nType=Action\nName=" + KeyFileValue(a.caption) +
         "\nTooltip=" + KeyFileValue(a.caption) + "\nIcon=" + kIcon +
         "\nProfiles=files;\nTryExec=" + KeyFileValue(a.program) +
         "\n\n[X-Action-Profile files]\n" + filter +
         "\nSelectionCount=>0\nExec=" + KeyFileValue(CommandLine(a.program)) + "\n";
}

// The script's loop walks the original arguments while shift drops each one and set appends those
// kept, so "$@" ends up with the matching files only, blanks in their names intact. Relative names
// get $PWD in front, names containing :// are skipped, and with none left the program is not run.
std::string NautilusScript(const TFileAction& a) {
  return "#!/bin/sh\n# " + a.id +
         "\n"
         "# The chosen " +
         AnyCasePattern(a.extension) +
         " files, to one run of the program.\n"
         "program=" +
         ShellQuoted(a.program) +
         "\n"
         "if [ ! -x \"$program\" ]; then\n"
         "  # The program is gone: so is this entry.\n"
         "  rm -f -- \"$0\"\n"
         "  exit 0\n"
         "fi\n"
         "for file do\n"
         "  shift\n"
         "  case $file in\n"
         "    *://*) ;;\n"
         "    " +
         AnyCasePattern(a.extension) +
         ")\n"
         "      case $file in /*) ;; *) file=$PWD/$file ;; esac\n"
         "      set -- \"$@\" \"$file\" ;;\n"
         "  esac\n"
         "done\n"
         "[ $# -gt 0 ] || exit 0\n"
         "exec \"$program\" \"$@\"\n";
}

std::string NautilusScriptName(const std::string& caption) {
  std::string name = caption;
  for (char& c : name)
    if (c == '/') c = '-';
  if (name.empty() || name[0] == '.') name.insert(0, "_");  // never hidden
  return name;
}

bool IsNautilusScriptOf(const std::string& text, const std::string& id) {
  // The newline after the id is part of the match, so an id ending in nds does not claim a script
  // for nds2; a text shorter than the head does not match either.
  const std::string head = "#!/bin/sh\n# " + id + "\n";
  return text.compare(0, head.size(), head) == 0;
}

// The command is escaped for XML only, since key-file escapes mean nothing in an XML element.
std::string ThunarAction(const TFileAction& a) {
  // Every kind of file but folders: the patterns alone choose.
  return "<action>\n"
         "\t<icon>" +
         std::string(kIcon) +
         "</icon>\n"
         "\t<name>" +
         XmlText(a.caption) +
         "</name>\n"
         "\t<unique-id>" +
         a.id +
         "</unique-id>\n"
         "\t<command>" +
         XmlText(CommandLine(a.program)) +
         "</command>\n"
         "\t<description>" +
         XmlText(a.caption) +
         "</description>\n"
         "\t<patterns>" +
         ThunarPatterns(a.extension) +
         "</patterns>\n"
         "\t<audio-files/>\n"
         "\t<image-files/>\n"
         "\t<other-files/>\n"
         "\t<text-files/>\n"
         "\t<video-files/>\n"
         "</action>\n";
}

}  // namespace platform
