// The language table: numeric string IDs mapped to user-interface texts,
// read from a language file beside the program (or in its share folder).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KnownFolders.h"

class TLanguageHandler {
 public:
  TLanguageHandler() = default;
  TLanguageHandler(const TLanguageHandler&) = delete;
  TLanguageHandler& operator=(const TLanguageHandler&) = delete;

  // Adds the file's entries. Errors propagate: a file that cannot be read,
  // or an entry whose ID does not convert (EConvertError naming the text);
  // entries read before a bad line stay.
  void LoadFromFile(const std::string& fileName);
  // Adds the entries of the lines, as LoadFromFile does for a file's lines.
  void ParseLines(std::vector<std::string> lines);

  // Position of the first entry with the ID, or -1.
  int IndexOfID(int32_t id) const;
  // The position must be valid.
  const std::string& GetStringByIndex(int index) const;
  // The text of the first entry with the ID, else "*Invalid LangStr Index*".
  std::string GetString(int32_t id) const;

  int Count() const { return static_cast<int>(FStrings.size()); }

 private:
  std::vector<std::pair<std::string, int32_t>> FStrings;  // text, ID; file order
};

// Created by the drop window on creation, freed on destruction.
extern std::unique_ptr<TLanguageHandler> LanguageHandler;

// A text the window looks up by code: the ID's text in LanguageHandler,
// else the built-in English (also before the handler exists).
std::string LanguageText(int32_t id, const std::string& builtIn);

// Windows' locale information type for the abbreviated language name (the
// system headers define it on Windows).
#ifndef LOCALE_SABBREVLANGNAME
constexpr int LOCALE_SABBREVLANGNAME = 0x0003;
#endif
// The user's locale information; only LOCALE_SABBREVLANGNAME is known here
// ("DEU", "ENU", ...). Empty when it cannot be had.
std::string GetLocaleString(int lcType);

// The language of the shipped file for Windows' abbreviated language name:
// "de", "fr", "it", "es" or "ja" for each country's name of the language
// ("DEU", "DES", "FRC", "ESM", "JPN", ...; in capitals, as Windows gives
// them), else "en".
std::string LanguageCode(const std::string& abbrevLangName);
// "lang/<LanguageCode>.lng" in the program folder.
std::string LanguageFileName(const std::string& abbrevLangName, const std::string& programFolder);
// The language file LoadLanguage reads: LanguageFileName's file when it
// exists, else the same name under <program folder>/../share/ndstolvane (the
// programs installed in /usr/bin); empty when neither exists.
std::string FindLanguageFile(const std::string& abbrevLangName, const std::string& programFolder);

// The language step of start-up: loads the language file chosen by the
// user's locale when FindLanguageFile finds one, takes StatusFormat from ID
// 9100 and calls translateForms (may be empty); without the file
// StatusFormat is the built-in one. Load errors propagate, leaving
// StatusFormat as it was and translating nothing.
void LoadLanguage(TLanguageHandler& handler, const std::function<void()>& translateForms,
                  const std::string& programFolder = ProgramFolder(),
                  const std::string& abbrevLangName = GetLocaleString(LOCALE_SABBREVLANGNAME));
