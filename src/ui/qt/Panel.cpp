/*
 * Paints the frame first, then a caption, when set, centred over it.
 */
#include "ui/qt/Panel.h"

#include <QPainter>

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (FCaption.isEmpty()) return;
  QPainter p(this);
  p.drawText(rect(), Qt::AlignCenter, FCaption);
}
