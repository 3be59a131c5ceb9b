#include "ui/win32/OneWindow.h"

#include <chrono>
#include <thread>

#include "platform/Paths.h"
#include "ui/win32/Application.h"

namespace win32ui {

namespace {

// Per session: "Local\" is each logon session's own namespace.
const wchar_t kMutexName[] = L"Local\\NDSTolvane.DropWindow";
const wchar_t kWindowClass[] = L"TfrmKavrel";
// "NDST": what WM_COPYDATA carries is a list of files of ours.
constexpr ULONG_PTR kHandOverTag = 0x4E445354;

}  // namespace

OneWindow::OneWindow() {
  mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
  another_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

OneWindow::~OneWindow() {
  if (mutex_) CloseHandle(mutex_);
}

bool OneWindow::HandOver(const std::vector<std::string>& args) const {
  if (!another_) return false;
  // The full paths, NUL after each: the running window's current folder is
  // not this start's.
  std::wstring list;
  for (const std::string& arg : args) list += W(platform::ExpandFileName(arg)) + L'\0';
  COPYDATASTRUCT data{kHandOverTag, static_cast<DWORD>(list.size() * sizeof(wchar_t)),
                      list.empty() ? nullptr : &list[0]};
  // The other start may not have made its window yet.
  for (int tries = 0; tries < 100; ++tries) {
    if (HWND window = FindWindowW(kWindowClass, nullptr)) {
      DWORD_PTR taken = 0;
      if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, 30000, &taken) ||
          !taken)
        return false;
      if (args.empty()) SetForegroundWindow(window);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool ReceiveHandOver(const COPYDATASTRUCT& data, std::vector<std::string>* files) {
  if (data.dwData != kHandOverTag || data.cbData % sizeof(wchar_t) != 0) return false;
  const auto* text = static_cast<const wchar_t*>(data.lpData);
  const size_t count = data.cbData / sizeof(wchar_t);
  if (count > 0 && (!text || text[count - 1] != L'\0')) return false;
  for (size_t at = 0; at < count;) {
    const std::wstring name(text + at);
    at += name.size() + 1;
    if (!name.empty()) files->push_back(U8(name));
  }
  return true;
}

}  // namespace win32ui
