// The "Last batch..." box: every file of the last batch with its result,
// after the summary and the space saved, in a text that scrolls and can be
// copied.
#pragma once

#include <QDialog>

#include "ui/LastBatch.h"

class QPlainTextEdit;

class TLastBatchBox : public QDialog {
  Q_OBJECT
 public:
  TLastBatchBox(const ui::BatchRecord& record, QWidget* parent);

  QPlainTextEdit* Text;
};
