// File streams over CreateFileW: the system enforces the share modes.
#include "platform/FileStream.h"

#include <windows.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Unicode.h"

namespace platform {

namespace {

std::string Quoted(const std::string& name) {
  return "\"" + ExpandFileName(name) + "\"";
}

}  // namespace

struct TFileStream::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Whether a name is a plain file is asked of the open file here: opening
// one is free of side effects for devices, which are refused by name.
// Files are opened by their full paths here.
TFolder::TFolder(const std::string& /*path*/) {}

TFolder::~TFolder() = default;

TFileStream::TFileStream(const std::string& fileName, OpenMode mode, bool /*knownPlainFile*/,
                         FileInFolder at)
    : fileName_(fileName), impl_(std::make_unique<Impl>()) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == OpenMode::kOpenReadDenyWrite) access = GENERIC_READ;
  if (mode == OpenMode::kPeek) {
    access = GENERIC_READ;
    share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  }
  if (mode == OpenMode::kCreateNew) {
    share = 0;
    disposition = CREATE_NEW;
  }
  auto fail = [&](DWORD code) {
    const std::string reason = SysErrorMessage(static_cast<int>(code));
    if (mode == OpenMode::kCreateNew)
      throw EFCreateError("Cannot create file " + Quoted(fileName) + ". " + reason);
    throw EFOpenError("Cannot open file " + Quoted(fileName) + ". " + reason);
  };
  // Opening CON or COM1 would already reach the device.
  if (win32::IsDeviceName(fileName)) fail(win32::kErrorDeviceName);
  // A file a search found is opened as it is: a reparse point there, also
  // one put there since the search, is the entry itself and is refused.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                      (at.found || mode == OpenMode::kCreateNew ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  impl_->handle = CreateFileW(win32::WidePath(fileName).c_str(), access, share, nullptr,
                              disposition, flags, nullptr);
  if (impl_->handle == INVALID_HANDLE_VALUE) fail(GetLastError());
  // Plain files only.
  if (GetFileType(impl_->handle) != FILE_TYPE_DISK)
    throw EFOpenError("Cannot open file " + Quoted(fileName) +
                      ". It is not a regular file: it is a device.");
  BY_HANDLE_FILE_INFORMATION info;
  if (at.found && GetFileInformationByHandle(impl_->handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    throw EFOpenError("Cannot open file " + Quoted(fileName) + ". It is " + kFoundLinkReason + ".");
}

TFileStream::TFileStream(const std::string& fileName, std::unique_ptr<Impl> impl)
    : fileName_(fileName), impl_(std::move(impl)) {}

TFileStream::~TFileStream() = default;

int TFileStream::WriteAccessError() const {
  return platform::WriteAccessError(fileName_);
}

FileId TFileStream::Id() const {
  FileId id;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(impl_->handle, &info)) {
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  return id;
}

int64_t TFileStream::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(impl_->handle, &size))
    throw EReadError("Cannot read the size of " + Quoted(fileName_) + ". " +
                     SysErrorMessage(static_cast<int>(GetLastError())));
  return size.QuadPart;
}

// Each copy is flushed whole before it takes its name.
void TFileStream::StartWriteBack(int64_t, int64_t) {}

void TFileStream::Flush() {
  if (!FlushFileBuffers(impl_->handle))
    throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " +
                      SysErrorMessage(static_cast<int>(GetLastError())));
}

void TFileStream::SetSize(int64_t size) {
  LARGE_INTEGER to;
  to.QuadPart = size;
  if (size < 0 || !SetFilePointerEx(impl_->handle, to, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(impl_->handle))
    throw EOSError(
        "Cannot set the size of " + Quoted(fileName_) + ". " +
        SysErrorMessage(size < 0 ? ERROR_NEGATIVE_SEEK : static_cast<int>(GetLastError())));
}

// Moving the end of the file allocates its space: a full disk fails here.
void TFileStream::Reserve(int64_t size) {
  SetSize(size);
}

// Every byte is read here: holes are rare on Windows, and they read as the
// zeros they are.
int64_t TFileStream::NextData(int64_t offset) const {
  return offset;
}

int64_t TFileStream::NextHole(int64_t) const {
  return Size();
}

int64_t TFileStream::Seek(int64_t position) {
  position_ = position < 0 ? 0 : position;
  return position_;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  LARGE_INTEGER at;
  at.QuadPart = position_;
  if (!SetFilePointerEx(impl_->handle, at, nullptr, FILE_BEGIN))
    throw EReadError("Stream read error on " + Quoted(fileName_) + ". " +
                     SysErrorMessage(static_cast<int>(GetLastError())));
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(impl_->handle, p + done, want, &got, nullptr))
      throw EReadError("Stream read error on " + Quoted(fileName_) + ". " +
                       SysErrorMessage(static_cast<int>(GetLastError())));
    if (got == 0) break;
    done += got;
    position_ += got;
  }
  return done;
}

void TFileStream::WriteBuffer(const void* buffer, size_t count) {
  LARGE_INTEGER at;
  at.QuadPart = position_;
  if (!SetFilePointerEx(impl_->handle, at, nullptr, FILE_BEGIN))
    throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " +
                      SysErrorMessage(static_cast<int>(GetLastError())));
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(impl_->handle, p + done, want, &put, nullptr) || put == 0)
      throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " +
                        SysErrorMessage(static_cast<int>(GetLastError())));
    done += put;
    position_ += put;
  }
}

// Windows offers no copy between open handles: all of it goes through the
// buffer.
int64_t TFileStream::KernelCopy(TFileStream&, int64_t) {
  return 0;
}

// Block cloning (ReFS only) is left alone: every copy is reserved and
// written.
bool TFileStream::CloneFrom(TFileStream&, int64_t) {
  return false;
}

namespace {

bool SetDeleteOnClose(HANDLE handle, bool value) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = value ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

}  // namespace

// MoveFileEx renames over a link at the name: it gives way in both modes.
NameUse LookUpName(const std::string& path, FileId& id, FileInFolder) {
  return GetFileId(path, id) ? NameUse::kNames : NameUse::kOther;
}

TReplacementFile::TReplacementFile(const std::string& fileName, LinkAtName link, NameUse,
                                   FileInFolder)
    : target_(fileName), link_(link) {
  auto fail = [&](DWORD code) {
    throw EFCreateError("Cannot create file " + Quoted(fileName) + ". " +
                        SysErrorMessage(static_cast<int>(code)));
  };
  if (const int e = ReplaceError(target_, &replaces_)) fail(static_cast<DWORD>(e));
  auto impl = std::make_unique<TFileStream::Impl>();
  for (unsigned attempt = 0; impl->handle == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string name = TemporarySibling(target_, attempt);
    impl->handle =
        CreateFileW(win32::WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (impl->handle != INVALID_HANDLE_VALUE) {
      tempName_ = name;
    } else {
      const DWORD e = GetLastError();
      if ((e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) || attempt >= 100) fail(e);
    }
  }
  // Deleted by the system when the handle closes, also when the process is
  // killed: nothing is left behind before Commit() takes that back.
  if (!SetDeleteOnClose(impl->handle, true)) {
    const DWORD e = GetLastError();
    impl.reset();
    DeleteFileW(win32::WidePath(tempName_).c_str());
    fail(e);
  }
  stream_.reset(new TFileStream(target_, std::move(impl)));
}

TReplacementFile::~TReplacementFile() {
  if (committed_) return;
  stream_.reset();
  DeleteFileW(win32::WidePath(tempName_).c_str());
}

void TReplacementFile::Commit(bool durable) {
  // Where an older file gives way, the new data must be on the disk first.
  if ((durable || replaces_) && !FlushFileBuffers(stream_->impl_->handle))
    throw EWriteError("Stream write error on " + Quoted(target_) + ". " +
                      SysErrorMessage(static_cast<int>(GetLastError())));
  // Kept from here on: it is complete.
  if (!SetDeleteOnClose(stream_->impl_->handle, false))
    throw EFCreateError("Cannot create file " + Quoted(target_) + ". " +
                        SysErrorMessage(static_cast<int>(GetLastError())));
  stream_.reset();  // a file cannot take a new name while it is open
  // Where nothing was at the name, whatever has come there since (another
  // run's copy, a file the user saved) is not ours to replace.
  const DWORD flags = (replaces_ ? MOVEFILE_REPLACE_EXISTING : 0) |
                      (durable || replaces_ ? MOVEFILE_WRITE_THROUGH : 0);
  // Another program reading the old file without letting it be replaced
  // holds it for a moment: wait a little.
  const std::wstring from = win32::WidePath(tempName_), to = win32::WidePath(target_);
  if (!win32::RetryWhileHeld([&] { return MoveFileExW(from.c_str(), to.c_str(), flags) != 0; },
                             /*deniedToo=*/true))
    throw EFCreateError("Cannot create file " + Quoted(target_) + ". " +
                        SysErrorMessage(static_cast<int>(GetLastError())));
  committed_ = true;
}

std::vector<std::string> RemoveAbandonedPartials(const std::string& folder, bool dryRun) {
  std::vector<std::string> removed;
  // Copies made here are deleted when their handle closes, even when the
  // process is killed; these are left by runs on other systems. A copy
  // being written is open without sharing: it can neither be opened alone
  // nor deleted.
  WIN32_FIND_DATAW data;
  const std::wstring pattern =
      win32::WidePath(IncludeTrailingPathDelimiter(folder.empty() ? "." : folder) + ".*.part-*");
  win32::UniqueFind find(win32::Valid(FindFirstFileW(pattern.c_str(), &data)));
  if (!find) return removed;
  do {
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const std::string name = win32::Narrow(data.cFileName);
    if (!ParsePartialName(name).ours) continue;
    const std::wstring path =
        win32::WidePath(IncludeTrailingPathDelimiter(folder.empty() ? "." : folder) + name);
    bool abandoned;
    if (dryRun) {
      const HANDLE alone = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      abandoned = alone != INVALID_HANDLE_VALUE;
      if (abandoned) CloseHandle(alone);
    } else {
      abandoned = DeleteFileW(path.c_str()) != 0;
    }
    if (abandoned) removed.push_back(name);
  } while (FindNextFileW(find.get(), &data));
  return removed;
}

}  // namespace platform
