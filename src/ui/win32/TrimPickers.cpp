#include "ui/win32/TrimPickers.h"

#include <shobjidl.h>

#include "platform/Errors.h"
#include "ui/TrimPickers.h"
#include "ui/win32/Application.h"

namespace {

using win32ui::U8;
using win32ui::W;

// A COM interface released on every way out.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  // For an empty Com only: a pointer already held would be overwritten without being released.
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// The text in what completes the sentence, as in "The picker could not be opened: " followed by
// the system's reason.
void Check(HRESULT result, const char* what) {
  if (FAILED(result))
    throw platform::EOSError(std::string("The picker could not ") + what + ": " +
                             platform::SysErrorMessage(static_cast<int>(result)));
}

std::vector<std::string> Pick(HWND owner, bool folder, const std::string& titleText = "",
                              const std::string& initial = "") {
  Com<IFileOpenDialog> dialog;
  Check(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                         reinterpret_cast<void**>(dialog.Out())),
        "be opened");
  FILEOPENDIALOGOPTIONS options = 0;
  Check(dialog->GetOptions(&options), "be opened");
  // Only what the file system holds: a library or a phone's folder has no
  // path a batch could trim in.
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  options |= folder ? FOS_PICKFOLDERS : FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST;
  Check(dialog->SetOptions(options), "be opened");
  const std::wstring title =
      W(!titleText.empty() ? titleText
                           : ui::PickerText(folder ? ui::kPickFolderTitle : ui::kPickFilesTitle));
  dialog->SetTitle(title.c_str());
  const std::wstring pattern = W(ui::kRomFilePattern);
  const std::wstring typeName = W(ui::PickerText(ui::kRomFilesName)) + L" (" + pattern + L")";
  const std::wstring allName = W(ui::PickerText(ui::kAllFilesName)) + L" (*.*)";
  if (!folder) {
    const COMDLG_FILTERSPEC types[] = {{typeName.c_str(), pattern.c_str()},
                                       {allName.c_str(), L"*.*"}};
    Check(dialog->SetFileTypes(2, types), "be opened");
  } else if (!initial.empty()) {
    Com<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(W(initial).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(start.Out()))))
      dialog->SetFolder(start.get());
  }

  std::vector<std::string> paths;
  const HRESULT shown = dialog->Show(owner);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return paths;
  Check(shown, "be shown");
  Com<IShellItemArray> items;
  Check(dialog->GetResults(items.Out()), "give what was chosen");
  DWORD count = 0;
  Check(items->GetCount(&count), "give what was chosen");
  for (DWORD i = 0; i < count; ++i) {
    Com<IShellItem> item;
    Check(items->GetItemAt(i, item.Out()), "give what was chosen");
    wchar_t* path = nullptr;
    Check(item->GetDisplayName(SIGDN_FILESYSPATH, &path), "give what was chosen");
    paths.push_back(U8(path));
    CoTaskMemFree(path);
  }
  return paths;
}

}  // namespace

std::vector<std::string> PickRomFiles(HWND owner) {
  return Pick(owner, false);
}

std::vector<std::string> PickRomFolder(HWND owner) {
  return Pick(owner, true);
}

std::string PickFolder(HWND owner, const std::string& title, const std::string& initial) {
  const std::vector<std::string> chosen = Pick(owner, true, title, initial);
  return chosen.empty() ? std::string() : chosen[0];
}
