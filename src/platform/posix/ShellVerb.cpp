// The freedesktop form of a file-type verb: an extra action in the context
// menu of each common file manager, written in the user's own folders in
// that file manager's format (FileManagerActions.h, ThunarActions.h). No
// desktop entry claims the MIME type, so what opens a file stays as it was.
#include "platform/ShellVerb.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Strings.h"
#include "platform/System.h"
#include "platform/posix/FileManagerActions.h"
#include "platform/posix/ThunarActions.h"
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

std::string ActionId(const std::string& extension, const std::string& verb) {
  return kPrefix + AsciiLowerCase(verb) + "-" + AsciiLowerCase(extension);
}

std::string DataHome() {
  const std::string home = DataHomeFolder();
  if (home.empty()) throw ERegistryException("There is no home folder to keep the entry in.");
  return home;
}

// Our files with a name of their own, one per file manager.
struct OwnFiles {
  std::string dolphin, nemo, fileManager;
};

OwnFiles OwnFilesOf(const std::string& id) {
  const std::string data = DataHome();
  return {data + "/kio/servicemenus/" + id + ".desktop",
          data + "/nemo/actions/" + id + ".nemo_action",
          data + "/file-manager/actions/" + id + ".desktop"};
}

std::string NautilusScripts() {
  return DataHome() + "/nautilus/scripts";
}

// What earlier versions wrote: a desktop entry for the MIME type, which a
// file manager could take as the program that opens the files, and the
// service menu under the verb's name alone.
std::vector<std::string> EarlierFiles(const std::string& verb) {
  const std::string name = kPrefix + AsciiLowerCase(verb) + ".desktop";
  return {DataHome() + "/applications/" + name, DataHome() + "/kio/servicemenus/" + name};
}

std::string UserThunarFile() {
  const std::string config = AppDataFolder();
  if (config.empty()) throw ERegistryException("There is no home folder to keep the entry in.");
  return config + "/Thunar/uca.xml";
}

// The custom actions Thunar reads when the user has none of their own: the
// first uca.xml of the system's configuration folders; empty without one.
std::string SystemThunarFile() {
  for (const std::string& folder : ConfigFolders())
    if (FileExists(folder + "/Thunar/uca.xml")) return folder + "/Thunar/uca.xml";
  return std::string();
}

// GLib checks that a program exists before it runs it, without turning "%%"
// back into "%"; lists of programs are split at ';'; and the files are
// UTF-8, which a path need not be. Such a path is reached through a link.
std::string ProgramLink(const std::string& verb) {
  return DataHome() + "/ndstolvane/" + AsciiLowerCase(verb) + "-program";
}

bool NeedsLink(const std::string& program) {
  return program.find_first_of("%;") != std::string::npos || !IsValidUtf8(program);
}

// Whether anything, a dangling link too, has the name.
bool Present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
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

// Texts that go into the entries: control characters have no safe form in
// all of them.
void CheckText(const std::string& what, const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      throw ERegistryException("The " + what + " \"" + text +
                               "\" holds characters a file manager's entry cannot carry.");
}

// Where a file is written before it takes its name: hidden, and ending in
// ".tmp", so no file manager reads it as an entry meanwhile.
std::string TempNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.substr(0, slash) + "/." + path.substr(slash + 1) + ".tmp";
}

// Replaces the file in one step, so no half-written entry is ever seen; the
// file gets its mode only when complete.
void WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!ForceDirectories(folder))
    throw ERegistryException("Cannot create the folder \"" + folder + "\". " +
                             SysErrorMessage(errno));
  const std::string temp = TempNameOf(path);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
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
  if (!error && fchmod(fd, mode) != 0) error = errno;
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp.c_str());
    throw ERegistryException("Cannot write \"" + path + "\". " + SysErrorMessage(error));
  }
}

// Removes the file and a temporary one that a killed write left; true when
// the file itself was there.
bool RemoveOwnFile(const std::string& path) {
  unlink(TempNameOf(path).c_str());
  return unlink(path.c_str()) == 0;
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

// Our Nautilus scripts, whatever caption named them.
std::vector<std::string> OwnNautilusScripts(const std::string& id) {
  std::vector<std::string> found;
  const std::string folder = NautilusScripts();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* entry = readdir(dir)) {
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (entry->d_name[0] == '.' || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    char head[256];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n > 0 && IsNautilusScriptOf(std::string(head, static_cast<size_t>(n)), id))
      found.push_back(path);
  }
  closedir(dir);
  return found;
}

// Replaces the user's uca.xml; a link (kept with the user's other
// configuration files, say) stays a link, and the file it leads to changes.
void WriteUserThunarFile(const std::string& text) {
  std::string path = UserThunarFile();
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) throw ERegistryException("Cannot write \"" + path + "\". " + SysErrorMessage(errno));
    path = real;
    free(real);
  }
  WriteFileAtomically(path, text, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
}

// The user's uca.xml as it is; empty when there is none.
bool ReadUserThunarFile(std::string& text) {
  text.clear();
  const std::string path = UserThunarFile();
  if (!Present(path)) return false;
  if (!ReadText(path, text))
    throw ERegistryException("Cannot read \"" + path + "\". " + SysErrorMessage(errno));
  return true;
}

// What our Thunar action goes into: the user's uca.xml, else a copy of the
// system's one that Thunar would read instead. Without either, Thunar is not
// installed, and a file of ours would hide the system's actions from a
// Thunar installed later: then there is nothing to write (false).
bool ThunarTextWithAction(const std::string& id, const std::string& action, std::string& text) {
  std::string path = UserThunarFile();
  if (!ReadUserThunarFile(text)) {
    path = SystemThunarFile();
    if (path.empty()) return false;
    if (!ReadText(path, text))
      throw ERegistryException("Cannot read \"" + path + "\". " + SysErrorMessage(errno));
  }
  try {
    text = WithThunarAction(text, id, action);
  } catch (const EConvertError& e) {
    throw ERegistryException("\"" + path + "\" is left as it is: " + e.what() + ".");
  }
  return true;
}

// Takes our action out of the user's uca.xml; a file that is left as the
// system's copy goes, so that Thunar reads the system's one again.
bool RemoveThunarAction(const std::string& id) {
  unlink(TempNameOf(UserThunarFile()).c_str());  // what a killed write left
  std::string text;
  if (!ReadUserThunarFile(text)) return false;
  try {
    if (!HasThunarAction(text, id)) return false;
    text = WithoutThunarAction(text, id);
  } catch (const EConvertError&) {
    return false;  // not ours to mend
  }
  std::string system;
  const std::string systemPath = SystemThunarFile();
  struct stat st;
  if (!systemPath.empty() && ReadText(systemPath, system) && system == text &&
      lstat(UserThunarFile().c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return unlink(UserThunarFile().c_str()) == 0;
  WriteUserThunarFile(text);
  return true;
}

bool HasOwnThunarAction(const std::string& id) {
  std::string text;
  try {
    return ReadUserThunarFile(text) && HasThunarAction(text, id);
  } catch (const EPlatformError&) {
    return false;
  }
}

// The link to an odd program path, replacing the old one in one step:
// entries written before always lead to a program.
void WriteProgramLink(const std::string& link, const std::string& program) {
  const std::string temp = TempNameOf(link);
  unlink(temp.c_str());
  if (!ForceDirectories(link.substr(0, link.rfind('/'))) ||
      symlink(program.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    throw ERegistryException("Cannot write \"" + link + "\". " + SysErrorMessage(error));
  }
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
  return bestType;
}

bool ShellVerbExists(const std::string& extension, const std::string& verb) {
  if (!IsPlainName(extension) || !IsPlainName(verb) || DataHomeFolder().empty()) return false;
  const std::string id = ActionId(extension, verb);
  const OwnFiles own = OwnFilesOf(id);
  std::vector<std::string> files = {own.dolphin, own.nemo, own.fileManager};
  for (const std::string& f : EarlierFiles(verb)) files.push_back(f);
  for (const std::string& f : files)
    if (Present(f)) return true;
  return !OwnNautilusScripts(id).empty() || HasOwnThunarAction(id);
}

bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program) {
  if (!IsPlainName(extension) || !IsPlainName(verb))
    throw ERegistryException("\"" + extension + "\" and \"" + verb +
                             "\" cannot name a file-type action.");
  CheckText("menu text", caption);
  CheckText("program path", program);
  TFileAction action;
  action.id = ActionId(extension, verb);
  action.verb = verb;
  action.caption = caption;
  action.program = NeedsLink(program) ? ProgramLink(verb) : program;
  action.extension = extension;
  action.mimeType = FileTypeOfExtension(extension);
  const OwnFiles own = OwnFilesOf(action.id);

  // Everything that could stop us is looked at before anything is written.
  const std::string script = NautilusScripts() + "/" + NautilusScriptName(caption);
  std::string existing;
  if (Present(script) && !(ReadText(script, existing) && IsNautilusScriptOf(existing, action.id)))
    throw ERegistryException("\"" + script + "\" is someone else's: it is left as it is.");
  std::string thunar;
  const bool withThunar = ThunarTextWithAction(action.id, ThunarAction(action), thunar);

  try {
    if (action.program != program) WriteProgramLink(action.program, program);
    // KDE reads a service menu only when it is executable; it filters by
    // MIME type alone, so without a type there is none.
    if (!action.mimeType.empty())
      WriteFileAtomically(own.dolphin, DolphinServiceMenu(action), 0755);
    else
      RemoveOwnFile(own.dolphin);
    WriteFileAtomically(own.nemo, NemoAction(action), 0644);
    WriteFileAtomically(own.fileManager, FileManagerAction(action), 0644);
    for (const std::string& old : OwnNautilusScripts(action.id))
      if (old != script) RemoveOwnFile(old);
    WriteFileAtomically(script, NautilusScript(action), 0755);
    if (withThunar) WriteUserThunarFile(thunar);
    if (action.program == program) unlink(ProgramLink(verb).c_str());  // nothing leads through it
    bool earlier = false;
    for (const std::string& f : EarlierFiles(verb)) earlier |= RemoveOwnFile(f);
    if (earlier) RunTool("update-desktop-database", DataHome() + "/applications");
  } catch (...) {
    // Half an entry is no entry: what was written goes again.
    try {
      UnregisterShellVerb(extension, verb);
    } catch (...) {
    }
    throw;
  }
  return true;
}

bool UnregisterShellVerb(const std::string& extension, const std::string& verb) {
  if (!IsPlainName(extension) || !IsPlainName(verb) || DataHomeFolder().empty()) return false;
  const std::string id = ActionId(extension, verb);
  const OwnFiles own = OwnFilesOf(id);
  bool removed = false;
  for (const std::string& f : {own.dolphin, own.nemo, own.fileManager}) removed |= RemoveOwnFile(f);
  for (const std::string& f : OwnNautilusScripts(id)) removed |= RemoveOwnFile(f);
  removed |= RemoveThunarAction(id);
  bool earlier = false;
  for (const std::string& f : EarlierFiles(verb)) earlier |= RemoveOwnFile(f);
  if (earlier) RunTool("update-desktop-database", DataHome() + "/applications");
  // Last: until now every entry still leads to the program.
  RemoveOwnFile(ProgramLink(verb));
  return removed || earlier;
}

}  // namespace platform
