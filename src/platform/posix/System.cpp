#include "platform/System.h"

#include "platform/posix/XdgDirs.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Windows' abbreviated language names: ISO 639 language plus a letter for
// the country. The first entry of a language is its default.
struct LocaleName {
  const char* posix;  // "ll" or "ll_CC"
  const char* abbrev;
};

const LocaleName kLocales[] = {
    {"de", "DEU"},    {"de_DE", "DEU"}, {"de_AT", "DEA"}, {"de_CH", "DES"}, {"de_LU", "DEL"},
    {"de_LI", "DEC"}, {"en", "ENU"},    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"},
    {"en_CA", "ENC"}, {"en_NZ", "ENZ"}, {"en_IE", "ENI"}, {"en_ZA", "ENS"}, {"en_IN", "ENN"},
    {"fr", "FRA"},    {"fr_FR", "FRA"}, {"fr_BE", "FRB"}, {"fr_CA", "FRC"}, {"fr_CH", "FRS"},
    {"fr_LU", "FRL"}, {"fr_MC", "FRM"}, {"es", "ESN"},    {"es_ES", "ESN"}, {"es_MX", "ESM"},
    {"es_GT", "ESG"}, {"es_CR", "ESC"}, {"es_PA", "ESA"}, {"es_DO", "ESD"}, {"es_VE", "ESV"},
    {"es_CO", "ESO"}, {"es_PE", "ESR"}, {"es_AR", "ESS"}, {"es_EC", "ESF"}, {"es_CL", "ESL"},
    {"es_UY", "ESY"}, {"es_PY", "ESZ"}, {"es_BO", "ESB"}, {"es_SV", "ESE"}, {"es_HN", "ESH"},
    {"es_NI", "ESI"}, {"es_PR", "ESU"}, {"es_US", "EST"}, {"it", "ITA"},    {"it_IT", "ITA"},
    {"it_CH", "ITS"}, {"nl", "NLD"},    {"nl_NL", "NLD"}, {"nl_BE", "NLB"}, {"pt", "PTG"},
    {"pt_PT", "PTG"}, {"pt_BR", "PTB"}, {"ja", "JPN"},    {"ja_JP", "JPN"}, {"ko", "KOR"},
    {"ko_KR", "KOR"}, {"zh", "CHS"},    {"zh_CN", "CHS"}, {"zh_TW", "CHT"}, {"zh_HK", "ZHH"},
    {"ru", "RUS"},    {"pl", "PLK"},    {"sv", "SVE"},    {"sv_FI", "SVF"}, {"nb", "NOR"},
    {"no", "NOR"},    {"nn", "NON"},    {"da", "DAN"},    {"fi", "FIN"},    {"cs", "CSY"},
    {"sk", "SKY"},    {"hu", "HUN"},    {"tr", "TRK"},    {"el", "ELL"},    {"uk", "UKR"},
    {"ro", "ROM"},    {"bg", "BGR"},    {"hr", "HRV"},    {"sl", "SLV"},    {"ca", "CAT"},
    {"he", "HEB"},    {"ar", "ARA"},
};

// The abbreviation of a POSIX locale name ("ll_CC.charset@modifier"):
// its language and country, else its language's default; empty when the
// language is not known.
std::string Abbreviation(const std::string& name) {
  const std::string locale = name.substr(0, name.find_first_of(".@"));
  if (locale.empty()) return std::string();
  for (const LocaleName& l : kLocales)
    if (locale == l.posix) return l.abbrev;
  const std::string language = locale.substr(0, locale.find('_'));
  for (const LocaleName& l : kLocales)
    if (language == l.posix) return l.abbrev;
  return std::string();
}

}  // namespace

std::string ProgramFileName() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

// A program linked statically leaves the user database out: through it,
// glibc would load shared libraries of its own version at run time. There
// the user's line of /etc/passwd gives the home folder.
#pragma weak getpwuid

static std::string HomeOfUser(uid_t uid) {
  if (&getpwuid != nullptr) {
    const passwd* pw = getpwuid(uid);
    return pw && pw->pw_dir ? pw->pw_dir : "";
  }
  std::string home;
  if (FILE* file = std::fopen("/etc/passwd", "re")) {
    char line[4096];
    while (home.empty() && std::fgets(line, sizeof line, file)) {
      // name:password:uid:gid:gecos:home:shell
      const char* field[7] = {line};
      int n = 1;
      for (char* p = line; *p && n < 7; ++p)
        if (*p == ':') {
          *p = '\0';
          field[n++] = p + 1;
        }
      char* end = nullptr;
      if (n == 7 && *field[2] && std::strtoul(field[2], &end, 10) == uid && *end == '\0')
        home = field[5];
    }
    std::fclose(file);
  }
  return home;
}

// The home folder without a trailing delimiter ("" for the root).
static bool HomeFolder(std::string& home) {
  home = Env("HOME");
  if (home.empty()) home = HomeOfUser(getuid());
  if (home.empty()) return false;
  while (!home.empty() && home.back() == '/') home.pop_back();
  return true;
}

unsigned long ProcessNumber() {
  return static_cast<unsigned long>(getpid());
}

bool ProcessRuns(unsigned long number) {
  return kill(static_cast<pid_t>(number), 0) == 0 || errno != ESRCH;
}

std::string DefaultCopyFolder() {
  std::string home;
  if (!HomeFolder(home)) return ".";
  return home.empty() ? std::string("/") : home;  // a home of "/" is the root
}

std::string AppDataFolder() {
  std::string xdg = Env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home;
  return HomeFolder(home) ? home + "/.config" : std::string();
}

std::string SpecialFolderPath(void* /*ownerWindow*/, int csidl) {
  constexpr int kAppData = 0x001A;
  return csidl == kAppData ? AppDataFolder() : std::string();
}

std::string DataHomeFolder() {
  std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home;
  return HomeFolder(home) ? home + "/.local/share" : std::string();
}

// The absolute folders of a colon-separated list, in its order.
static void AppendFolderList(const std::string& dirs, std::vector<std::string>& folders) {
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string d = dirs.substr(start, end - start);
    if (!d.empty() && d[0] == '/') folders.push_back(d);
    start = end + 1;
  }
}

std::vector<std::string> DataFolders() {
  std::vector<std::string> folders;
  std::string home = DataHomeFolder();
  if (!home.empty()) folders.push_back(home);
  std::string dirs = Env("XDG_DATA_DIRS");
  AppendFolderList(dirs.empty() ? "/usr/local/share:/usr/share" : dirs, folders);
  return folders;
}

std::vector<std::string> ConfigFolders() {
  std::vector<std::string> folders;
  std::string dirs = Env("XDG_CONFIG_DIRS");
  AppendFolderList(dirs.empty() ? "/etc/xdg" : dirs, folders);
  return folders;
}

std::string AbbreviatedLanguageName() {
  // GNU's LANGUAGE, languages by preference, comes first, as it does for
  // Qt's own texts: its first language known here.
  const std::string languages = Env("LANGUAGE");
  for (size_t start = 0; start < languages.size();) {
    size_t end = languages.find(':', start);
    if (end == std::string::npos) end = languages.size();
    const std::string abbrev = Abbreviation(languages.substr(start, end - start));
    if (!abbrev.empty()) return abbrev;
    start = end + 1;
  }
  // Else the messages locale, by POSIX precedence.
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  return Abbreviation(locale);
}

}  // namespace platform
