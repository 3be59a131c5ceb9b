// File and folder operations.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An existing entry that is not a folder (links are followed).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The entry's size in bytes, -1 when it cannot be had.
int64_t FileSizeOf(const std::string& path);
// Both paths name the same file (device and inode).
bool IsSameFile(const std::string& a, const std::string& b);

// 0 when this process may write the file, else the system's error code for
// why not. For a folder: whether files may be created in it, where the system
// can tell without creating one (not on Windows).
int WriteAccessError(const std::string& path);
// System error codes for the failures a dry run predicts.
extern const int kSharingViolation;
extern const int kIsAFolder;
extern const int kPathNotFound;

// Fails (returns false) for a file that a stream of this process holds with
// a deny-write share mode, however its path is spelled.
bool EraseFile(const std::string& path);

// Renames; never replaces an existing entry.
bool RenameNoReplace(const std::string& existingName, const std::string& newName);

// Clears whatever would stop a save from replacing the file.
bool SetArchiveOnlyAttributes(const std::string& path);

// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

}  // namespace platform
