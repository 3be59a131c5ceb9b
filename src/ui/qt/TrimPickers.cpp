#include "ui/qt/TrimPickers.h"

#include <QFile>
#include <QFileDialog>

#include "ui/TrimPickers.h"

namespace {

QString Text(ui::PickerTextId id) {
  return QString::fromLocal8Bit(ui::PickerText(id).c_str());
}

std::string FileSystemName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Read-only: the pickers offer no renaming, deleting or new folders, as
// choosing what to trim should change nothing on its own.
constexpr QFileDialog::Options kOptions = QFileDialog::ReadOnly;

}  // namespace

std::vector<std::string> PickRomFiles(QWidget* owner) {
  // Both cases of the extension: GTK's pickers match patterns by case.
  const QString pattern(ui::kRomFilePattern);
  const QString filter =
      QString("%1 (%2 %3);;%4 (*)")
          .arg(Text(ui::kRomFilesName), pattern, pattern.toUpper(), Text(ui::kAllFilesName));
  const QStringList chosen = QFileDialog::getOpenFileNames(owner, Text(ui::kPickFilesTitle),
                                                           QString(), filter, nullptr, kOptions);
  std::vector<std::string> paths;
  for (const QString& path : chosen) paths.push_back(FileSystemName(path));
  return paths;
}

std::vector<std::string> PickRomFolder(QWidget* owner) {
  const QString folder = QFileDialog::getExistingDirectory(
      owner, Text(ui::kPickFolderTitle), QString(), kOptions | QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return {};
  return {FileSystemName(folder)};
}
