// A panel: a plain area that may show a caption in its middle.
#pragma once

#include <QFrame>
#include <QString>

class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr) : QFrame(parent) {}
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption) {
    FCaption = caption;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString FCaption;
};
