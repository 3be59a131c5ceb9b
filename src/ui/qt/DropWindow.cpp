#include "ui/qt/DropWindow.h"

#include <exception>

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "ui/FormLayouts.h"
#include "ui/HintFit.h"
#include "ui/qt/Application.h"
#include "ui/qt/DropTarget.h"
#include "ui/qt/FormBuilder.h"
#include "ui/qt/Gauge.h"
#include "ui/qt/LastBatchBox.h"
#include "ui/qt/OptionsDialog.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/Translate.h"
#include "ui/qt/TrimPickers.h"

namespace {

// A button where the background draws the close mark, 8 × 8 in its corner:
// it paints nothing and lets the mouse through to the window, which closes
// on a release there; a screen reader presses it.
class TCloseMark : public QAbstractButton {
 public:
  explicit TCloseMark(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(kCloseMarkObject);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(152, 0, 8, 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

TfrmKavrel::TfrmKavrel(QWidget* parent, HintLayout hintLayout) : QWidget(parent, Qt::Window) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Wayland shapes no window: a mask there only limits where it takes
  // clicks. The see-through corners are transparent pixels of a translucent
  // window instead, and nothing is painted below the pictures.
  if (QGuiApplication::platformName() == "wayland") {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
  }
  setMouseTracking(true);

  const ui::FormLayout& layout = ui::DropWindowForm();
  BuildForm(this, layout);
  ImageBG = Control<QLabel>(this, "ImageBG");
  FileDropTarget = Control<TOnFileDrop>(this, "FileDropTarget");
  lblHint = Control<QLabel>(this, "lblHint");
  ImageDrop = Control<QLabel>(this, "ImageDrop");
  ImageIcon = Control<QLabel>(this, "ImageIcon");
  // Only shown: the console and the background under it take the mouse.
  ImageIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  ImageIcon->hide();
  pbTrimProgress = Control<TGauge>(this, "pbTrimProgress");

  // At start-up the pictures come with the hint, in the first turn of the
  // event loop: the window is mapped meanwhile, before anything is painted.
  if (hintLayout == HintLayout::kAtOnce) ShowPictures();
  FileDropTarget->OnFileDrop = [this](std::vector<std::string>& list) {
    Guarded([&] { FileDropTargetFileDrop(list); });
  };
  lblHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblHint->setWordWrap(true);
  // Its text keeps clear of the close mark; the label keeps its size and
  // fits its font to it instead (FitLabel).
  lblHint->setContentsMargins(ui::kHintMargin, 0, ui::kHintMargin, 0);
  lblHint->setAttribute(Qt::WA_TranslucentBackground);
  // "Drag & Drop": the hint has no accelerator, its "&" shows.
  lblHint->setProperty("showAccelChar", false);
  if (hintLayout == HintLayout::kWhenShown) {
    lblHint->setProperty(kFitLater, true);
    setProperty(kFitLater, true);
    lblHint->hide();
  }
  // The close mark is part of the background picture; for screen readers
  // a button over it, which the mouse passes through.
  auto* closeMark = new TCloseMark(this);
  connect(closeMark, &QAbstractButton::clicked, this, [this] { close(); });
  ShowBuiltInCaptions(this, layout);
  NameForScreenReaders(this);

  // The pictures and the hint move the window and take its clicks.
  for (QWidget* w : {static_cast<QWidget*>(ImageBG), static_cast<QWidget*>(lblHint),
                     static_cast<QWidget*>(ImageDrop)}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }

  setMask(BackgroundMask());

  CreateMenu();
  FBatches.OnEnd = [this] { ShowLastBatch(); };
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  RegisterForm(this);
}

void TfrmKavrel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window is mapped once this event is over.
  if (lblHint->property(kFitLater).toBool()) QTimer::singleShot(0, this, [this] { ShowHint(); });
}

void TfrmKavrel::ShowHint() {
  if (!lblHint->property(kFitLater).toBool()) return;
  lblHint->setProperty(kFitLater, QVariant());
  setProperty(kFitLater, QVariant());
  ShowPictures();
  const QString text = lblHint->property(kLaterText).toString();
  lblHint->setProperty(kLaterText, QVariant());
  lblHint->setText(text);
  FitLabel(lblHint);
  lblHint->show();
  NameForScreenReaders(this);
  pbTrimProgress->setAccessibleDescription(text);
}

void TfrmKavrel::ShowPictures() {
  FPictureScale = devicePixelRatioF();
  ImageBG->setPixmap(Picture("background", FPictureScale));
  ImageDrop->setPixmap(Picture("console", FPictureScale));
  if (FIcon) ImageIcon->setPixmap(IconPicture(*FIcon, FPictureScale));
}

void TfrmKavrel::SetIcon(const TBannerIcon* icon) {
  FIcon = icon ? std::make_shared<TBannerIcon>(*icon) : nullptr;
  if (!FIcon) {
    ImageIcon->hide();
    ImageIcon->clear();
    return;
  }
  ImageIcon->setPixmap(IconPicture(*FIcon, FPictureScale));
  ImageIcon->show();
}

TfrmKavrel::~TfrmKavrel() {
  UnregisterForm(this);
}

void TfrmKavrel::CreateMenu() {
  pmMain = new QMenu(this);
  pmMain->setObjectName("pmMain");
  BuildMenu(this, pmMain, ui::DropWindowMenu());
  miTrimFiles = Control<QAction>(this, "miTrimFiles");
  miTrimFolder = Control<QAction>(this, "miTrimFolder");
  N4 = Control<QAction>(this, "N4");
  miDirectTrim = Control<QAction>(this, "miDirectTrim");
  miNewFileTrim = Control<QAction>(this, "miNewFileTrim");
  miTrimAndCopy = Control<QAction>(this, "miTrimAndCopy");
  N1 = Control<QAction>(this, "N1");
  miRenameROM = Control<QAction>(this, "miRenameROM");
  miAppendLang = Control<QAction>(this, "miAppendLang");
  miIncludeSubDirs = Control<QAction>(this, "miIncludeSubDirs");
  N2 = Control<QAction>(this, "N2");
  miLastBatch = Control<QAction>(this, "miLastBatch");
  miOptions = Control<QAction>(this, "miOptions");
  miAbout = Control<QAction>(this, "miAbout");
  N3 = Control<QAction>(this, "N3");
  miExit = Control<QAction>(this, "miExit");

  for (QAction* item :
       {miDirectTrim, miNewFileTrim, miTrimAndCopy, miRenameROM, miAppendLang, miIncludeSubDirs})
    connect(item, &QAction::triggered, this, [this] { Guarded([this] { ChangeTrimMode(); }); });
  connect(miTrimFiles, &QAction::triggered, this,
          [this] { Guarded([this] { miTrimFilesClick(); }); });
  connect(miTrimFolder, &QAction::triggered, this,
          [this] { Guarded([this] { miTrimFolderClick(); }); });
  connect(miLastBatch, &QAction::triggered, this, [this] { miLastBatchClick(); });
  miLastBatch->setEnabled(false);  // until a batch has run
  connect(miOptions, &QAction::triggered, this, [this] { Guarded([this] { miOptionsClick(); }); });
  connect(miAbout, &QAction::triggered, this, [this] { miAboutClick(); });
  connect(miExit, &QAction::triggered, this, [this] { miExitClick(); });
}

ui::MenuMarks TfrmKavrel::Marks() const {
  ui::MenuMarks marks;
  marks.directTrim = miDirectTrim->isChecked();
  marks.newFileTrim = miNewFileTrim->isChecked();
  marks.trimAndCopy = miTrimAndCopy->isChecked();
  marks.renameRom = miRenameROM->isChecked();
  marks.appendLang = miAppendLang->isChecked();
  marks.includeSubDirs = miIncludeSubDirs->isChecked();
  return marks;
}

void TfrmKavrel::ShowMarks(const ui::MenuMarks& marks) {
  miDirectTrim->setChecked(marks.directTrim);
  miNewFileTrim->setChecked(marks.newFileTrim);
  miTrimAndCopy->setChecked(marks.trimAndCopy);
  miRenameROM->setChecked(marks.renameRom);
  miAppendLang->setChecked(marks.appendLang);
  miIncludeSubDirs->setChecked(marks.includeSubDirs);
}

void TfrmKavrel::FormCreate() {
  ui::CreateDropWindow([this](const ui::MenuMarks& marks) { ShowMarks(marks); }, Marks());
}

void TfrmKavrel::FormShow(const std::vector<std::string>& args) {
  ui::ShowDropWindow(
      [this] {
        TranslateForms(*LanguageHandler);
        FTranslated = true;
      },
      args, *this, FBatches);
}

TfrmOptions* TfrmKavrel::OptionsForm() {
  if (!FOptions) {
    // Made as at start-up: created, its FormCreate, and translated when the
    // other forms were.
    FOwnOptions = std::make_unique<TfrmOptions>(this);
    FOwnOptions->FormCreate();
    if (FTranslated && LanguageHandler) TranslateForm(*LanguageHandler, FOwnOptions.get());
    FOptions = FOwnOptions.get();
  }
  return FOptions;
}

void TfrmKavrel::FormDestroy() {
  LanguageHandler.reset();
}

void TfrmKavrel::FileDropTargetFileDrop(std::vector<std::string>& FileList) {
  FBatches.Drop(FileList, *this);
}

void TfrmKavrel::ShowLastBatch() {
  const ui::BatchRecord* last = FBatches.Last();
  if (!last) return;
  lblHint->setToolTip(QString::fromLocal8Bit(last->Details().c_str()));
  miLastBatch->setEnabled(true);
}

void TfrmKavrel::FileDone(const FileReport& report) {
  FBatches.FileDone(report);
}

void TfrmKavrel::Notice(const std::string& text) {
  FBatches.Notice(text);
}

void TfrmKavrel::SetHint(const std::string& text) {
  const QString shown = QString::fromLocal8Bit(text.c_str()).replace("\r\n", "\n");
  SetCaption(lblHint, shown);
  // A screen reader tells the gauge's progress with what the hint says
  // (once the window shows it: ShowHint).
  if (!lblHint->property(kFitLater).toBool()) pbTrimProgress->setAccessibleDescription(shown);
  emit hintChanged(shown);
}

void TfrmKavrel::SetGaugeMax(int max) {
  pbTrimProgress->SetMaxValue(max);
}

void TfrmKavrel::SetGaugeProgress(int progress) {
  pbTrimProgress->SetProgress(progress);
}

int TfrmKavrel::GaugeProgress() const {
  return pbTrimProgress->Progress();
}

void TfrmKavrel::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TfrmKavrel::ChangeTrimMode() {
  ui::SetupFromMarks(Marks(), TrimSetup);
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
}

void TfrmKavrel::miTrimFilesClick() {
  TrimChosen(PickRomFiles(this));
}

void TfrmKavrel::miTrimFolderClick() {
  TrimChosen(PickRomFolder(this));
}

void TfrmKavrel::TrimChosen(std::vector<std::string> paths) {
  if (paths.empty()) return;  // cancelled: nothing to do
  // As the drop target does: the batch runs once the menu's own event is
  // over, through the same handler.
  QMetaObject::invokeMethod(
      this,
      [this, paths]() mutable {
        if (FileDropTarget->OnFileDrop) FileDropTarget->OnFileDrop(paths);
      },
      Qt::QueuedConnection);
}

void TfrmKavrel::miLastBatchClick() {
  if (const ui::BatchRecord* last = FBatches.Last()) TLastBatchBox(*last, this).exec();
}

void TfrmKavrel::miOptionsClick() {
  OptionsForm()->exec();
}

QString TfrmKavrel::AboutText() {
  return QString::fromUtf8(ui::AboutText());
}

void TfrmKavrel::miAboutClick() {
  QMessageBox::information(this, ui::kApplicationTitle, AboutText());
}

void TfrmKavrel::miExitClick() {
  close();
}

void TfrmKavrel::MoveAppMouseDown(const QPoint& p) {
  FPressPoint = p;
  FPressed = true;
  // Wayland lets no program place its own window: the compositor drags it.
  if (QGuiApplication::platformName() == "wayland" &&
      (QGuiApplication::mouseButtons() & Qt::LeftButton) && windowHandle())
    windowHandle()->startSystemMove();
}

void TfrmKavrel::MoveAppMouseMove(const QPoint& p) {
  // The button's state now, not the event's: a move without the left button
  // held never drags. Only a press on the window's own surface starts a
  // drag; one on the gauge does not, wherever the pointer goes after it.
  if (!FPressed || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  move(x() + p.x() - FPressPoint.x(), y());
  move(x(), y() + p.y() - FPressPoint.y());
}

void TfrmKavrel::ExitAppCheck(QWidget* reporter, const QPoint& p) {
  const QPoint bg = ImageBG->mapFromGlobal(reporter->mapToGlobal(p));
  if (ui::OnCloseMark(bg.x(), bg.y())) close();
}

void TfrmKavrel::changeEvent(QEvent* event) {
  // Moved to a screen of another scale.
  if (event->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != FPictureScale)
    ShowPictures();
  QWidget::changeEvent(event);
}

void TfrmKavrel::contextMenuEvent(QContextMenuEvent* event) {
  // The keyboard's menu key opens the menu too, at the window's corner:
  // the window's commands without a mouse.
  if (event->reason() != QContextMenuEvent::Keyboard || !isVisible()) {
    event->ignore();
    return;
  }
  event->accept();
  pmMain->exec(mapToGlobal(QPoint(ui::kConsoleLeft, ui::kConsoleTop)));
}

bool TfrmKavrel::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<QWidget*>(watched);
  if (!control || (control != ImageBG && control != lblHint && control != ImageDrop)) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      MoveAppMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseMove:
      MoveAppMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonRelease: {
      FPressed = false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (control != ImageDrop) ExitAppCheck(control, mouse->position().toPoint());
      // Modal: a batch that lets this click through waits until the menu
      // closes, and then trims with what was chosen in it.
      if (mouse->button() == Qt::RightButton && isVisible())
        pmMain->exec(mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::ContextMenu:
      return true;  // the menu opens on the right button's release
    default:
      return false;
  }
}

void TfrmKavrel::mousePressEvent(QMouseEvent* event) {
  MoveAppMouseDown(event->position().toPoint());
}

void TfrmKavrel::mouseMoveEvent(QMouseEvent* event) {
  MoveAppMouseMove(event->position().toPoint());
}

void TfrmKavrel::mouseReleaseEvent(QMouseEvent* event) {
  FPressed = false;
  ExitAppCheck(this, event->position().toPoint());
}
