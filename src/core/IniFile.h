// A small INI store: the file's lines in memory, scanned from the top for
// every read and write, and the whole file saved after every write and once
// more on destruction. No failure is raised; callers that must know ask
// LoadError() and SaveError().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIniFile {
 public:
  // readOnly: the store never saves (for callers that must not touch the
  // file). A file that exists but cannot be read as text (no access, no
  // plain file, too large, or holding a NUL byte) is never saved over either,
  // so such a file keeps its content.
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

  // Writes the lines to the file, each followed by CR LF (after a UTF-8
  // byte-order mark where the file had one).
  void UpdateFile();

  // The writes made while one is open reach the file in one save when it
  // closes, so that a kill leaves all of them or none.
  class Batch {
   public:
    explicit Batch(TIniFile& ini) : FIni(ini) { ++FIni.FBatchDepth; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    TIniFile& FIni;
  };

  const std::string& FileName() const { return FFileName; }
  // Why the file could not be read as text; empty when it was read or is
  // not there.
  const std::string& LoadError() const { return FLoadError; }
  // Why the last save failed, or why a value was not written (one holding a
  // line break or a NUL); empty after a save that worked.
  const std::string& SaveError() const { return FSaveError; }
  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  std::string ReadValue(const std::string& section, const std::string& key,
                        const std::string& defaultValue) const;
  void WriteValue(const std::string& section, const std::string& key, const std::string& value);
  // Saves now, or when the open batch closes.
  void Written();

  bool FResetAttributes = true;
  bool FByteOrderMark = false;  // the file began with one
  bool FCanSave = true;
  std::string FFileName;
  std::vector<std::string> FLines;
  std::string FLoadError;
  std::string FSaveError;
  std::string FRefusedWrite;
  int FBatchDepth = 0;
  bool FBatchWritten = false;
};
