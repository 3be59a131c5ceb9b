// ndstolvane-cli: trims its paths as one drop on the window would.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/TerminalView.h"
#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "jobs/ChecksumJob.h"
#include "jobs/DropBatch.h"
#include "platform/Console.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

#ifndef NDSTOLVANE_VERSION
#define NDSTOLVANE_VERSION "0.0.0"
#endif

namespace {

const char kProgram[] = "ndstolvane-cli";

void PrintError(const std::string& text) {
  platform::WriteText(stderr, text);
}

// A usage error: exit code 2 and a pointer to the help.
int UsageError(const std::string& text) {
  PrintError(std::string(kProgram) + ": " + text + "\nTry '" + kProgram +
             " --help' for more information.\n");
  return 2;
}

// A flag pair such as --rename/--no-rename overrides the setting only when
// given; the last one on the command line wins.
void ApplyFlag(const CLI::Option* option, bool value, bool& setting) {
  if (option->count() > 0) setting = value;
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

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every system; kept alive for the parser's pointers.
  std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<char*> argPointers;
  for (std::string& a : arguments) argPointers.push_back(&a[0]);

  CLI::App app{
      "Trims Nintendo DS ROM images (.nds) to the size their header says is in use.\n"
      "Files and folders are handled as one drop on the NDS Tolvane window.",
      kProgram};
  app.set_version_flag("-V,--version", std::string(kProgram) + " " + NDSTOLVANE_VERSION);
  // Two blanks at least between an option and its text, also after
  // "--region,--no-region{false}": help2man's man page tells them apart so.
  app.get_formatter()->column_width(34);

  std::vector<std::string> paths;
  std::string mode, dest, lang, pattern, settingsFile;
  bool recursive = false, rename = false, region = false, secure = false, unicodeNames = false;
  bool dryRun = false, json = false, quiet = false;
  bool losslessOnly = false, restore = false;
  bool checksums = false;
  std::string datFile;

  app.add_option("--settings", settingsFile,
                 "read the settings from FILE instead of the saved ones; it is never written")
      ->type_name("FILE");
  app.add_option("-m,--mode", mode,
                 "in-place, new-file (copy beside the source) or copy (into --dest)")
      ->check(CLI::IsMember({"in-place", "new-file", "copy"}));
  app.add_option("-d,--dest", dest, "destination folder of --mode copy");
  auto* recursiveOpt = app.add_flag("-r,--recursive,!-R,!--no-recursive", recursive,
                                    "search subfolders of given folders (or not)");
  auto* renameOpt = app.add_flag("--rename,!--no-rename", rename,
                                 "name the result after the game title (or not)");
  auto* regionOpt = app.add_flag("--region,!--no-region", region,
                                 "append the region letter to title names (or not)");
  auto* unicodeOpt =
      app.add_flag("--unicode-names,!--no-unicode-names", unicodeNames,
                   "keep every letter of the title a file name may hold, not only ASCII (or not)");
  app.add_option("--lang", lang,
                 "banner language of title names: English, French, German, "
                 "Italian or Spanish")
      ->check(CLI::IsMember({"English", "French", "German", "Italian", "Spanish"},
                            CLI::ignore_case));
  app.add_option("--pattern", pattern,
                 "file name of --mode new-file without --rename; %s is the old name");
  auto* secureOpt = app.add_flag("--secure,!--no-secure", secure,
                                 "keep 512 bytes more for download play (or not)");
  app.add_flag("--lossless-only", losslessOnly,
               "trim only ROMs whose cut bytes are all 0xFF fill; others fail and stay as "
               "they are");
  app.add_flag("--restore", restore,
               "pad trimmed ROMs back to their chip capacity with 0xFF instead of trimming; "
               "in place never renames, copies are named as trimmed copies");
  auto* checksumsOpt = app.add_flag(
      "--checksums", checksums,
      "report CRC32, MD5 and SHA-1 of each ROM as it is and as restored to its capacity, "
      "instead of trimming; nothing on disk changes")
      ->excludes("--restore");
  app.add_option("--dat", datFile,
                 "with --checksums: look each ROM up in this Logiqx XML dump database")
      ->type_name("FILE")
      ->needs(checksumsOpt);
  app.add_flag("-n,--dry-run", dryRun, "report what would happen; change nothing");
  app.add_flag("--json", json, "print one JSON object instead of text");
  app.add_flag("-q,--quiet", quiet, "print only files that were not trimmed, and the summary");
  app.add_option("PATH", paths, "ROM files and folders")->required();

  try {
    app.parse(static_cast<int>(argPointers.size()), argPointers.data());
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(TerminalView::Escape(e.what()));
  }

  // Start from the saved settings, without touching the file: the store is
  // read-only, and no file or folder is created when there is none. A file
  // that is there but cannot be read stops the run: trimming with guessed
  // settings could cut or rename what the user meant to copy.
  if (app.count("--settings")) {
    if (platform::NothingAt(settingsFile))
      return UsageError("settings file not found: " + TerminalView::Escape(settingsFile));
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

  // An unset shell variable gives an empty folder; on Linux that would be
  // the root of the file system, which nobody means.
  if (app.count("--dest") && platform::Trim(dest).empty())
    return UsageError("--dest is empty: name the folder the copies go to");

  LoadStatusFormat();
  if (!mode.empty())
    TrimSetup.Mode = mode == "in-place"   ? tmDirectTrim
                     : mode == "new-file" ? tmNewFileTrim
                                          : tmTrimAndCopy;
  if (app.count("--dest")) TrimSetup.CopyDest = dest;
  if (app.count("--lang")) TrimSetup.RenameLang = lang;
  if (app.count("--pattern")) TrimSetup.NamePattern = pattern;
  ApplyFlag(recursiveOpt, recursive, TrimSetup.IncludeSubDirs);
  ApplyFlag(renameOpt, rename, TrimSetup.RenameROM);
  ApplyFlag(regionOpt, region, TrimSetup.AppendLang);
  ApplyFlag(unicodeOpt, unicodeNames, TrimSetup.UnicodeNames);
  ApplyFlag(secureOpt, secure, TrimSetup.SecureTrim);
  if (TrimSetup.Mode >= tmTrimAndCopy && platform::Trim(TrimSetup.CopyDest).empty() &&
      !platform::kEmptyFolderIsDriveRoot)
    return UsageError("the settings name no folder for copies (CopyDest is empty): give --dest");

  const auto output = json    ? TerminalView::Output::kJson
                      : quiet ? TerminalView::Output::kQuiet
                              : TerminalView::Output::kText;
  TerminalView view(output, platform::IsTerminal(stderr));
  view.SetRestoring(restore);
  BatchOptions options;
  options.stopOnError = false;
  options.dryRun = dryRun;
  options.restore = restore;
  options.losslessOnly = losslessOnly;
  // JSON always tells whether a trim lost nothing.
  options.examineCut = losslessOnly || json;
  std::vector<SearchError> unread;
  std::vector<SkippedFile> skipped;
  TDropList list;
  // Read before any ROM: a DAT that cannot be used ends the run at once.
  std::unique_ptr<TDatFile> dat;
  if (checksums && app.count("--dat")) {
    try {
      dat = std::make_unique<TDatFile>(datFile);
    } catch (const std::exception& e) {
      PrintError(std::string(kProgram) + ": DAT file " + TerminalView::Escape(datFile) + ": " +
                 TerminalView::Escape(e.what()) + "\nNothing was checked.\n");
      return 2;
    }
  }
  try {
    const bool any = PrepareDropList(&paths, &list, &unread, &skipped);
    for (const SkippedFile& s : skipped) view.FileSkipped(s);
    for (const SearchError& e : unread) view.FolderUnread(e);
    if (checksums) {
      if (any) ChecksumDropList(list, view, dat.get());
    } else if (any) {
      TrimDropList(list, view, options);
    }
    view.Finish();
  } catch (const EReportError& e) {
    // A closed pipe (| head) ends the run as it ends other tools: quietly.
    if (e.code == EPIPE) return 1;
    PrintError(std::string(kProgram) + ": " + e.what() + "\nStopped there: no later file was touched.\n");
    return 1;
  }
  if (dryRun && !json && !checksums) PrintError("Dry run: nothing on disk was changed.\n");
  return view.AllSucceeded() ? 0 : 1;
}
