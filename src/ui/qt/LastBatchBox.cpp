/*
 * Shows a batch record's listing as read-only, unwrapped text above an OK button that accepts the
 * dialog.
 */
#include "ui/qt/LastBatchBox.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/FormLayouts.h"

TLastBatchBox::TLastBatchBox(const ui::BatchRecord& record, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromLocal8Bit(ui::BatchTextOf(ui::kLastBatchTitle).c_str()));
  Text = new QPlainTextEdit(this);
  Text->setReadOnly(true);
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The listing is copied in here, so the box does not use the record after construction or follow
  // later batches.
  Text->setPlainText(QString::fromLocal8Bit(record.Listing().c_str()));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text);
  layout->addWidget(buttons);
  // As wide as the options dialog: paths are long.
  resize(ui::OptionsDialogForm().clientWidth, 300);
}
