// The progress gauge: a bar filled from the left, no text.
#pragma once

#include <QColor>
#include <QWidget>

#include "ui/FormLayouts.h"

class TGauge : public QWidget {
  Q_OBJECT
 public:
  explicit TGauge(QWidget* parent = nullptr);

  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int value);
  int Progress() const { return FProgress; }
  void SetProgress(int value);
  // The filled width in pixels inside the border.
  int FilledWidth() const;

  QColor ForeColor = QColor(QRgb(ui::kGaugeFore));
  QColor BackColor = QColor(QRgb(ui::kGaugeBack));

 signals:
  void progressChanged(int progress);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Presses and clicks end here: the gauge neither moves the window nor
  // opens a menu.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int FMaxValue = 100;
  int FProgress = 0;
};
