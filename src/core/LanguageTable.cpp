#include "core/LanguageTable.h"

#include "core/TrimSetup.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/System.h"
#include "platform/TextFile.h"

namespace {

const int32_t kStatusFormatID = 9100;

}  // namespace

std::unique_ptr<TLanguageHandler> LanguageHandler;

void TLanguageHandler::LoadFromFile(const std::string& fileName) {
  ParseLines(platform::SplitLines(platform::ReadTextFile(fileName)));
}

void TLanguageHandler::ParseLines(std::vector<std::string> lines) {
  // A comment is a ";" in the very first column; an indented one is not.
  std::vector<std::string> kept;
  kept.reserve(lines.size());
  for (std::string& line : lines)
    if (!platform::Trim(line).empty() && line[0] != ';') kept.push_back(std::move(line));

  for (const std::string& raw : kept) {
    const std::string line = platform::Trim(raw);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;  // headings and notes
    // The ID is taken exactly: a blank before "=" makes it invalid.
    const int32_t id = platform::StrToInt(line.substr(0, eq));
    std::string text = platform::DequotedStr(line.substr(eq + 1), '"');
    text = platform::ReplaceAllIgnoreCase(text, "[br]", "\r\n");
    FStrings.emplace_back(std::move(text), id);
  }
}

int TLanguageHandler::IndexOfID(int32_t id) const {
  for (size_t i = 0; i < FStrings.size(); ++i)
    if (FStrings[i].second == id) return static_cast<int>(i);
  return -1;
}

const std::string& TLanguageHandler::GetStringByIndex(int index) const {
  return FStrings.at(static_cast<size_t>(index)).first;
}

std::string TLanguageHandler::GetString(int32_t id) const {
  const int index = IndexOfID(id);
  if (index < 0) return "*Invalid LangStr Index*";
  return GetStringByIndex(index);
}

std::string LanguageText(int32_t id, const std::string& builtIn) {
  if (!LanguageHandler) return builtIn;
  const int index = LanguageHandler->IndexOfID(id);
  return index >= 0 ? LanguageHandler->GetStringByIndex(index) : builtIn;
}

std::string GetLocaleString(int lcType) {
  if (lcType != LOCALE_SABBREVLANGNAME) return std::string();
  return platform::AbbreviatedLanguageName();
}

std::string LanguageCode(const std::string& abbrevLangName) {
  // Windows' abbreviated names of each language's countries, as
  // GetLocaleInfo gives them (and as platform::AbbreviatedLanguageName maps
  // the POSIX locales to them).
  static const struct {
    const char* code;
    std::vector<const char*> names;
  } kLanguages[] = {
      {"de", {"DEU", "DEA", "DES", "DEL", "DEC"}},
      {"fr", {"FRA", "FRB", "FRC", "FRS", "FRL", "FRM"}},
      {"it", {"ITA", "ITS"}},
      {"es", {"ESP", "ESN", "ESM", "ESG", "ESC", "ESA", "ESD", "ESV", "ESO", "ESR", "ESS",
              "ESF", "ESL", "ESY", "ESZ", "ESB", "ESE", "ESH", "ESI", "ESU", "EST", "ESJ"}},
      {"ja", {"JPN"}},
  };
  for (const auto& language : kLanguages)
    for (const char* name : language.names)
      if (abbrevLangName == name) return language.code;
  return "en";
}

std::string LanguageFileName(const std::string& abbrevLangName, const std::string& programFolder) {
  return platform::IncludeTrailingPathDelimiter(programFolder) + "lang" + platform::kPathDelim +
         LanguageCode(abbrevLangName) + ".lng";
}

std::string FindLanguageFile(const std::string& abbrevLangName, const std::string& programFolder) {
  // Without a program folder a relative "lang/..." would be looked up in
  // whatever the current folder is.
  if (programFolder.empty()) return std::string();
  const std::string beside = LanguageFileName(abbrevLangName, programFolder);
  if (platform::FileExists(beside)) return beside;
  // Installed, the programs are in <prefix>/bin and their data in
  // <prefix>/share: /usr/bin holds programs only.
  const char d = platform::kPathDelim;
  const std::string shared =
      LanguageFileName(abbrevLangName, platform::IncludeTrailingPathDelimiter(programFolder) +
                                           ".." + d + "share" + d + "ndstolvane");
  return platform::FileExists(shared) ? shared : std::string();
}

void LoadLanguage(TLanguageHandler& handler, const std::function<void()>& translateForms,
                  const std::string& programFolder, const std::string& abbrevLangName) {
  const std::string fileName = FindLanguageFile(abbrevLangName, programFolder);
  if (fileName.empty()) {
    StatusFormat = BuiltInStatusFormat();
    return;
  }
  handler.LoadFromFile(fileName);
  StatusFormat = handler.GetString(kStatusFormatID);
  if (translateForms) translateForms();
}
