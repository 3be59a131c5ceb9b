// ndstolvane-cli: trims its paths as one drop on the window would.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/OptionParser.h"
#include "cli/PathList.h"
#include "cli/TerminalView.h"
#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "jobs/ChecksumJob.h"
#include "jobs/CopyFolder.h"
#include "jobs/CopyRoom.h"
#include "jobs/DropBatch.h"
#include "jobs/WatchJob.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FolderWatch.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

#ifndef NDSTOLVANE_VERSION
#define NDSTOLVANE_VERSION "0.0.0"
#endif

namespace {

const char kProgram[] = "ndstolvane-cli";

// The help's text before the options; the man page's synopsis and
// description are made from it.
const char kUsage[] =
    "Usage: ndstolvane-cli [OPTION]... [--] PATH...\n"
    "  or:  ndstolvane-cli [OPTION]... --files-from=FILE [PATH]...\n"
    "  or:  ndstolvane-cli [OPTION]... --watch [--] FOLDER...\n"
    "Trim Nintendo DS ROM images (.nds) to the size their header says is in use.\n"
    "\n"
    "The paths are handled as one drop on the NDS Tolvane window: a named file that\n"
    "is no .nds file is skipped, and a folder is replaced by the ROM images found in\n"
    "it. The run starts from the window's saved settings and never changes them;\n"
    "the options override them for this run only. A path that starts with \"-\" goes\n"
    "after \"--\".\n"
    "\n"
    "With --watch the run goes on after that: each .nds file that arrives in the\n"
    "folders (closed after writing, or moved in) is trimmed as a drop of it would\n"
    "be, until SIGINT or SIGTERM ends the run after the file at hand.\n"
    "\n"
    "Mandatory arguments to long options are mandatory for short options too.\n"
    "\n"
    "Options:\n";

enum OptionId {
  kHeading,
  kMode,
  kDest,
  kSecure,
  kNoSecure,
  kLosslessOnly,
  kIgnoreHeaderChecksum,
  kRestore,
  kDryRun,
  kRename,
  kNoRename,
  kRegion,
  kNoRegion,
  kUnicodeNames,
  kNoUnicodeNames,
  kLang,
  kPattern,
  kNameFromDat,
  kRecursive,
  kNoRecursive,
  kFilesFrom,
  kNull,
  kWatch,
  kChecksums,
  kDat,
  kSettings,
  kJson,
  kQuiet,
  kHelp,
  kVersion,
};

const std::vector<OptionDef> kOptions = {
    {kHeading, 0, nullptr, nullptr, "How to trim:"},
    {kMode, 'm', "mode", "MODE",
     "in-place: cut each ROM itself; new-file: write a trimmed copy beside it; copy: write "
     "a trimmed copy into the copy folder"},
    {kDest, 'd', "dest", "FOLDER",
     "the copy folder of --mode=copy (else the settings' CopyDest, which is then named on "
     "standard error)"},
    {kSecure, 0, "secure", nullptr, "keep 512 bytes more for download play"},
    {kNoSecure, 0, "no-secure", nullptr, "cut to the size in use"},
    {kLosslessOnly, 0, "lossless-only", nullptr,
     "trim only ROMs whose cut bytes are all 0xFF fill; others fail and stay as they are"},
    {kIgnoreHeaderChecksum, 0, "ignore-header-checksum", nullptr,
     "treat files whose header checksum does not match as ROM images all the same (they "
     "are no ROM images, or damaged ones, and are otherwise left as they are)"},
    {kRestore, 0, "restore", nullptr,
     "pad trimmed ROMs back to their chip capacity with 0xFF instead of trimming; in place "
     "never renames, copies are named as trimmed copies"},
    {kDryRun, 'n', "dry-run", nullptr, "report what would happen; change nothing"},
    {kHeading, 0, nullptr, nullptr, "Names:"},
    {kRename, 0, "rename", nullptr,
     "name each result after the game title (in place: the ROM and its .sav)"},
    {kNoRename, 0, "no-rename", nullptr, "keep the names"},
    {kRegion, 0, "region", nullptr,
     "append the region letter to title names, as in \"Tile Garden (U).nds\""},
    {kNoRegion, 0, "no-region", nullptr, "title names without the region letter"},
    {kUnicodeNames, 0, "unicode-names", nullptr,
     "keep every letter of the title that a file name may hold, not only ASCII"},
    {kNoUnicodeNames, 0, "no-unicode-names", nullptr, "title names in printable ASCII only"},
    {kLang, 0, "lang", "LANGUAGE",
     "the banner language of title names: English, French, German, Italian or Spanish"},
    {kPattern, 0, "pattern", "PATTERN",
     "the name of a --mode=new-file copy without --rename; %s is the old name"},
    {kNameFromDat, 0, "name-from-dat", nullptr,
     "with --dat: name each ROM the DAT knows after its game there (a ROM it does not "
     "know takes its title, or keeps its name where renaming is off)"},
    {kHeading, 0, nullptr, nullptr, "Which files:"},
    {kRecursive, 'r', "recursive", nullptr, "search the subfolders of named folders too"},
    {kNoRecursive, 'R', "no-recursive", nullptr, "search only the named folders themselves"},
    {kFilesFrom, 0, "files-from", "FILE",
     "read more paths from FILE, one a line (\"-\": standard input), each taken as if "
     "named here"},
    {kNull, '0', "null", nullptr,
     "the --files-from lists end each path with a NUL byte, as find -print0 writes them, "
     "not with a newline"},
    {kWatch, 0, "watch", nullptr,
     "the paths are folders: after what is in them, trim each .nds file that arrives in "
     "them (and in their subfolders, as -r and -R say) once it is complete, never one still being "
     "written nor a link, until SIGINT or SIGTERM; the files the run writes are never "
     "taken as arrivals, nor is anything in the copy folder; a folder that goes away is "
     "reported and the others are still watched; --json gives an object a line"},
    {kHeading, 0, nullptr, nullptr, "Checksums:"},
    {kChecksums, 0, "checksums", nullptr,
     "report CRC32, MD5 and SHA-1 of each ROM as it is and as restored to its capacity, "
     "instead of trimming; nothing on disk changes"},
    {kDat, 0, "dat", "FILE",
     "look each ROM up in this dump database (Logiqx XML or clrmamepro text), by the "
     "checksums of its image as dumped: with --checksums to report its game, with "
     "--name-from-dat to name it; given more than once, the first DAT that knows a ROM "
     "names it"},
    {kHeading, 0, nullptr, nullptr, "Settings and output:"},
    {kSettings, 0, "settings", "FILE",
     "read the settings from FILE instead of the saved ones; it is never written"},
    {kJson, 0, "json", nullptr, "print one JSON object instead of lines"},
    {kQuiet, 'q', "quiet", nullptr,
     "print only the files that went wrong or were skipped, and the summary"},
    {kHelp, 'h', "help", nullptr, "show this help and exit"},
    {kVersion, 'V', "version", nullptr, "show the version and exit"},
};

const std::vector<std::string> kModes = {"in-place", "new-file", "copy"};
const std::vector<std::string> kLanguages = {"English", "French", "German", "Italian", "Spanish"};

void PrintError(const std::string& text) {
  platform::WriteText(stderr, text);
}

// A usage error: exit code 2 and a pointer to the help. The text's lines
// are escaped one by one: a name in it cannot forge another.
int UsageError(const std::string& text) {
  std::string lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines += TerminalView::Escape(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  PrintError(std::string(kProgram) + ": " + lines + "Try '" + kProgram +
             " --help' for more information.\n");
  return 2;
}

// The language file sets the status line as it does for the window; a bad
// one is reported and the built-in line used, so the batch still runs.
void LoadStatusFormat() {
  try {
    TLanguageHandler handler;
    LoadLanguage(handler, nullptr);
    platform::Format(StatusFormat, {int64_t{1}, int64_t{1}, std::string("TITLE")});
  } catch (const std::exception& e) {
    PrintError(std::string(kProgram) + ": language file: " + TerminalView::Escape(e.what()) +
               " (using the built-in status line)\n");
    StatusFormat = BuiltInStatusFormat();
  }
}

// What the command line asks for; an unset optional leaves the setting.
struct Request {
  // Operands and lists in command-line order: a list's paths take its place.
  struct Source {
    bool list;
    std::string name;
  };
  std::vector<Source> sources;
  bool anyList = false;
  std::optional<std::string> mode, dest, lang, pattern, settingsFile;
  std::vector<std::string> datFiles;  // in the order given
  std::optional<bool> secure, rename, region, unicodeNames, recursive;
  bool nulSeparated = false, losslessOnly = false, restore = false, dryRun = false;
  bool ignoreHeaderChecksum = false;
  bool nameFromDat = false;
  bool checksums = false, json = false, quiet = false, help = false, version = false;
  bool watch = false;
};

// The choice among choices that value names, in any letter case where
// anyCase; empty when there is none.
std::string Choice(const std::string& value, const std::vector<std::string>& choices,
                   bool anyCase) {
  for (const std::string& choice : choices)
    if (value == choice || (anyCase && platform::SameTextAscii(value, choice))) return choice;
  return std::string();
}

// The options that only store what they say.
const struct {
  int id;
  std::optional<bool> Request::*setting;
  bool value;
} kSwitches[] = {
    {kSecure, &Request::secure, true},
    {kNoSecure, &Request::secure, false},
    {kRename, &Request::rename, true},
    {kNoRename, &Request::rename, false},
    {kRegion, &Request::region, true},
    {kNoRegion, &Request::region, false},
    {kUnicodeNames, &Request::unicodeNames, true},
    {kNoUnicodeNames, &Request::unicodeNames, false},
    {kRecursive, &Request::recursive, true},
    {kNoRecursive, &Request::recursive, false},
};
const struct {
  int id;
  bool Request::*flag;
} kFlags[] = {
    {kNull, &Request::nulSeparated},
    {kLosslessOnly, &Request::losslessOnly},
    {kNameFromDat, &Request::nameFromDat},
    {kIgnoreHeaderChecksum, &Request::ignoreHeaderChecksum},
    {kRestore, &Request::restore},
    {kDryRun, &Request::dryRun},
    {kChecksums, &Request::checksums},
    {kJson, &Request::json},
    {kQuiet, &Request::quiet},
    {kHelp, &Request::help},
    {kVersion, &Request::version},
    {kWatch, &Request::watch},
};
const struct {
  int id;
  std::optional<std::string> Request::*value;
} kValues[] = {
    {kDest, &Request::dest},
    {kPattern, &Request::pattern},
    {kSettings, &Request::settingsFile},
};

// Raises EUsageError for what cannot be read or does not go together.
Request ReadCommandLine(const std::vector<std::string>& args) {
  Request r;
  for (ParsedArgument& a : ParseOptions(kOptions, args)) {
    if (a.id == ParsedArgument::kOperand || a.id == kFilesFrom) {
      r.sources.push_back({a.id == kFilesFrom, std::move(a.value)});
      r.anyList = r.anyList || a.id == kFilesFrom;
    } else if (a.id == kMode) {
      if (Choice(a.value, kModes, false).empty())
        throw EUsageError(InvalidChoiceMessage(a.value, "mode", kModes));
      r.mode = a.value;
    } else if (a.id == kLang) {
      r.lang = Choice(a.value, kLanguages, true);
      if (r.lang->empty()) throw EUsageError(InvalidChoiceMessage(a.value, "lang", kLanguages));
    } else if (a.id == kDat) {
      r.datFiles.push_back(a.value);
    }
    for (const auto& s : kSwitches)
      if (s.id == a.id) r.*s.setting = s.value;
    for (const auto& f : kFlags)
      if (f.id == a.id) r.*f.flag = true;
    for (const auto& v : kValues)
      if (v.id == a.id) r.*v.value = std::move(a.value);
  }
  if (r.help || r.version) return r;
  if (r.sources.empty()) throw EUsageError("missing PATH (or --files-from=FILE)");
  if (r.restore && r.checksums)
    throw EUsageError("--restore and --checksums cannot be used together");
  if (r.nameFromDat && r.checksums)
    throw EUsageError("--name-from-dat and --checksums cannot be used together");
  if (r.nameFromDat && r.datFiles.empty()) throw EUsageError("--name-from-dat needs --dat=FILE");
  if (!r.datFiles.empty() && !r.checksums && !r.nameFromDat)
    throw EUsageError("--dat needs --checksums or --name-from-dat");
  if (r.watch && r.checksums)
    throw EUsageError("--watch trims: it cannot be used with --checksums");
  if (r.watch && r.anyList)
    throw EUsageError("--watch takes its folders on the command line, not from --files-from");
  if (r.nulSeparated && !r.anyList)
    throw EUsageError("-0 (--null) is for the lists of --files-from: give --files-from=FILE");
  // An unset shell variable gives an empty folder; on Linux that would be
  // the root of the file system, which nobody means.
  if (r.dest && platform::Trim(*r.dest).empty())
    throw EUsageError("--dest is empty: name the folder the copies go to");
  return r;
}

// A copy run whose folder the command line did not name says once where its
// copies go and why there, before anything is written.
void SayWhereCopiesGo(const std::string& settingsFile) {
  const bool saved = !settingsFile.empty() && !platform::NothingAt(settingsFile) &&
                     TrimSettingIsSaved(settingsFile, "CopyDest");
  const std::string why = saved ? "the CopyDest of \"" + settingsFile + "\""
                                : "the default: no settings file sets CopyDest";
  PrintError(TerminalView::Escape(std::string(kProgram) + ": copies go to \"" +
                                  platform::ExpandFileName(TrimSetup.CopyDest) + "\" (" + why +
                                  "); --dest=FOLDER names another") +
             "\n");
}

// Standard output refused the report: the run stopped after the file at
// hand. A closed pipe (| head) ends it as it ends other tools: quietly.
int ReportRefused(const EReportError& e) {
  if (e.code != EPIPE)
    PrintError(std::string(kProgram) + ": " + e.what() +
               "\nStopped there: no later file was touched.\n");
  return 1;
}

// --watch: what is in the folders, then what arrives, until a stop. Stopped
// so, the run has done what it was for: its files tell how each went.
int Watch(const std::vector<std::string>& folders, TerminalView& view, BatchOptions options,
          bool dryRun) {
  view.SetWatching(true);
  platform::CatchStopRequests();
  WatchEnd end;
  try {
    end = WatchFolders(folders, view, options);
    view.FinishWatch();
  } catch (const platform::EOSError& e) {
    PrintError(std::string(kProgram) + ": " + TerminalView::Escape(e.what()) +
               "\nNothing was trimmed.\n");
    return 2;
  } catch (const EReportError& e) {
    return ReportRefused(e);
  }
  if (dryRun) PrintError("Dry run: nothing on disk was changed.\n");
  if (end == WatchEnd::kNoFolderLeft) {
    PrintError(std::string(kProgram) + ": no folder is left to watch\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every system.
  std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  Request r;
  try {
    r = ReadCommandLine(args);
  } catch (const EUsageError& e) {
    return UsageError(e.what());
  }
  if (r.help) {
    platform::WriteText(stdout, kUsage + OptionsHelp(kOptions));
    return 0;
  }
  if (r.version) {
    platform::WriteText(stdout, std::string(kProgram) + " " + NDSTOLVANE_VERSION + "\n");
    return 0;
  }

  // Start from the saved settings, without touching the file: the store is
  // read-only, and no file or folder is created when there is none. A file
  // that is there but cannot be read stops the run: trimming with guessed
  // settings could cut or rename what the user meant to copy.
  std::string settingsFile;
  if (r.settingsFile) {
    settingsFile = *r.settingsFile;
    if (platform::NothingAt(settingsFile))
      return UsageError("settings file not found: " + settingsFile);
  } else {
    settingsFile = GetSettingsFileName();
  }
  // A folder on the way that cannot be searched may well hide a file: that
  // is settings that cannot be read, not no settings.
  if (!settingsFile.empty() && !platform::NothingAt(settingsFile)) {
    try {
      LoadTrimSetup(settingsFile, TrimSetup, /*readOnly=*/true);
    } catch (const std::exception& e) {
      PrintError(std::string(kProgram) + ": settings file: " + TerminalView::Escape(e.what()) +
                 "\nNothing was trimmed.\n");
      return 2;
    }
  }

  LoadStatusFormat();
  if (r.mode)
    TrimSetup.Mode = *r.mode == "in-place"   ? tmDirectTrim
                     : *r.mode == "new-file" ? tmNewFileTrim
                                             : tmTrimAndCopy;
  if (r.dest) TrimSetup.CopyDest = *r.dest;
  if (r.lang) TrimSetup.RenameLang = *r.lang;
  if (r.pattern) TrimSetup.NamePattern = *r.pattern;
  if (r.recursive) TrimSetup.IncludeSubDirs = *r.recursive;
  if (r.rename) TrimSetup.RenameROM = *r.rename;
  if (r.region) TrimSetup.AppendLang = *r.region;
  if (r.unicodeNames) TrimSetup.UnicodeNames = *r.unicodeNames;
  if (r.secure) TrimSetup.SecureTrim = *r.secure;
  // Names from the DAT rename; where renaming is off (--no-rename or the
  // settings), the ROMs it does not know keep their names.
  const bool renameOthers = TrimSetup.RenameROM;
  if (r.nameFromDat) TrimSetup.RenameROM = true;
  const bool copies = TrimSetup.Mode >= tmTrimAndCopy && !r.checksums;
  if (copies && platform::Trim(TrimSetup.CopyDest).empty() && !platform::kEmptyFolderIsDriveRoot)
    return UsageError("the settings name no folder for copies (CopyDest is empty): give --dest");

  // Every list is read before any ROM: one that cannot be read ends the run
  // with nothing done, and the numbering needs them all.
  std::vector<std::string> paths;
  for (Request::Source& source : r.sources) {
    if (!source.list) {
      paths.push_back(std::move(source.name));
      continue;
    }
    try {
      for (std::string& path : ReadPathList(source.name, r.nulSeparated))
        paths.push_back(std::move(path));
    } catch (const EPathListError& e) {
      PrintError(std::string(kProgram) + ": --files-from: " + TerminalView::Escape(e.what()) +
                 "\nNothing was trimmed.\n");
      return 2;
    }
  }
  // Read before any ROM: a DAT that cannot be used ends the run at once.
  std::unique_ptr<TDatFiles> dats;
  if (!r.datFiles.empty()) dats = std::make_unique<TDatFiles>();
  for (const std::string& datFile : r.datFiles) {
    try {
      dats->Add(datFile);
    } catch (const std::exception& e) {
      PrintError(std::string(kProgram) + ": DAT file " + TerminalView::Escape(datFile) + ": " +
                 TerminalView::Escape(e.what()) +
                 (r.checksums ? "\nNothing was checked.\n" : "\nNothing was trimmed.\n"));
      return 2;
    }
  }
  if (r.watch)
    for (const std::string& path : paths)
      if (!platform::DirectoryExists(path))
        return UsageError("--watch watches folders: \"" + path + "\" is none");
  if (copies && !r.dest) SayWhereCopiesGo(settingsFile);

  const auto output = r.json    ? TerminalView::Output::kJson
                      : r.quiet ? TerminalView::Output::kQuiet
                                : TerminalView::Output::kText;
  TerminalView view(output, platform::IsTerminal(stderr));
  view.SetRestoring(r.restore);
  BatchOptions options;
  options.stopOnError = false;
  options.dryRun = r.dryRun;
  options.restore = r.restore;
  options.losslessOnly = r.losslessOnly;
  options.ignoreHeaderChecksum = r.ignoreHeaderChecksum;
  if (r.nameFromDat) {
    options.namesFrom = dats.get();
    options.datNamesOnly = !renameOthers;
  }
  // JSON always tells whether a trim lost nothing.
  options.examineCut = r.losslessOnly || r.json;
  if (r.watch) return Watch(paths, view, options, r.dryRun && !r.json);
  std::vector<SearchError> unread;
  std::vector<SkippedFile> skipped;
  TDropList list;
  try {
    const bool any = PrepareDropList(&paths, &list, &unread, &skipped);
    for (const SkippedFile& s : skipped) view.FileSkipped(s);
    for (const SearchError& e : unread) view.FolderUnread(e);
    if (r.checksums) {
      if (any) ChecksumDropList(list, view, dats.get());
    } else if (any) {
      TrimDropList(list, view, options);
    }
    view.Finish();
  } catch (const ENoRoomError& e) {
    PrintError(std::string(kProgram) + ": " + TerminalView::Escape(e.what()) + "\n");
    return 1;
  } catch (const ECopyFolderError& e) {
    PrintError(std::string(kProgram) + ": " + TerminalView::Escape(e.what()) + "\n");
    return 1;
  } catch (const EReportError& e) {
    return ReportRefused(e);
  }
  if (r.dryRun && !r.json && !r.checksums) PrintError("Dry run: nothing on disk was changed.\n");
  return view.AllSucceeded() ? 0 : 1;
}
