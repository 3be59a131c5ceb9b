#include "ui/qt/Gauge.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::SetMaxValue(int value) {
  FMaxValue = value;
  update();
}

void TGauge::SetProgress(int value) {
  FProgress = value;
  update();
  emit progressChanged(value);
}

int TGauge::FilledWidth() const {
  const int inner = width() - 2;
  // A maximum of 0 (an empty batch) shows an empty bar.
  if (FMaxValue <= 0 || FProgress <= 0 || inner <= 0) return 0;
  if (FProgress >= FMaxValue) return inner;
  return static_cast<int>(static_cast<long long>(inner) * FProgress / FMaxValue);
}

void TGauge::paintEvent(QPaintEvent*) {
  // Filled areas, not a pen: the one-pixel border stays whole pixels at any
  // scale of the screen.
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.fillRect(1, 1, width() - 2, height() - 2, BackColor);
  p.fillRect(1, 1, FilledWidth(), height() - 2, ForeColor);
}

void TGauge::mousePressEvent(QMouseEvent* event) {
  event->accept();
}
void TGauge::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}
void TGauge::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}
void TGauge::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
}
