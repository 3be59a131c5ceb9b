#include "platform/FolderWatch.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Unicode.h"

namespace platform {

namespace {

std::atomic<bool> stopRequested{false};
HANDLE stopEvent = nullptr;  // set with the request, so that a wait ends

BOOL WINAPI OnConsoleEvent(DWORD type) {
  stopRequested = true;
  if (stopEvent) SetEvent(stopEvent);
  // The system ends the process once this returns from a closing console,
  // a logoff or a shutdown: the file at hand gets the time it allows.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
    Sleep(4500);
  return TRUE;
}

constexpr DWORD kNotify = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// How long a wait goes without looking whether the folders are still there:
// a removed folder need not end the read the system was asked for.
constexpr DWORD kLookAgainMs = 500;

bool IsFolder(const std::wstring& wide) {
  const DWORD a = GetFileAttributesW(wide.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

struct TFolderWatch::Impl {
  bool subfolders = false;
  struct Folder {
    std::string path;
    std::wstring wide;
    win32::UniqueHandle dir;
    win32::UniqueHandle event;
    OVERLAPPED overlapped{};
    std::vector<DWORD> buffer = std::vector<DWORD>(16 * 1024);  // 64 KiB, DWORD-aligned
    bool reading = false;
  };
  std::vector<std::unique_ptr<Folder>> folders;

  // Asks the system for the next changes; false with the last error where it
  // refuses.
  bool Read(Folder& f) {
    f.overlapped = OVERLAPPED{};
    f.overlapped.hEvent = f.event.get();
    f.reading = ReadDirectoryChangesW(f.dir.get(), f.buffer.data(),
                                      static_cast<DWORD>(f.buffer.size() * sizeof(DWORD)),
                                      subfolders ? TRUE : FALSE, kNotify, nullptr, &f.overlapped,
                                      nullptr) != 0;
    return f.reading;
  }

  void Gone(size_t index, std::vector<FolderChange>& changes) {
    Folder& f = *folders[index];
    if (f.reading) {
      CancelIo(f.dir.get());
      DWORD ignored = 0;
      GetOverlappedResult(f.dir.get(), &f.overlapped, &ignored, TRUE);
    }
    changes.push_back({FolderChange::Kind::kGone, f.path, std::string()});
    folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(index));
  }

  // What a finished read brought, and the next read asked for.
  void Collect(size_t index, std::vector<FolderChange>& changes) {
    Folder& f = *folders[index];
    DWORD bytes = 0;
    const bool ok = GetOverlappedResult(f.dir.get(), &f.overlapped, &bytes, FALSE) != 0;
    f.reading = false;
    if (!ok && !IsFolder(f.wide)) return Gone(index, changes);
    if (!ok || bytes == 0) {
      // More than the buffer held, or the system lost count.
      changes.push_back({FolderChange::Kind::kOverflow, f.path, std::string()});
    } else {
      const auto* base = reinterpret_cast<const uint8_t*>(f.buffer.data());
      for (DWORD at = 0;;) {
        const auto* n = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
        if (n->Action == FILE_ACTION_ADDED || n->Action == FILE_ACTION_MODIFIED ||
            n->Action == FILE_ACTION_RENAMED_NEW_NAME) {
          const std::string path = IncludeTrailingPathDelimiter(f.path) +
                                   win32::Narrow(n->FileName, n->FileNameLength / sizeof(wchar_t));
          std::wstring wide;
          const bool folder = win32::FilePath(path, wide) && IsFolder(wide);
          // A folder's own time changes with what is in it: only a new one
          // is news.
          if (!folder)
            changes.push_back({FolderChange::Kind::kFile, path, std::string()});
          else if (n->Action != FILE_ACTION_MODIFIED)
            changes.push_back({FolderChange::Kind::kFolder, path, std::string()});
        }
        if (n->NextEntryOffset == 0) break;
        at += n->NextEntryOffset;
      }
    }
    if (!Read(f)) {
      if (!IsFolder(f.wide)) return Gone(index, changes);
      changes.push_back({FolderChange::Kind::kUnwatched, f.path,
                         SysErrorMessage(static_cast<int>(GetLastError()))});
      folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
};

TFolderWatch::TFolderWatch(bool subfolders) : impl_(std::make_unique<Impl>()) {
  impl_->subfolders = subfolders;
}

TFolderWatch::~TFolderWatch() {
  for (auto& f : impl_->folders)
    if (f->reading) {
      CancelIo(f->dir.get());
      DWORD ignored = 0;
      GetOverlappedResult(f->dir.get(), &f->overlapped, &ignored, TRUE);
    }
}

void TFolderWatch::Add(const std::string& folder) {
  auto f = std::make_unique<Impl::Folder>();
  f->path = folder;
  const auto fail = [&](DWORD e) {
    throw EOSError("Cannot watch \"" + folder + "\". " + SysErrorMessage(static_cast<int>(e)));
  };
  if (!win32::FilePath(folder.empty() ? "." : folder, f->wide)) fail(GetLastError());
  // Shared for every use, deletion too: the watch must not keep anyone
  // from removing or renaming the folder.
  f->dir.reset(win32::Valid(CreateFileW(
      f->wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)));
  if (!f->dir) fail(GetLastError());
  f->event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!f->event) fail(GetLastError());
  if (!impl_->Read(*f)) fail(GetLastError());
  impl_->folders.push_back(std::move(f));
}

size_t TFolderWatch::Watched() const {
  return impl_->folders.size();
}

std::vector<FolderChange> TFolderWatch::Wait(int timeoutMs) {
  std::vector<FolderChange> changes;
  const ULONGLONG begun = GetTickCount64();
  for (;;) {
    if (stopRequested) return changes;
    for (size_t i = impl_->folders.size(); i-- > 0;) {
      Impl::Folder& f = *impl_->folders[i];
      if (f.reading && HasOverlappedIoCompleted(&f.overlapped))
        impl_->Collect(i, changes);
      else if (!IsFolder(f.wide))
        impl_->Gone(i, changes);
    }
    if (!changes.empty()) return changes;
    const ULONGLONG spent = GetTickCount64() - begun;
    if (timeoutMs >= 0 && spent >= static_cast<ULONGLONG>(timeoutMs)) return changes;
    DWORD wait = kLookAgainMs;
    if (timeoutMs >= 0) wait = std::min<DWORD>(wait, static_cast<DWORD>(timeoutMs - spent));
    // The stop event and as many folders as one wait takes; the others are
    // looked at after it.
    std::vector<HANDLE> handles;
    if (stopEvent) handles.push_back(stopEvent);
    for (const auto& f : impl_->folders)
      if (handles.size() < MAXIMUM_WAIT_OBJECTS) handles.push_back(f->event.get());
    if (handles.empty())
      Sleep(wait);
    else
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait);
  }
}

Arrival LookAtArrival(const std::string& path) {
  std::wstring wide;
  if (!win32::FilePath(path, wide)) return Arrival::kOther;
  const DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return Arrival::kNone;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return Arrival::kLink;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return Arrival::kFolder;
  if (a & FILE_ATTRIBUTE_DEVICE) return Arrival::kOther;
  // Opened without sharing only while nobody else has it open.
  win32::UniqueHandle file(
      win32::Valid(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  if (!file) {
    const DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) return Arrival::kBusy;
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Arrival::kNone;
    return Arrival::kFile;  // the batch reports why it cannot be opened
  }
  return GetFileType(file.get()) == FILE_TYPE_DISK ? Arrival::kFile : Arrival::kOther;
}

bool GetFileStamp(const std::string& path, FileStamp& stamp) {
  std::wstring wide;
  if (!win32::FilePath(path, wide)) return false;
  win32::UniqueHandle file(win32::Valid(CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return false;
  stamp.id.volume = info.dwVolumeSerialNumber;
  stamp.id.index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  stamp.size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  stamp.modified = static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                        info.ftLastWriteTime.dwLowDateTime);
  return true;
}

void CatchStopRequests() {
  if (!stopEvent) stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() {
  return stopRequested;
}

}  // namespace platform
