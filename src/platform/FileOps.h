// File and folder operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class EntryKind { kNone, kFile, kFolder };
// What the path names, with one question to the system (links followed).
EntryKind KindOf(const std::string& path);

// Whether the system says nothing is at path (no entry, or a folder on the
// way missing). False when it cannot tell, as when a folder on the way may
// not be searched: a file may well be there.
bool NothingAt(const std::string& path);

// An existing entry that is not a folder (links are followed).
inline bool FileExists(const std::string& path) {
  return KindOf(path) == EntryKind::kFile;
}
inline bool DirectoryExists(const std::string& path) {
  return KindOf(path) == EntryKind::kFolder;
}

// The longest name an entry of folder may have, in the units NameLength
// counts: bytes on Linux (what the folder's file system allows, at most 255,
// which FAT and exFAT cards take as well), UTF-16 code units on Windows.
// 255 where the system cannot tell.
size_t MaxNameLength(const std::string& folder);
// The name's length as MaxNameLength counts it.
size_t NameLength(const std::string& name);

// Whether two names on this system can differ only in letter case.
extern const bool kNamesIgnoreCase;
// Whether a name that starts with a dot hides its file from listings.
extern const bool kLeadingDotHides;

// A file's identity: the same for every path and hard link naming it.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
  bool operator<(const FileId& o) const {
    return volume != o.volume ? volume < o.volume : index < o.index;
  }
};
// False when the path names nothing that can be had.
bool GetFileId(const std::string& path, FileId& id);

// What is at a name that a new file is to take (LookUpName).
enum class NameUse {
  kFree,   // nothing, not even a link
  kNames,  // an entry naming the file id (links followed)
  kOther,  // an entry naming nothing that can be had, or the system cannot tell
};

// The entry's size in bytes, -1 when it cannot be had.
int64_t FileSizeOf(const std::string& path);
// Both paths name the same file.
inline bool IsSameFile(const std::string& a, const std::string& b) {
  FileId ia, ib;
  return GetFileId(a, ia) && GetFileId(b, ib) && ia == ib;
}

// 0 when this process may write the file, else the system's error code for
// why not. For a folder: whether files may be created in it, where the system
// can tell without creating one (not on Windows).
int WriteAccessError(const std::string& path);
// What a new file that takes a name does with a symbolic link there.
enum class LinkAtName {
  // The link itself gives way, whatever it names (a copy's target: in a
  // shared folder a link there must not aim the write at another file).
  kReplace,
  // The file it names is replaced and the link stays (the settings file).
  kFollow,
};

// 0 when a new file may take the name path, replacing a file that is there,
// else the system's error code for why not: a folder or no plain file,
// read-only or not writable by this user, or held by a stream of this
// process (under any of its names) or locked by another one. *exists says
// whether a file is there (a link that gives way is none), *linkThere
// whether such a link is. TReplacementFile and dry runs ask the same.
int ReplaceError(const std::string& path, bool* exists = nullptr,
                 LinkAtName link = LinkAtName::kReplace, bool* linkThere = nullptr);
// The system's error code for a missing folder, which a dry run predicts.
extern const int kPathNotFound;

// Fails (returns false) for a file that a stream of this process holds with
// a deny-write share mode, however its path is spelled.
bool EraseFile(const std::string& path);

// Renames; never replaces an existing entry.
bool RenameNoReplace(const std::string& existingName, const std::string& newName);

// The file system a folder lies on, as a batch that copies there needs it.
struct VolumeInfo {
  uint64_t id = 0;          // the same for every folder of one file system
  int64_t freeBytes = -1;   // what a program of this user may still write
  int64_t blockSize = 512;  // files take their space in whole blocks of this
  std::string mountPoint;   // where it is mounted (Windows: its root)
  // Whether a copy from a file on it may share that file's blocks (btrfs,
  // XFS), so that it takes no space of its own.
  bool sharesBlocks = false;
};
// False where the folder's file system cannot be asked.
bool GetVolumeInfo(const std::string& folder, VolumeInfo& info);

// Makes what was written on the file systems these folders lie on durable,
// once for each file system (Linux: syncfs), so that a card may be pulled
// out. Where each written file is flushed itself (kFlushEachFile, Windows),
// nothing is left to do. Raises EWriteError naming the folder.
void SyncFileSystems(const std::vector<std::string>& folders);
// Whether each copy is flushed before it takes its name, and each file cut
// in place after the cut, instead.
extern const bool kFlushEachFile;

// How a folder compares names, learnt from the folder itself: its file
// system's type or flags, else whether another case of a name it holds
// finds that entry. An empty folder on a file system of no known kind (a
// FUSE mount's root) cannot tell.
enum class NameCase {
  kSensitive,  // ext4, btrfs, XFS, tmpfs, ...
  kIgnored,    // FAT and exFAT cards, a casefolded folder, Windows
  kUnknown,
};
NameCase FolderCase(const std::string& folder);
// Whether the folder lists an entry of exactly this name, letter case and
// all.
bool HoldsExactName(const std::string& folder, const std::string& name);
// Gives the file at from the name to, which differs from it only in letter
// case in a folder that ignores case, so that both name the file itself.
// False, the name unchanged, where the system keeps the old case; false
// with the system's error where it refuses.
bool RenameLetterCase(const std::string& from, const std::string& to);

// The system's error code of the last failed call above (errno or
// GetLastError()), for SysErrorMessage.
int LastSystemError();
// Sets what LastSystemError() gives, to keep a reason across a clean-up.
void SetLastSystemError(int code);

// Clears whatever would stop a save from replacing the file.
bool SetArchiveOnlyAttributes(const std::string& path);

// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// Creates the folder, whose parent must be there; false with
// LastSystemError() where it is not made (also where something is there).
bool CreateFolder(const std::string& path);
// Removes the folder where it is empty; false otherwise.
bool RemoveEmptyFolder(const std::string& path);

}  // namespace platform
