// File streams with Windows-style share modes.
//
// While a stream opened with kOpenReadWriteDenyWrite or kOpenReadDenyWrite is
// alive, this process refuses to delete the file or to create it as a
// destination, whatever path names it (files are identified by device and
// inode), and other processes that honour advisory locks are kept out too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileOps.h"

namespace platform {

enum class OpenMode {
  kOpenReadWriteDenyWrite,  // existing file, read and write; others may only read
  kOpenReadDenyWrite,       // existing file, read only; others may only read
  kCreateNew,               // a new file, read and write, no sharing; any entry at the name
                            // (a file, a link) refuses it
  kPeek,                    // existing file, read only; others may do anything
};

class TReplacementFile;
struct FileInFolder;

// A folder held open while a batch works in it, so that its files are
// opened by their names and the system need not walk the whole path again
// for each. Where it cannot be held (or the system opens by path only),
// files are opened by their paths.
class TFolder {
 public:
  explicit TFolder(const std::string& path);
  ~TFolder();
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

 private:
  friend class TFileStream;
  friend class TReplacementFile;
  friend NameUse LookUpName(const std::string& path, FileId& id, FileInFolder at);
  int fd_ = -1;
};

// Where a file lies: a held folder and the file's name in it.
struct FileInFolder {
  const TFolder* folder = nullptr;
  const char* name = nullptr;  // NUL-terminated
  // Found by a folder search, not named by the user: a link at the name
  // (on Windows any reparse point) is refused, not followed, also one put
  // there after the search.
  bool found = false;
};

// What is at path: one question to the system where the name is free; asked
// of the name in the held folder where at gives one. Windows never answers
// kFree: its own checks of a new name (device names) stay with the
// replacement file.
NameUse LookUpName(const std::string& path, FileId& id, FileInFolder at = {});

// How much of a copy is written before its write-back is asked to begin.
constexpr int64_t kWriteBackStep = int64_t{8} << 20;

class TFileStream {
 public:
  // Raises EFOpenError (open modes) or EFCreateError (create mode); the
  // message names the full path and the system's reason. Only plain files
  // are opened; a file that another program holds with a lock that keeps
  // writers (or, for writing, readers) out is refused. knownPlainFile says
  // the caller has just seen the name as a plain file (not a link) in its
  // folder, so it need not be looked at before it is opened.
  // Where given, at names the same file in a held folder, and the file is
  // opened there; messages still name fileName.
  TFileStream(const std::string& fileName, OpenMode mode, bool knownPlainFile = false,
              FileInFolder at = {});
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return fileName_; }
  // 0 when this process may write the file, else the system's error code
  // for why not (as WriteAccessError), asked of the open file where the
  // system can.
  int WriteAccessError() const;

  int64_t Size() const;
  // The file's identity (GetFileId), from the open file.
  FileId Id() const;
  // Writes what the file holds to the disk; raises EWriteError when refused.
  void Flush();
  // Asks the system to begin writing these bytes to the disk, without
  // waiting: the write-back of a copy then keeps pace with the copy, and
  // the sync at the end of a batch finds little left. Nothing where the
  // system has no such request.
  void StartWriteBack(int64_t offset, int64_t count);
  // Moves the end of the file; raises EOSError when refused.
  void SetSize(int64_t size);
  // Reserves the space of what growing to this size adds, where that buys
  // something (a copy of a megabyte or more onto a disk, so that it lies in
  // one run and a full disk fails here rather than half way through); the
  // writes that follow give the file its size. Shrinks a longer file.
  void Reserve(int64_t size);
  int64_t Seek(int64_t position);
  int64_t Position() const { return position_; }

  // Holes of sparse files, which read as zeros. NextData: the first byte at
  // or after offset that lies in no hole (the size when only a hole
  // follows); NextHole: the first byte at or after offset that lies in one
  // (the size when none does). Where the system cannot tell, the whole file
  // is data: NextData gives offset back, NextHole the size.
  int64_t NextData(int64_t offset) const;
  int64_t NextHole(int64_t offset) const;

  // Reads up to count bytes at the position; fewer at the end of the file.
  size_t Read(void* buffer, size_t count);
  // Writes all bytes or raises EWriteError.
  void WriteBuffer(const void* buffer, size_t count);

  // Copies count bytes from source's position to this stream's position in
  // one sequential pass; a count of 0 copies the whole source from its start.
  // Returns the number of bytes copied. Raises EReadError on a short source.
  int64_t CopyFrom(TFileStream& source, int64_t count);

  // Makes this new, empty file hold the source's first count bytes by
  // sharing the source's blocks, where the file system can (reflinks, as on
  // btrfs and XFS): the copy then takes no space of its own, so none is
  // reserved for it. Both positions end at count. False, with this file
  // still empty, where the system cannot (other file systems, another
  // volume, a source shorter than count): copy then, with the space
  // reserved first. Raises EWriteError naming this file on a full disk.
  bool CloneFrom(TFileStream& source, int64_t count);

 private:
  friend class TReplacementFile;
  struct Impl;
  // A stream over a file the replacement has already opened.
  TFileStream(const std::string& fileName, std::unique_ptr<Impl> impl);

  // Copies what the system can copy by itself from source's position to
  // this stream's, up to count bytes; returns how much (0 where it offers
  // no such copy). CopyFrom copies the rest through a buffer.
  int64_t KernelCopy(TFileStream& source, int64_t count);

  std::string fileName_;
  int64_t position_ = 0;
  std::unique_ptr<Impl> impl_;
};

// A name for a temporary file beside path: hidden, derived from path's name
// (shortened so it stays within name limits) and from attempt, which callers
// count up while the name is taken. A partial copy's name
// (".NAME.part-PID-N") tells the process that writes it.
std::string TemporarySibling(const std::string& path, unsigned attempt);
// The hidden name a file takes between the two renames of a change of
// letter case: ".NAME.renaming-N", never taken for a partial copy.
std::string RenamingSibling(const std::string& path, unsigned attempt);

// What a name in a folder says of a partial copy of ours.
struct PartialName {
  bool ours = false;          // made by TemporarySibling
  unsigned long process = 0;  // the writer's number; 0 where the name has none
};
PartialName ParsePartialName(const std::string& name);

// The partial copies that runs of ours left in folder, killed before they
// were complete: our names only, and only files that no running copy holds
// (a copy being written is locked, and its writer runs). Removed unless
// dryRun; their names are given back either way.
std::vector<std::string> RemoveAbandonedPartials(const std::string& folder, bool dryRun);

// A file written whole or not at all. The data goes to a temporary file in
// the folder of fileName (an unnamed one where the system offers it) and
// takes the real name only in Commit(), replacing a file of that name at
// that moment. Destroyed before Commit(), it leaves nothing behind under the
// real name; a file that was there stays as it was. A symbolic link at
// fileName gives way itself unless link says to follow it.
class TReplacementFile {
 public:
  // Raises EFCreateError naming fileName when that file may not be replaced:
  // a folder or no plain file, read-only, held by a stream of this process
  // (the source of a copy, whatever path names it) or locked by another one,
  // or when the temporary file cannot be made. seen is what LookUpName has
  // just found at fileName: a free name is not looked at again (a file that
  // comes there meanwhile still makes Commit() fail). Where given, at names
  // the same file in a held folder: a new file is made and named there.
  explicit TReplacementFile(const std::string& fileName, LinkAtName link = LinkAtName::kReplace,
                            NameUse seen = NameUse::kOther, FileInFolder at = {});
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  TFileStream& Stream() { return *stream_; }
  // The path the data takes (a followed link resolved).
  const std::string& FileName() const { return target_; }
  // Gives the data its name, flushed to the disk first where it replaces a
  // file, or where durable asks for it (settings). Raises EFCreateError or
  // EWriteError naming the file; the old file then stays.
  void Commit(bool durable = false);

 private:
  std::string target_;
  std::string tempName_;  // empty while the data has no name of its own
  std::unique_ptr<TFileStream> stream_;
  bool replaces_ = false;  // a file of that name was there
  bool linkThere_ = false;  // a link that gives way was there
  bool committed_ = false;
  LinkAtName link_;
  int folderFd_ = -1;  // the held folder the name is in, or -1
  std::string name_;   // the name in it
};

}  // namespace platform
