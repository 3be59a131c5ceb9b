/*
 * Turns drops on one window into a list of local paths for OnFileDrop. The constructor switches
 * drops on for the owner and installs this object as its event filter. The filter accepts a drag
 * only while it carries a local file, and calls the handler from within the drop event itself.
 */
#include "ui/MirskOnFileDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toLocal8Bit().toStdString());
  return paths;
}

}  // namespace

TOnFileDrop::TOnFileDrop(QWidget* owner) : QObject(owner) {
  if (!owner) return;
  FTargetWnd = owner;
  owner->setProperty("qvOnDrop", QVariant::fromValue(static_cast<QObject*>(this)));
  owner->setAcceptDrops(true);
  owner->installEventFilter(this);
}

TOnFileDrop::~TOnFileDrop() {
  if (FTargetWnd) FTargetWnd->removeEventFilter(this);
}

bool TOnFileDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FTargetWnd) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Drag enter and drag move events both derive from QDropEvent, so one cast serves the two.
      auto* drag = static_cast<QDropEvent*>(event);
      if (LocalPaths(drag->mimeData()).empty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<std::string> fileList = LocalPaths(drop->mimeData());
      // Without a local path the event goes on to the window, unaccepted here.
      if (fileList.empty()) return false;
      drop->acceptProposedAction();
      if (OnFileDrop) OnFileDrop(fileList);
      return true;
    }
    default:
      return false;
  }
}
