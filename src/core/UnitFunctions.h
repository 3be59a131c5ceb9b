// Plain functions shared by the batches: ROM naming and the file search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TNDSRom;

// The banner title in the language, made safe for a file name; English when
// that slot is empty. Empty without a ROM.
std::string GetGameTitle(const TNDSRom* rom, const std::string& language);
// The region letter for a game code ("U" for ...E); empty for an empty code.
std::string GetRomLanguage(const std::string& gameCode);
// The low byte of each UTF-16LE code unit: size/2 characters.
std::string NarrowWideText(const uint8_t* field, size_t size);
// The file name without folder and extension.
std::string ExtractBaseName(const std::string& path);

// The ROM's new name: title + ".nds", or title + " (" + letter + ").nds".
std::string ComposeTitleName(const std::string& title, const std::string& letter,
                             bool appendLang);

// The folder and the name with exactly one delimiter between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// Appends every file in folder matching pattern, and with recursive those of
// all subfolders, depth first; links to folders are not followed.
void SearchFiles(const std::string& folder, std::vector<std::string>& list,
                 const std::string& pattern, bool recursive);
bool IsExistingFile(const std::string& path);
bool IsExistingDir(const std::string& path);

// The batches' trace sink: it discards every message. Tests may listen.
void TraceLog(const std::string& message);
using TraceListener = void (*)(const std::string& message, void* context);
void SetTraceListener(TraceListener listener, void* context);
