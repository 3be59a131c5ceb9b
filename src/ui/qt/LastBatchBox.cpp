#include "ui/qt/LastBatchBox.h"

#include <algorithm>
#include <vector>

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/FormLayouts.h"
#include "ui/qt/Pictures.h"

namespace {

constexpr int kTitleWidth = 180;  // at 100 %; longer titles are elided

// The record's rows; each icon is drawn when its row is first shown, so a
// large batch costs its rows' texts, not their pictures.
class TFileRows : public QAbstractTableModel {
 public:
  TFileRows(std::vector<ui::BatchRecord::Row> rows, QObject* parent)
      : QAbstractTableModel(parent), rows_(std::move(rows)) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount(QModelIndex())) return QVariant();
    const ui::BatchRecord::Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return QString::fromLocal8Bit((index.column() == 0 ? row.title : row.line).c_str());
    if (role == Qt::DecorationRole && index.column() == 0 && row.icon) {
      const qreal dpr = qobject_cast<QWidget*>(QObject::parent())->devicePixelRatioF();
      return IconPicture(*row.icon, dpr);
    }
    return QVariant();
  }

 private:
  std::vector<ui::BatchRecord::Row> rows_;
};

}  // namespace

TLastBatchBox::TLastBatchBox(const ui::BatchRecord& record, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromLocal8Bit(ui::BatchTextOf(ui::kLastBatchTitle).c_str()));
  Text = new QPlainTextEdit(this);
  Text->setReadOnly(true);
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text->setPlainText(QString::fromLocal8Bit(record.Heading().c_str()));
  // Tall enough for its lines, the list takes the rest.
  const int lines = Text->document()->blockCount();
  Text->setFixedHeight(Text->fontMetrics().lineSpacing() * lines +
                       2 * (Text->frameWidth() + int(Text->document()->documentMargin())) + 2);

  Files = new QTreeView(this);
  Files->setModel(new TFileRows(record.Rows(), this));
  Files->setRootIsDecorated(false);
  Files->setHeaderHidden(true);
  Files->setUniformRowHeights(true);
  Files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Files->setSelectionBehavior(QAbstractItemView::SelectRows);
  Files->setTextElideMode(Qt::ElideRight);
  Files->setIconSize(QSize(kIconSide, kIconSide));
  Files->header()->setStretchLastSection(false);
  Files->header()->resizeSection(0, kTitleWidth + kIconSide);
  Files->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  // A row's line is copied as the text box had it.
  auto* copy = new QAction(Files);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this,
          [this] { QGuiApplication::clipboard()->setText(SelectedLines()); });
  Files->addAction(copy);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text);
  layout->addWidget(Files, 1);
  layout->addWidget(buttons);
  // As wide as the options dialog: paths are long.
  resize(ui::OptionsDialogForm().clientWidth, 300);
}

QString TLastBatchBox::ShownText() const {
  QString text = Text->toPlainText() + "\n";
  const QAbstractItemModel* rows = Files->model();
  for (int r = 0; r < rows->rowCount(); ++r) text += "\n" + rows->index(r, 1).data().toString();
  return text;
}

QString TLastBatchBox::SelectedLines() const {
  QStringList lines;
  QModelIndexList selected = Files->selectionModel()->selectedRows(1);
  std::sort(selected.begin(), selected.end());
  for (const QModelIndex& index : selected) lines << index.data().toString();
  return lines.join('\n');
}
