#include "jobs/CopyFolder.h"

#include "core/TrimSetup.h"
#include "jobs/TargetName.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

namespace {

using batch::Quote;

// The folder without the delimiters after it; a root keeps its own.
std::string WithoutTrailingDelimiter(std::string folder) {
  while (folder.size() > 1 && platform::IsPathDelimiter(folder, folder.size() - 1) &&
         folder[folder.size() - 2] != ':' && !platform::IsPathDelimiter(folder, folder.size() - 2))
    folder.pop_back();
  return folder;
}

}  // namespace

CopyFolder PrepareCopyFolder(TrimView& view, const BatchOptions& options) {
  CopyFolder folder;
  if (platform::Trim(TrimSetup.CopyDest).empty()) return folder;
  folder.path = WithoutTrailingDelimiter(TrimSetup.CopyDest);
  // Something there, a folder or not: the copies find out what it is.
  if (!platform::NothingAt(folder.path)) return folder;
  const std::string shown = platform::ExpandFileName(folder.path);
  const std::string parent = platform::ExtractFilePath(folder.path);
  if (!parent.empty() && !platform::DirectoryExists(parent))
    throw ECopyFolderError("The copy folder " + Quote(shown) + " cannot be made: the folder " +
                           Quote(WithoutTrailingDelimiter(platform::ExpandFileName(parent))) +
                           " it would be in does not exist: nothing was copied");
  if (options.dryRun) {
    folder.planned = true;
    view.Notice("would make the copy folder " + Quote(shown));
    return folder;
  }
  if (!platform::CreateFolder(folder.path)) {
    const int reason = platform::LastSystemError();
    if (!platform::DirectoryExists(folder.path))
      throw ECopyFolderError("The copy folder " + Quote(shown) + " cannot be made (" +
                             platform::SysErrorMessage(reason) + "): nothing was copied");
    return folder;  // made meanwhile by another program
  }
  folder.made = true;
  view.Notice("made the copy folder " + Quote(shown));
  return folder;
}
