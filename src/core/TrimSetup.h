// The persistent trim settings and the process-wide state every batch reads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/System.h"

enum TTrimMode : uint8_t {
  tmDirectTrim = 0,   // cut the ROM file in place
  tmNewFileTrim = 1,  // write a trimmed copy into the source's folder
  tmTrimAndCopy = 2,  // write a trimmed copy into CopyDest
};

struct TTrimSetup {
  bool SecureTrim = true;
  uint8_t Mode = tmDirectTrim;  // any byte; 3 and above act as tmTrimAndCopy
  std::string CopyDest = platform::DefaultCopyFolder();
  bool IncludeSubDirs = true;
  std::string NamePattern = "%s (trimmed).nds";
  bool RenameROM = true;
  std::string RenameLang = "English";
  bool AppendLang = true;
  // Title names keep every character a file name may hold, not only ASCII.
  bool UnicodeNames = false;
  // Dump databases (Logiqx XML or clrmamepro text), ';' between them, whose
  // game names name the ROMs they know; empty: titles name them all.
  std::string DatFile;
};

// Read by every batch at the moment of use.
extern TTrimSetup TrimSetup;

// The per-file status line: file number, file count, header title.
extern std::string StatusFormat;

// The built-in status format, "[br]" already turned into CR LF.
std::string BuiltInStatusFormat();
