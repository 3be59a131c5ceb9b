// Plain functions shared by the batches: ROM naming and the file search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DropList.h"

class TNDSRom;

// The banner title in the language, made safe for a file name; English when
// that slot is empty. Empty without a ROM. Without unicode only printable
// ASCII is kept; with it every character a file name on Windows and on FAT
// cards may hold, as UTF-8, with trailing dots and blanks trimmed.
std::string GetGameTitle(const TNDSRom* rom, const std::string& language, bool unicode = false);
// The region letter for a game code ("U" for ...E); empty for an empty code.
std::string GetRomLanguage(const std::string& gameCode);
// The low byte of each UTF-16LE code unit: size/2 characters.
std::string NarrowWideText(const uint8_t* field, size_t size);
// The file name without folder and extension.
std::string ExtractBaseName(const std::string& path);

// The ROM's new name: title + ".nds", or title + " (" + letter + ").nds".
std::string ComposeTitleName(const std::string& title, const std::string& letter, bool appendLang);

// The folder and the name with exactly one delimiter between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// A folder the search could not read, and why.
struct SearchError {
  std::string folder;
  std::string message;
};

// Appends every file in folder matching pattern, and with recursive those of
// all subfolders, depth first; links to folders are not followed. Folders
// that cannot be read add nothing; they are listed in *unread where given.
void SearchFiles(const std::string& folder, TDropList& list, const std::string& pattern,
                 bool recursive, std::vector<SearchError>* unread = nullptr);
bool IsExistingFile(const std::string& path);
bool IsExistingDir(const std::string& path);

// The batches' trace sink: it discards every message. Tests may listen.
void TraceLog(const std::string& message);
// Whether anyone listens: messages made for each file are built only then.
bool Tracing();
using TraceListener = void (*)(const std::string& message, void* context);
void SetTraceListener(TraceListener listener, void* context);

// --- Settings file: location, load and save (Settings.cpp) ----------------

struct TTrimSetup;

// Shell special-folder identifier of the user's application-data folder
// (the system headers define it on Windows).
#ifndef CSIDL_APPDATA
constexpr int CSIDL_APPDATA = 0x001A;
#endif

// The special folder's path; on POSIX only CSIDL_APPDATA is known, and the
// owner window is not used. Empty when the folder cannot be had.
std::string GetSpecialFolderPath(void* owner, int folder);

// The folder of the running program, with its trailing delimiter; empty when
// the program's path cannot be had.
std::string ProgramFolder();

// "NDSTolvane.ini" beside the program when it exists there, else
// "NDS Kavrel/NDSTolvane.ini" in the application-data folder. Empty when
// neither folder is known.
std::string GetSettingsFileName(const std::string& programFolder = ProgramFolder());

// Fills setup from the file's section "Options"; missing keys, and a missing
// file, give the defaults. readOnly: leave the file untouched (the store
// otherwise rewrites it when freed). A file that is there but cannot be read
// as text leaves setup at the defaults and raises EFOpenError or EReadError
// naming it and the reason: nobody should trim with settings guessed.
void LoadTrimSetup(const std::string& fileName, TTrimSetup& setup, bool readOnly = false);
// Writes all nine keys to the section "Options". Raises EWriteError (or
// EFCreateError) naming the file when they could not be saved; the file then
// stays as it was.
void SaveTrimSetup(const std::string& fileName, const TTrimSetup& setup);

// The window's start-up step: creates the settings folder, then loads
// TrimSetup from the file or, when there is none, saves the defaults to it.
// A file that cannot be read is left alone, the defaults are used for this
// run, and the error is raised for the error box.
void InitTrimSetup(const std::string& fileName = GetSettingsFileName());

// --- The "Trim this ROM" entry of the file manager (ShellIntegration.cpp) ---

// Registers the verb for .nds files with this program (true), or removes it
// (false). Returns the outcome of the register or unregister call; refused
// changes raise ERegistryException.
bool SetContextMenuEntry(bool enable);
// Whether the verb is registered for .nds files.
bool ContextMenuEntryExists();
