// Watching folders for what arrives in them, and telling a file that is
// complete from one still being written.
//
// Linux: inotify. A file is reported when it is closed after writing
// (IN_CLOSE_WRITE) or moved in (IN_MOVED_TO), a link when it is made there;
// a folder made or moved in is reported and, with subfolders, watched from
// then on. A complete file is one nobody has open for writing: a read lease
// is granted only then (fcntl F_SETLEASE), and nobody holds a lock on it.
// Windows: ReadDirectoryChangesW on each folder, its subtree with
// subfolders; a name added, written to or renamed to is reported, as often
// as the system tells of it. A complete file is one that opens without
// sharing.
// Either way a name can come more than once, and for a file that another
// writer still has open: LookAtArrival tells, where the system can.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileOps.h"

namespace platform {

struct FolderChange {
  enum class Kind {
    kFile,    // something arrived at the name: written and closed, moved in, a link made
    kFolder,  // a folder made or moved in
    // A folder named to Add() is gone (removed, moved away, unmounted): it
    // is no longer watched.
    kGone,
    // A folder that cannot be watched (a new subfolder past the system's
    // limit of watches); message says why.
    kUnwatched,
    // The system lost changes: every folder needs looking at again.
    kOverflow,
  };
  Kind kind;
  std::string path;
  std::string message;
};

class TFolderWatch {
 public:
  explicit TFolderWatch(bool subfolders);
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // Watches the folder (and with subfolders every folder below it, links
  // to folders not followed). Raises EOSError naming the folder and the
  // system's reason.
  void Add(const std::string& folder);
  // Waits until the system reports changes, a stop is requested
  // (CatchStopRequests) or timeoutMs have passed (-1: no limit); returns
  // what came, perhaps nothing.
  std::vector<FolderChange> Wait(int timeoutMs);
  // The folders named to Add() that are still watched.
  size_t Watched() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What stands at a name a watch reported.
enum class Arrival {
  kNone,  // nothing (any more)
  kLink,  // a symbolic link (on Windows any reparse point), whatever it names
  kFolder,
  kBusy,  // a file another program has open for writing, or locks
  kFile,  // a file nobody writes
  // A file whose writers the system cannot tell of (another user's, or on
  // a file system without leases): complete only once it stays the same.
  kUnsure,
  kOther,  // a device, a pipe, a socket
};
// Asks without following a link, and without keeping the file open.
Arrival LookAtArrival(const std::string& path);

// A file's identity and version: a watch tells by it a file it has handled
// from one that arrived since, whatever its name.
struct FileStamp {
  FileId id;
  int64_t size = 0;
  int64_t modified = 0;  // in the system's units
  bool operator<(const FileStamp& o) const {
    if (!(id == o.id)) return id < o.id;
    return size != o.size ? size < o.size : modified < o.modified;
  }
  bool operator==(const FileStamp& o) const {
    return id == o.id && size == o.size && modified == o.modified;
  }
};
// The stamp of what is at path, a link not followed; false when nothing is.
bool GetFileStamp(const std::string& path, FileStamp& stamp);

// From now on SIGINT and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the
// console's closing) no longer end the process: StopRequested() tells of
// them, and a watch's Wait returns at once.
void CatchStopRequests();
bool StopRequested();

}  // namespace platform
