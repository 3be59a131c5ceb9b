#include "ui/qt/Gauge.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// What a screen reader finds: a progress bar with its value; the window
// gives it its name and the status line as its description.
class TGaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TGaugeAccessible(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    const TGauge* g = Gauge();
    return g->MaxValue() > 0
               ? QString::number(g->Progress()) + " / " + QString::number(g->MaxValue())
               : QString();
  }
  QVariant currentValue() const override { return Gauge()->Progress(); }
  void setCurrentValue(const QVariant&) override {}  // the batch sets it
  QVariant maximumValue() const override { return Gauge()->MaxValue(); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const TGauge* Gauge() const { return static_cast<const TGauge*>(widget()); }
};

QAccessibleInterface* GaugeAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("TGauge") && object && object->isWidgetType())
    return new TGaugeAccessible(static_cast<TGauge*>(object));
  return nullptr;
}

}  // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(GaugeAccessible), true);
  (void)installed;
}

void TGauge::SetMaxValue(int value) {
  FMaxValue = value;
  update();
}

void TGauge::SetProgress(int value) {
  FProgress = value;
  update();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
  }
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
