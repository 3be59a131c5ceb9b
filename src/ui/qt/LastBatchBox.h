// The "Last batch..." box: the summary, the space saved and what the batch
// did besides its files in a text above; below, every file of the last
// batch in a row of its own, with its game's icon and title and its result.
// Selected rows copy as their lines.
#pragma once

#include <QDialog>
#include <QString>

#include "ui/LastBatch.h"

class QPlainTextEdit;
class QTreeView;

class TLastBatchBox : public QDialog {
  Q_OBJECT
 public:
  TLastBatchBox(const ui::BatchRecord& record, QWidget* parent);

  // What the box shows as one text, as BatchRecord::Listing() has it: the
  // text above, a blank line, then each row's line.
  QString ShownText() const;
  // The lines of the selected rows, one a line, as copying takes them.
  QString SelectedLines() const;

  QPlainTextEdit* Text;
  QTreeView* Files;  // two columns: the icon and title, the line
};
