// A small INI store: the file's lines in memory, scanned from the top for
// every read and write, and the whole file saved after every write and once
// more on destruction. Every failure is swallowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIniFile {
 public:
  // readOnly: the store never saves (for callers that must not touch the
  // file). A file that exists but cannot be read is never saved over either,
  // so a locked or unreadable settings file keeps its content.
  explicit TIniFile(const std::string& fileName, bool readOnly = false);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Writes the lines to the file, each followed by CR LF.
  void UpdateFile();

  const std::string& FileName() const { return FFileName; }
  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  std::string ReadValue(const std::string& section, const std::string& key,
                        const std::string& defaultValue) const;
  void WriteValue(const std::string& section, const std::string& key, const std::string& value);

  bool FResetAttributes = true;
  bool FCanSave = true;
  std::string FFileName;
  std::vector<std::string> FLines;
};
