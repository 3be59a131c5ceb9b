#include "ui/qt/DropTarget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The file's name as the platform layer takes it.
// The bytes of the name as the URL carries them, so that names which are not
// valid UTF-8 survive.
std::string LocalPath(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(LocalPath(url));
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
      auto* drag = static_cast<QDropEvent*>(event);
      // Only a copy is taken: a source that offers nothing but a move would
      // delete the files once they are dropped.
      if (!(drag->possibleActions() & Qt::CopyAction) || LocalPaths(drag->mimeData()).empty())
        return false;
      // Always a copy: a move would let the file manager delete the originals.
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!(drop->possibleActions() & Qt::CopyAction)) return false;
      std::vector<std::string> fileList = LocalPaths(drop->mimeData());
      if (fileList.empty()) return false;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The batch runs once the drop is over, so the file manager is not held
      // waiting for it; a drop during the batch still runs a nested batch.
      QMetaObject::invokeMethod(
          this,
          [this, fileList]() mutable {
            if (OnFileDrop) OnFileDrop(fileList);
          },
          Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}
