/*
 * Builds the small shaped drop window and ties its mouse, menu and drop events to the trim
 * settings and the trimming code. The constructor makes the widgets and the menu; FormCreate then
 * loads the settings into the menu marks, and FormShow loads the language and runs the command
 * line. FormShow needs the language handler that FormCreate makes and FormDestroy releases, so
 * they must run in that order. Menu clicks flow the other way, from the marks into the global
 * TrimSetup and its file. The trimming code gets the window itself and reports through the hint
 * and gauge methods.
 */
#include "ui/FormKavrel.h"

#include <exception>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "core/TrimSetup.h"
#include "core/UnitFunctions.h"
#include "core/UnitLanguage.h"
#include "jobs/DropJob.h"
#include "ui/FormOptions.h"
#include "ui/MirskOnFileDrop.h"
#include "ui/TApplication.h"
#include "ui/TGauge.h"
#include "ui/Translate.h"

namespace {

constexpr QRgb kKeyColour = 0xFFFF00FF;  // fuchsia: see-through

// Fuchsia pixels of the background are neither drawn nor clicked: the window
// is shaped to the other pixels, one run of a row at a time.
QRegion SeeThroughMask(const QImage& picture) {
  // In this format the alpha byte of each pixel is 0xFF, so a whole pixel can be compared with
  // kKeyColour.
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  QRegion region;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int start = -1;
    // x runs one step past the last column, where keep is false, so a run touching the right edge
    // is closed too. In a row 4 wide with columns 1 to 3 kept, the run starts at 1 and ends at x =
    // 4, giving a width of 3.
    for (int x = 0; x <= image.width(); ++x) {
      const bool keep = x < image.width() && row[x] != kKeyColour;
      if (keep && start < 0) start = x;
      if (!keep && start >= 0) {
        region += QRect(start, y, x - start, 1);
        start = -1;
      }
    }
  }
  return region;
}

QLabel* Picture(QWidget* parent, const char* resource, int x, int y, int w, int h) {
  auto* label = new QLabel(parent);
  label->setGeometry(x, y, w, h);
  label->setPixmap(QPixmap(resource));
  label->setAlignment(Qt::AlignCenter);
  label->setMouseTracking(true);
  return label;
}

QAction* MenuItem(QWidget* owner, QMenu* menu, const char* name, int tag, const char* caption) {
  auto* item = new QAction(owner);
  item->setObjectName(name);
  SetTag(item, tag);
  SetCaption(item, caption);
  menu->addAction(item);
  return item;
}

QAction* Separator(QWidget* owner, QMenu* menu, const char* name) {
  auto* item = new QAction(owner);
  item->setObjectName(name);
  item->setSeparator(true);
  menu->addAction(item);
  return item;
}

}  // namespace

// The pictures are compiled into this library; a static library's resources
// must be registered by hand.
static void InitPictures() {
  // Qt's macro declares an outside function and must be used outside any namespace; inside the
  // anonymous one above, the link would fail.
  Q_INIT_RESOURCE(ndstolvane);
}

TfrmKavrel::TfrmKavrel(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Has to come before the first ":/res/" path is used, or the pictures would load empty.
  InitPictures();
  setObjectName("frmKavrel");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle("NDS Pexaro");
  setFixedSize(160, 160);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);
  setMouseTracking(true);

  // Bottom to top.
  ImageBG = Picture(this, ":/res/background.png", 0, 0, 160, 160);
  ImageBG->setObjectName("ImageBG");
  FileDropTarget = new TOnFileDrop(this);
  FileDropTarget->setObjectName("FileDropTarget");
  FileDropTarget->OnFileDrop = [this](std::vector<std::string>& list) {
    Guarded([&] { FileDropTargetFileDrop(list); });
  };
  lblHint = new QLabel(this);
  lblHint->setObjectName("lblHint");
  lblHint->setGeometry(5, 5, 150, 26);
  lblHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblHint->setWordWrap(true);
  lblHint->setTextFormat(Qt::PlainText);
  lblHint->setAttribute(Qt::WA_TranslucentBackground);
  lblHint->setProperty("showAccelChar", false);
  lblHint->setMouseTracking(true);
  SetTag(lblHint, 10200);
  SetCaption(lblHint, "Drag & Drop NDS file(s) or directories here to trim them.");
  ImageDrop = Picture(this, ":/res/console.png", 5, 35, 150, 100);
  ImageDrop->setObjectName("ImageDrop");
  pbTrimProgress = new TGauge(this);
  pbTrimProgress->setObjectName("pbTrimProgress");
  pbTrimProgress->setGeometry(5, 140, 150, 15);

  // These three labels cover nearly the whole window and would get the mouse events in its place.
  // The filter lets the window drag, close and open its menu from them.
  for (QWidget* w : {static_cast<QWidget*>(ImageBG), static_cast<QWidget*>(lblHint),
                     static_cast<QWidget*>(ImageDrop)})
    w->installEventFilter(this);

  // The mask comes from the same picture that ImageBG shows at 0, 0, so holes and drawing line up
  // only while the picture has the window's size of 160 by 160.
  setMask(SeeThroughMask(QImage(":/res/background.png")));

  CreateMenu();
  // Subtracting the window's own centre puts its middle on the screen's middle. With a free area
  // of 1920 by 1040 at the origin the centres are (959, 519) and (79, 79), so the window goes to
  // (880, 440).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  RegisterForm(this);
}

TfrmKavrel::~TfrmKavrel() {
  UnregisterForm(this);
}

void TfrmKavrel::CreateMenu() {
  pmMain = new QMenu(this);
  pmMain->setObjectName("pmMain");
  miDirectTrim = MenuItem(this, pmMain, "miDirectTrim", 10100, "Use Direct File Trim");
  miNewFileTrim = MenuItem(this, pmMain, "miNewFileTrim", 10101, "Use New File Trim");
  miTrimAndCopy = MenuItem(this, pmMain, "miTrimAndCopy", 10102, "Use Trim && Copy To");
  N1 = Separator(this, pmMain, "N1");
  miRenameROM = MenuItem(this, pmMain, "miRenameROM", 10103, "Rename ROM to Game Title");
  miAppendLang = MenuItem(this, pmMain, "miAppendLang", 10104, "Append ROM language (E, U, ...)");
  miIncludeSubDirs =
      MenuItem(this, pmMain, "miIncludeSubDirs", 10105, "Include subdirs of dropped folders");
  N2 = Separator(this, pmMain, "N2");
  miOptions = MenuItem(this, pmMain, "miOptions", 10106, "Options...");
  miAbout = MenuItem(this, pmMain, "miAbout", 10107, "About...");
  N3 = Separator(this, pmMain, "N3");
  miExit = MenuItem(this, pmMain, "miExit", 10108, "Exit");

  FModeGroup = new QActionGroup(this);
  // Checking one mode unchecks the other two, so FormCreate only has to set the mark it wants.
  FModeGroup->setExclusive(true);
  for (QAction* item : {miDirectTrim, miNewFileTrim, miTrimAndCopy}) {
    item->setCheckable(true);
    FModeGroup->addAction(item);
  }
  for (QAction* item : {miRenameROM, miAppendLang, miIncludeSubDirs}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  miDirectTrim->setChecked(true);
  // The signal triggered comes from the user's choice and not from setChecked. The marks set here
  // and in FormCreate therefore don't run ChangeTrimMode, which would write the settings file
  // during start-up.
  for (QAction* item :
       {miDirectTrim, miNewFileTrim, miTrimAndCopy, miRenameROM, miAppendLang, miIncludeSubDirs})
    connect(item, &QAction::triggered, this, [this] { Guarded([this] { ChangeTrimMode(); }); });
  connect(miOptions, &QAction::triggered, this, [this] { Guarded([this] { miOptionsClick(); }); });
  connect(miAbout, &QAction::triggered, this, [this] { miAboutClick(); });
  connect(miExit, &QAction::triggered, this, [this] { miExitClick(); });
}

void TfrmKavrel::FormCreate() {
  LanguageHandler = std::make_unique<TLanguageHandler>();
  // A settings file that cannot be read is reported once the menu shows the
  // defaults that are used instead.
  std::exception_ptr settingsError;
  try {
    InitTrimSetup();
  } catch (...) {
    // Kept instead of handled here, so that the marks below are set in either case and the caller
    // still gets the original exception.
    settingsError = std::current_exception();
  }
  switch (TrimSetup.Mode) {
    case tmDirectTrim:
      miDirectTrim->setChecked(true);
      break;
    case tmNewFileTrim:
      miNewFileTrim->setChecked(true);
      break;
    case tmTrimAndCopy:
      miTrimAndCopy->setChecked(true);
      break;
    default:
      break;  // the design-time mark stays
  }
  miRenameROM->setChecked(TrimSetup.RenameROM);
  miIncludeSubDirs->setChecked(TrimSetup.IncludeSubDirs);
  miAppendLang->setChecked(TrimSetup.AppendLang);
  if (settingsError) std::rethrow_exception(settingsError);
}

// Dereferences LanguageHandler, so FormCreate must have run. The forms are translated before the
// command line is worked through, because that may already show texts in the window.
void TfrmKavrel::FormShow(const std::vector<std::string>& args) {
  LoadLanguage(*LanguageHandler, [] { TranslateForms(*LanguageHandler); });
  TrimCommandLine(args, *this);
}

void TfrmKavrel::FormDestroy() {
  LanguageHandler.reset();
}

// The leading :: calls the free function of the same name; without it the member's own name would
// be found first.
void TfrmKavrel::FileDropTargetFileDrop(std::vector<std::string>& FileList) {
  ::FileDropTargetFileDrop(&FileList, *this);
}

// Windows line ends become plain line feeds for the label. Listeners of hintChanged get this
// converted text, not the raw bytes.
void TfrmKavrel::SetHint(const std::string& text) {
  const QString shown = QString::fromLocal8Bit(text.c_str()).replace("\r\n", "\n");
  lblHint->setText(shown);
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

// Handles waiting events before it returns, user input included. A menu command, another drop or a
// close can thus run in the middle of the caller's work.
void TfrmKavrel::ProcessMessages() {
  QCoreApplication::processEvents();
}

// Reads all six marks afresh instead of asking which item was clicked, so one handler serves them
// all. The whole TrimSetup is saved, including the fields that the options dialog edits.
void TfrmKavrel::ChangeTrimMode() {
  if (miDirectTrim->isChecked())
    TrimSetup.Mode = tmDirectTrim;
  else if (miNewFileTrim->isChecked())
    TrimSetup.Mode = tmNewFileTrim;
  else
    TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.IncludeSubDirs = miIncludeSubDirs->isChecked();
  TrimSetup.RenameROM = miRenameROM->isChecked();
  TrimSetup.AppendLang = miAppendLang->isChecked();
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
}

void TfrmKavrel::miOptionsClick() {
  if (FOptions) FOptions->exec();
}

QString TfrmKavrel::AboutText() {
  return QStringLiteral(
      "NDS Kavrel v1.02a\r\n"
      "Build 20080214 alias Tolvane\r\n"
      "\r\n"
      "This is Freeware, use it at your own risk!\r\n"
      "\r\n"
      "Written in C++ with Qt by the NDS Tolvane developers\r\n"
      "\r\n"
      "Thanks to the following people for their grafics skills:\r\n"
      "Window, console and icon pictures drawn for NDS Tolvane\r\n"
      "\r\n"
      "Additional informations can be found in the README");
}

void TfrmKavrel::miAboutClick() {
  QMessageBox::information(this, QGuiApplication::applicationDisplayName(), AboutText());
}

void TfrmKavrel::miExitClick() {
  close();
}

// Remembers where in the pressed widget the drag began. MoveAppMouseMove measures against this
// point, so both must get positions in the same widget's coordinates.
void TfrmKavrel::MoveAppMouseDown(const QPoint& p) {
  FPressPoint = p;
  // Wayland lets no program place its own window: the compositor drags it.
  if (QGuiApplication::platformName() == "wayland" &&
      (QGuiApplication::mouseButtons() & Qt::LeftButton) && windowHandle())
    windowHandle()->startSystemMove();
}

void TfrmKavrel::MoveAppMouseMove(const QPoint& p) {
  // The button's state now, not the event's: a move without the left button
  // held never drags.
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  // The window follows by the distance from the press point. Pressed at (10, 10) and now at (14,
  // 13), it moves 4 right and 3 down, which brings the pointer back to (10, 10) within the widget.
  // Adding up the distances of earlier moves would therefore count them twice.
  move(x() + p.x() - FPressPoint.x(), y());
  move(x(), y() + p.y() - FPressPoint.y());
}

// The closing corner is given in ImageBG's coordinates, so the point is converted through the
// screen's. A release at (148, 1) in lblHint, which sits at (5, 5), becomes (153, 6) and closes
// the window.
void TfrmKavrel::ExitAppCheck(QWidget* reporter, const QPoint& p) {
  const QPoint bg = ImageBG->mapFromGlobal(reporter->mapToGlobal(p));
  if (bg.x() >= 152 && bg.y() <= 7) close();
}

// Returning true keeps the event from the label itself; false lets it go on as usual. A double
// click replaces the second press in Qt, so it is treated as a press, or a drag begun with it
// would use an old press point.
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
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (control != ImageDrop) ExitAppCheck(control, mouse->position().toPoint());
      // ExitAppCheck may just have closed the window, and a hidden window must not open its menu.
      if (mouse->button() == Qt::RightButton && isVisible())
        pmMain->popup(mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::ContextMenu:
      return true;  // the menu opens on the right button's release
    default:
      return false;
  }
}

// The three handlers below serve mouse events that reach the window itself and not a filtered
// label. Their positions are already in window coordinates.
void TfrmKavrel::mousePressEvent(QMouseEvent* event) {
  MoveAppMouseDown(event->position().toPoint());
}

void TfrmKavrel::mouseMoveEvent(QMouseEvent* event) {
  MoveAppMouseMove(event->position().toPoint());
}

void TfrmKavrel::mouseReleaseEvent(QMouseEvent* event) {
  ExitAppCheck(this, event->position().toPoint());
}
