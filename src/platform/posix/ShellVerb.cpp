// The freedesktop form of a file-type verb: a desktop entry for the
// extension's MIME type, which file managers offer for such files, and a KDE
// service menu with the same action.
#include "platform/ShellVerb.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Strings.h"
#include "platform/posix/XdgDirs.h"

extern char** environ;

namespace platform {

namespace {

const char kPrefix[] = "ndstolvane-";

// Extension and verb become parts of file names: keep them plain.
bool IsPlainName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-' || c == '+'))
      return false;
  return true;
}

std::string EntryName(const std::string& verb) {
  return kPrefix + AsciiLowerCase(verb) + ".desktop";
}

std::string ApplicationsFolder() {
  return DataHomeFolder() + "/applications";
}
std::string ServiceMenuFolder() {
  return DataHomeFolder() + "/kio/servicemenus";
}
std::string OwnMimePackage(const std::string& ext) {
  return DataHomeFolder() + "/mime/packages/" + kPrefix + AsciiLowerCase(ext) + ".xml";
}

// GLib checks that an entry's program exists before it runs it, and does so
// without turning "%%" back into "%"; and an entry is UTF-8, which a path
// need not be. Such a path is reached through a link.
std::string ProgramLink(const std::string& verb) {
  return DataHomeFolder() + "/ndstolvane/" + AsciiLowerCase(verb) + "-program";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The MIME type whose glob is "*.ext" in a globs2 file ("weight:type:glob").
void ScanGlobs(const std::string& path, const std::string& glob, int& bestWeight,
               std::string& bestType) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find(':');
    size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    std::string pattern = line.substr(b + 1);
    std::string flags;
    size_t c = pattern.find(':');
    if (c != std::string::npos) {
      flags = pattern.substr(c + 1);
      pattern.resize(c);
    }
    const bool caseSensitive = flags.find("cs") != std::string::npos;
    if (caseSensitive ? pattern != glob : !SameTextAscii(pattern, glob)) continue;
    int32_t weight = 0;
    if (!TryStrToInt(line.substr(0, a), weight)) continue;
    if (weight > bestWeight) {
      bestWeight = weight;
      bestType = line.substr(a + 1, b - a - 1);
    }
  }
}

std::string OwnType(const std::string& ext) {
  return "application/x-" + AsciiLowerCase(ext) + "file";
}

// Desktop entry values: the key-file escapes.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// The Exec value: the program as one quoted argument, then the chosen
// files, all of them to one run.
std::string ExecLine(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      throw ERegistryException("The program path \"" + program +
                               "\" holds characters a desktop entry cannot carry.");
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';  // a literal percent sign is written twice
    quoted += c;
  }
  quoted += "\" %F";
  return EscapeValue(quoted);
}

// Replaces the file in one step, so no half-written entry is ever seen.
void WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!ForceDirectories(folder))
    throw ERegistryException("Cannot create the folder \"" + folder + "\". " +
                             SysErrorMessage(errno));
  const std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw ERegistryException("Cannot write \"" + path + "\". " + SysErrorMessage(errno));
  size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && !error) error = errno;
  if (!error && fchmodat(AT_FDCWD, temp.c_str(), mode, 0) != 0) error = errno;
  if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp.c_str());
    throw ERegistryException("Cannot write \"" + path + "\". " + SysErrorMessage(error));
  }
}

// Runs a system tool with fixed arguments, no shell; its outcome is advisory.
void RunTool(const char* tool, const std::string& argument) {
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(tool), const_cast<char*>(argument.c_str()), nullptr};
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void RegisterOwnType(const std::string& ext, const std::string& type) {
  const std::string lower = AsciiLowerCase(ext);
  WriteFileAtomically(
      OwnMimePackage(ext),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
          type +
          "\">\n"
          "    <comment>" +
          lower +
          " file</comment>\n"
          "    <glob pattern=\"*." +
          lower +
          "\"/>\n"
          "  </mime-type>\n"
          "</mime-info>\n",
      0644);
  RunTool("update-mime-database", DataHomeFolder() + "/mime");
}

}  // namespace

std::string FileTypeOfExtension(const std::string& extension) {
  if (!IsPlainName(extension)) return std::string();
  const std::string glob = "*." + extension;
  int bestWeight = -1;
  std::string bestType;
  for (const std::string& folder : DataFolders()) {
    std::string globs2 = folder + "/mime/globs2";
    if (FileExists(globs2)) ScanGlobs(globs2, glob, bestWeight, bestType);
  }
  // Our own type, when the database could not be rebuilt after adding it.
  if (bestType.empty() && FileExists(OwnMimePackage(extension))) bestType = OwnType(extension);
  return bestType;
}

bool ShellVerbExists(const std::string& extension, const std::string& verb) {
  const std::string type = FileTypeOfExtension(extension);
  if (type.empty() || !IsPlainName(verb)) return false;
  const std::string entry = ReadText(ApplicationsFolder() + "/" + EntryName(verb));
  return entry.find("\nMimeType=" + type + ";") != std::string::npos;
}

bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program) {
  if (!IsPlainName(extension) || !IsPlainName(verb))
    throw ERegistryException("\"" + extension + "\" and \"" + verb +
                             "\" cannot name a file-type action.");
  std::string type = FileTypeOfExtension(extension);
  if (type.empty()) {
    type = OwnType(extension);
    RegisterOwnType(extension, type);
  }
  std::string target = program;
  const std::string link = ProgramLink(verb);
  const bool viaLink = program.find('%') != std::string::npos || !IsValidUtf8(program);
  if (viaLink) {
    // The new link takes the old one's place in one step: entries written
    // before always lead to a program.
    const std::string temp = link + ".tmp";
    unlink(temp.c_str());
    if (!ForceDirectories(link.substr(0, link.rfind('/'))) ||
        symlink(program.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
      const int error = errno;
      unlink(temp.c_str());
      throw ERegistryException("Cannot write \"" + link + "\". " + SysErrorMessage(error));
    }
    target = link;
  }
  // Both files carry the same action: the caption and the command line.
  const std::string action = "Name=" + EscapeValue(caption) + "\nExec=" + ExecLine(target) + "\n";
  const std::string mimeType = "MimeType=" + type + ";\n";
  WriteFileAtomically(ApplicationsFolder() + "/" + EntryName(verb),
                      "[Desktop Entry]\nType=Application\nVersion=1.0\n" + action + mimeType +
                          "Icon=ndstolvane\nNoDisplay=true\nTerminal=false\n",
                      0644);
  // KDE reads service menus only when they are executable.
  WriteFileAtomically(ServiceMenuFolder() + "/" + EntryName(verb),
                      "[Desktop Entry]\nType=Service\n" + mimeType + "Actions=" + verb +
                          ";\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n[Desktop Action " + verb +
                          "]\n" + action + "Icon=ndstolvane\n",
                      0755);
  if (!viaLink) unlink(link.c_str());  // no entry leads through it any more
  RunTool("update-desktop-database", ApplicationsFolder());
  return true;
}

bool UnregisterShellVerb(const std::string& extension, const std::string& verb) {
  if (FileTypeOfExtension(extension).empty() || !IsPlainName(verb)) return false;
  // The entry that says the action is there goes first: killed part-way,
  // nothing is left that claims an action whose link is gone.
  const bool deleted = unlink((ApplicationsFolder() + "/" + EntryName(verb)).c_str()) == 0;
  unlink((ServiceMenuFolder() + "/" + EntryName(verb)).c_str());
  unlink(ProgramLink(verb).c_str());
  if (deleted) RunTool("update-desktop-database", ApplicationsFolder());
  return deleted;
}

}  // namespace platform
