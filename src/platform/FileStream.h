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

namespace platform {

enum class OpenMode {
  kOpenReadWriteDenyWrite,  // existing file, read and write; others may only read
  kOpenReadDenyWrite,       // existing file, read only; others may only read
  kCreateExclusive,         // new or emptied file, read and write; no sharing
};

class TFileStream {
 public:
  // Raises EFOpenError (open modes) or EFCreateError (create mode); the
  // message names the full path and the system's reason.
  TFileStream(const std::string& fileName, OpenMode mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return fileName_; }

  int64_t Size() const;
  // Moves the end of the file; raises EOSError when refused.
  void SetSize(int64_t size);
  // Gives the file this size with its space reserved where the file system
  // can, so a full disk fails here rather than half way through a copy.
  void Reserve(int64_t size);
  int64_t Seek(int64_t position);
  int64_t Position() const { return position_; }

  // Reads up to count bytes at the position; fewer at the end of the file.
  size_t Read(void* buffer, size_t count);
  // Writes all bytes or raises EWriteError.
  void WriteBuffer(const void* buffer, size_t count);

  // Copies count bytes from source's position to this stream's position in
  // one sequential pass; a count of 0 copies the whole source from its start.
  // Returns the number of bytes copied. Raises EReadError on a short source.
  int64_t CopyFrom(TFileStream& source, int64_t count);

 private:
  // Copies what the system can copy by itself from source's position to
  // this stream's, up to count bytes; returns how much (0 where it offers
  // no such copy). CopyFrom copies the rest through a buffer.
  int64_t KernelCopy(TFileStream& source, int64_t count);

  struct Impl;
  std::string fileName_;
  int64_t position_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
