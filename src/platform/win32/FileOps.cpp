#include "platform/FileOps.h"

#include <windows.h>

#include "platform/Paths.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Unicode.h"

namespace platform {

using win32::FilePath;
using win32::IsDeviceName;
using win32::kErrorDeviceName;

namespace {

DWORD Attributes(const std::string& path) {
  std::wstring wide;
  return FilePath(path, wide) ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
}

// A handle asking for access only (no data), or for writing, never shared
// for deletion; null for a device name.
win32::UniqueHandle Open(const std::string& path, DWORD access, DWORD share, DWORD flags) {
  std::wstring wide;
  if (!FilePath(path, wide)) return nullptr;
  return win32::UniqueHandle(win32::Valid(
      CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr)));
}

bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  win32::UniqueHandle file = Open(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  FILE_FLAG_BACKUP_SEMANTICS);
  return file && GetFileInformationByHandle(file.get(), &info) != 0;
}

// Ask for write access, write nothing, and let go at once: only the system
// knows (attributes, rights, other programs' share modes, this process's
// streams under any name of the file).
int WriteProbe(const std::string& path) {
  win32::UniqueHandle file =
      Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
  if (!file) return static_cast<int>(GetLastError());
  return GetFileType(file.get()) == FILE_TYPE_DISK ? 0 : ERROR_ACCESS_DENIED;
}

}  // namespace

const int kPathNotFound = ERROR_PATH_NOT_FOUND;

// The file's attributes are those of a link itself, and the replacement
// renames over the link: it gives way either way.
int ReplaceError(const std::string& path, bool* exists, LinkAtName, bool* linkThere) {
  if (exists) *exists = false;
  if (linkThere) *linkThere = false;
  if (IsDeviceName(path)) return static_cast<int>(kErrorDeviceName);
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
  if (const int e = WriteProbe(path)) return e;
  if (exists) *exists = true;
  return 0;
}

int WriteAccessError(const std::string& path) {
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
  if (a & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return WriteProbe(path);
}

EntryKind KindOf(const std::string& path) {
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kFolder : EntryKind::kFile;
}

// NTFS, FAT and exFAT all take 255 UTF-16 units.
size_t MaxNameLength(const std::string&) {
  return 255;
}

size_t NameLength(const std::string& name) {
  size_t units = 0;
  for (unsigned char c : name)
    // A lead byte starts a character; four-byte ones need two units.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  return units;
}

bool NothingAt(const std::string& path) {
  if (Attributes(path) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

const bool kNamesIgnoreCase = true;
const bool kLeadingDotHides = false;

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

void SetLastSystemError(int code) {
  SetLastError(static_cast<DWORD>(code));
}

int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  std::wstring wide;
  if (!FilePath(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
    return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool EraseFile(const std::string& path) {
  std::wstring wide;
  return FilePath(path, wide) && DeleteFileW(wide.c_str()) != 0;
}

bool RenameNoReplace(const std::string& existingName, const std::string& newName) {
  std::wstring from, to;
  // Neither replacing nor copying: a name that is taken, or another volume,
  // is an error rather than a copy that could be cut short.
  return FilePath(existingName, from) && FilePath(newName, to) &&
         MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

bool GetVolumeInfo(const std::string& folder, VolumeInfo& info) {
  std::wstring wide;
  if (!FilePath(IncludeTrailingPathDelimiter(folder.empty() ? "." : folder), wide)) return false;
  wchar_t root[MAX_PATH + 1];
  if (!GetVolumePathNameW(wide.c_str(), root, MAX_PATH)) return false;
  ULARGE_INTEGER available;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0, serial = 0;
  if (!GetDiskFreeSpaceExW(root, &available, nullptr, nullptr)) return false;
  if (GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    info.blockSize = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector;
  if (GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
    info.id = serial;
  info.freeBytes = static_cast<int64_t>(available.QuadPart);
  info.mountPoint = win32::Narrow(root);
  if (info.mountPoint.compare(0, 4, "\\\\?\\") == 0) info.mountPoint.erase(0, 4);
  info.sharesBlocks = false;  // copies never clone here
  return true;
}

const bool kFlushEachFile = true;

void SyncFileSystems(const std::vector<std::string>&) {}

// Windows compares names without regard to case, in every folder a program
// of ours is given (per-folder case sensitivity is for WSL's folders).
NameCase FolderCase(const std::string&) {
  return NameCase::kIgnored;
}

bool HoldsExactName(const std::string& folder, const std::string& name) {
  std::wstring path;
  if (!FilePath(IncludeTrailingPathDelimiter(folder.empty() ? "." : folder) + name, path))
    return false;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return win32::Narrow(data.cFileName) == name;
}

bool RenameLetterCase(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!FilePath(from, wideFrom) || !FilePath(to, wideTo) ||
      !MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0))
    return false;
  if (HoldsExactName(ExtractFilePath(to), ExtractFileName(to))) return true;
  SetLastError(0);
  return false;
}

bool SetArchiveOnlyAttributes(const std::string& path) {
  std::wstring wide;
  return FilePath(path, wide) && SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

namespace {

// Length of the root of a \\?\ path, its last '\' included: "\\?\C:\" or
// "\\?\UNC\server\share\"; 0 for anything else.
size_t RootLength(const std::wstring& p) {
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    const size_t server = p.find(L'\\', 8);
    if (server == std::wstring::npos) return p.size();
    const size_t share = p.find(L'\\', server + 1);
    return share == std::wstring::npos ? p.size() : share + 1;
  }
  if (p.compare(0, 4, L"\\\\?\\") == 0 && p.size() >= 7 && p[5] == L':') return 7;
  return 0;
}

bool IsFolder(const std::wstring& p) {
  const DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceWide(const std::wstring& p, size_t root) {
  if (IsFolder(p)) return true;
  // A drive root or a share that is not there cannot be made.
  if (p.size() <= root) return false;
  const size_t slash = p.find_last_of(L'\\');
  if (slash != std::wstring::npos && slash >= root && !ForceWide(p.substr(0, slash), root))
    return false;
  return CreateDirectoryW(p.c_str(), nullptr) != 0 || IsFolder(p);
}

}  // namespace

bool ForceDirectories(const std::string& path) {
  std::wstring p;
  if (path.empty() || !FilePath(path, p)) return false;
  const size_t root = RootLength(p);
  if (root == 0) return false;
  while (p.size() > root && p.back() == L'\\') p.pop_back();
  return ForceWide(p, root);
}

bool CreateFolder(const std::string& path) {
  std::wstring p;
  return !path.empty() && FilePath(path, p) && CreateDirectoryW(p.c_str(), nullptr) != 0;
}

bool RemoveEmptyFolder(const std::string& path) {
  std::wstring p;
  return !path.empty() && FilePath(path, p) && RemoveDirectoryW(p.c_str()) != 0;
}

}  // namespace platform
