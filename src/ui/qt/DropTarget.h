// Lets a window accept files and folders dropped from the file manager and
// hands the local paths of one drop, in order, to its handler. Every other
// event passes on unchanged.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// FileList is owned by the drop target for the call; the handler may edit it.
using TOnFileDropEvent = std::function<void(std::vector<std::string>& FileList)>;

class TOnFileDrop : public QObject {
  Q_OBJECT
 public:
  // Binds to the owner window when there is one.
  explicit TOnFileDrop(QWidget* owner);
  ~TOnFileDrop() override;

  TOnFileDropEvent OnFileDrop;
  bool Bound() const { return FTargetWnd != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* FTargetWnd = nullptr;
};
