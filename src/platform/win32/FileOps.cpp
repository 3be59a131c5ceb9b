#include "platform/FileOps.h"

#include <windows.h>

#include "platform/Paths.h"
#include "platform/win32/Handle.h"

namespace platform {

namespace {

DWORD Attributes(const std::string& path) {
  return GetFileAttributesA(path.c_str());
}

bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  win32::UniqueHandle file(win32::Valid(
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  return file && GetFileInformationByHandle(file.get(), &info) != 0;
}

}  // namespace

const int kPathNotFound = ERROR_PATH_NOT_FOUND;

int ReplaceError(const std::string& path, bool* exists) {
  if (exists) *exists = false;
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
  // Ask for write access as replacing needs it: refused while a stream holds
  // the file (the source of a copy, under any of its names).
  win32::UniqueHandle probe(
      win32::Valid(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!probe) return static_cast<int>(GetLastError());
  if (GetFileType(probe.get()) != FILE_TYPE_DISK) return ERROR_ACCESS_DENIED;
  if (exists) *exists = true;
  return 0;
}

int WriteAccessError(const std::string& path) {
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
  if (a & FILE_ATTRIBUTE_DIRECTORY) return 0;
  // Only the system knows (attributes, rights, other programs' share modes):
  // ask it for write access, write nothing, and let go at once.
  win32::UniqueHandle file(
      win32::Valid(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  return file ? 0 : static_cast<int>(GetLastError());
}

EntryKind KindOf(const std::string& path) {
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kFolder : EntryKind::kFile;
}

const bool kNamesIgnoreCase = true;

bool GetFileId(const std::string& path, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!Identity(path, info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

int LastSystemError() {
  return static_cast<int>(GetLastError());
}

int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool EraseFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool RenameNoReplace(const std::string& existingName, const std::string& newName) {
  return MoveFileA(existingName.c_str(), newName.c_str()) != 0;
}

bool SetArchiveOnlyAttributes(const std::string& path) {
  return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string p = path;
  while (p.size() > 3 && IsPathDelimiter(p, p.size() - 1)) p.pop_back();
  if (DirectoryExists(p)) return true;
  // \\server and \\server\share are there or not; they cannot be made.
  if (p.compare(0, 2, "\\\\") == 0) {
    const size_t first = p.find_first_of("\\/", 2);
    if (first == std::string::npos || p.find_first_of("\\/", first + 1) == std::string::npos)
      return false;
  }
  // The parent, found with the code page in mind; a drive root or a share
  // that is not there cannot be made.
  std::string parent = ExtractFilePath(p);
  while (parent.size() > 3 && IsPathDelimiter(parent, parent.size() - 1)) parent.pop_back();
  const bool isRoot = parent.empty() || parent.back() == ':' || parent.back() == '\\' ||
                      parent.back() == '/' || parent == p;
  if (!isRoot && !ForceDirectories(parent)) return false;
  return CreateDirectoryA(p.c_str(), nullptr) != 0 || DirectoryExists(p);
}

}  // namespace platform
