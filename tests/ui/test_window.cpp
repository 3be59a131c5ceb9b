// The window layer, driven offscreen.
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/ShellEntry.h"
#include "core/TrimSetup.h"
#include "platform/Format.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"
#include "ui/FormLayouts.h"
#include "ui/HintFit.h"
#include "ui/LastBatch.h"
#include "ui/qt/Application.h"
#include "ui/qt/CommandLine.h"
#include "ui/qt/DropWindow.h"
#include "ui/qt/Gauge.h"
#include "ui/qt/LastBatchBox.h"
#include "ui/qt/OptionsDialog.h"
#include "ui/qt/Panel.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/Translate.h"

namespace {

// Reads the bytes in the locale's encoding and stops at a NUL. Bytes that are not valid in that
// encoding do not survive, which is why dropOfANameThatIsNotUtf8 builds its URL from the raw bytes
// instead.
QString Q(const std::string& s) {
  return QString::fromLocal8Bit(s.c_str());
}

// Asked anew at each call, since each test has its own folder. Tests that write this file before
// start-up first make home/.config/NDS Kavrel in the test folder, because the file is expected
// there.
std::string SettingsFile() {
  return GetSettingsFileName();
}

// Sends a drag of these URLs onto the window and drops it, as the window
// system would: Qt delivers a drop to the target that accepted the drag.
void Drop(QWidget* window, const QList<QUrl>& urls) {
  // The events keep just a pointer to this data, so it has to live until both have been handled.
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(80, 80), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  // The drag proposes a move although a copy is offered too. The check at the end then shows that
  // the window itself changed the action to a copy, not that copy was what it had been given.
  enter.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(80, 80), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  // The batch runs once the drop event is over.
  QCoreApplication::processEvents();
  // Never a move: the file manager must not delete what was dropped.
  if (enter.isAccepted()) QCOMPARE(enter.dropAction(), Qt::CopyAction);
}

QList<QUrl> Files(std::initializer_list<std::string> paths) {
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(Q(p));
  return urls;
}

// The build folder: the programs and the shipped language files (lang/).
std::string BuildFolder() {
  // absolutePath() removes the ".." and ends without a slash, so callers that need a folder prefix
  // add "/" themselves. It works only while an application object exists, as the path comes from
  // the running program.
  return QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath().toStdString();
}

// "NAME: "TEXT" needs WxH, has WxH", the text taken as it is.
QString TooSmall(const QString& name, const QString& text, QSize needs, QSize has) {
  // The arg() with many arguments fills all markers in one pass, so a text that holds something
  // like "%3" is left alone. That form takes strings only, so the numbers are converted first.
  const auto n = [](int v) { return QString::number(v); };
  return QString("%1: \"%2\" needs %3x%4, has %5x%6")
      .arg(name, text, n(needs.width()), n(needs.height()), n(has.width()), n(has.height()));
}

// Why a text does not show in full in its control; empty when it does.
QString Cut(const QWidget* control, const QString& text, int roomWidth, int roomHeight) {
  // Measures the text as a single line in the control's own font. With a room of 100x20, a text of
  // 101x15 is reported although its height fits: both sides must be within the room. The empty
  // string for a text that fits may be added to a fault list, since everyTextShowsInFull removes
  // the empty entries at the end.
  const QFontMetrics fm(control->font());
  const QSize needs(fm.horizontalAdvance(text), fm.height());
  if (needs.width() <= roomWidth && needs.height() <= roomHeight) return QString();
  return TooSmall(control->objectName(), text, needs, QSize(roomWidth, roomHeight));
}

}  // namespace

class TestWindow : public QObject {
  Q_OBJECT

 private:
  // Declared first, so it is destroyed last should the members ever go without cleanup(): the
  // options dialog, then the drop window, then the folder.
  std::unique_ptr<TestDir> dir;
  std::unique_ptr<TfrmKavrel> form;
  // Has two owners, this pointer and its Qt parent, the drop window. It has to be reset before the
  // form, or the form would delete it as a child and this pointer would delete it again.
  std::unique_ptr<TfrmOptions> options;
  // The messages that reached TApplication::ErrorSink since init(). Tests compare its size to tell
  // that a failure was reported exactly once.
  QStringList errors;

  // Valid only between init() and cleanup(), as it dereferences the test folder.
  std::string Path(const std::string& name) const { return *dir / name; }

  // Start-up reads the settings file here. A test that needs a file of its own writes it before
  // this call; the tests that set TrimSetup directly do so after it. Some tests skip this helper
  // because they need no windows or make their own.
  void CreateForms() {
    form = std::make_unique<TfrmKavrel>();
    Guarded([this] { form->FormCreate(); });  // as the program starts it
    // Owned by the drop window, as the program makes it.
    options = std::make_unique<TfrmOptions>(form.get());
    options->FormCreate();
    form->SetOptionsForm(options.get());
  }

  // Answers the picker that a menu item opens, once it is up (it runs a
  // loop of its own), as a user would: in its folder, the names typed.
  void AnswerPicker(const QString& folder, const QString& typed, bool accept,
                    QFileDialog** seen) {
    // A modal dialog blocks the code that opens it, so the answer must be armed before the menu
    // item is triggered. The timer then fires inside the dialog's own loop. The lambda copies the
    // arguments, including the pointer seen, so the caller's variable has to stay alive until the
    // dialog is answered.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [=] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // Too early: no file dialog is up yet, or it is not on screen. The timer keeps running and
      // the next tick, 20 ms later, tries again.
      if (!dialog || !dialog->isVisible()) return;
      // Stopped before the dialog is touched, so that a later tick cannot answer a second time.
      // The timer is deleted later, not here, because this code runs from its own signal.
      timer->stop();
      timer->deleteLater();
      *seen = dialog;
      // The folder comes before the names, since the typed names are relative to it.
      dialog->setDirectory(folder);
      // This edit, found by its object name, belongs to the dialog that Qt draws itself. A picker
      // of the desktop's own would have no such child.
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
      // QDialog's: QFileDialog keeps its own accept() protected.
      if (accept)
        static_cast<QDialog*>(dialog)->accept();
      else
        dialog->reject();
    });
    timer->start(20);
  }

 private slots:
  void init() {
    dir = std::make_unique<TestDir>();
    // These are globals that outlast a test. Without the reset, a mode chosen or a status line
    // translated in one test would still be there in the next.
    TrimSetup = TTrimSetup();
    StatusFormat = BuiltInStatusFormat();
    errors.clear();
    // Collects the messages as text for the tests to compare. The sink holds a pointer to this
    // object and is set again for each test.
    TApplication::ErrorSink = [this](const QString& m) { errors << m; };
    // An empty answer stands for a cancelled folder picker. The test of the Browse button puts its
    // own answers in its place.
    TfrmOptions::BrowseForFolder = [](const QString&, const QString&) { return QString(); };
  }

  // Runs after a failed test too. The dialog goes before its parent, FormDestroy() is called while
  // the window still exists, and the folder goes last. The check for a form is needed because some
  // tests never create one.
  void cleanup() {
    options.reset();
    if (form) form->FormDestroy();
    form.reset();
    dir.reset();
  }

  void windowLayoutAndPictures() {
    CreateForms();
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form->size(), QSize(160, 160));
    QCOMPARE(form->windowTitle(), QString("NDS Pexaro"));
    QCOMPARE(form->ImageBG->geometry(), QRect(0, 0, 160, 160));
    QCOMPARE(form->lblHint->geometry(), QRect(5, 5, 150, 26));
    QCOMPARE(form->ImageDrop->geometry(), QRect(5, 35, 150, 100));
    QCOMPARE(form->pbTrimProgress->geometry(), QRect(5, 140, 150, 15));
    // Stacking, bottom to top, is the order of the window's child widgets.
    QList<QWidget*> stack;
    for (QObject* child : form->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) stack << w;
    // Over them, for screen readers, a button where the close mark is drawn.
    QCOMPARE(stack,
             (QList<QWidget*>{form->ImageBG, form->lblHint, form->ImageDrop, form->ImageIcon,
                              form->pbTrimProgress, form->findChild<QWidget*>(kCloseMarkObject)}));
    // The icon of the ROM at hand shows only while a batch runs.
    QCOMPARE(form->ImageIcon->geometry(), QRect(12, 47, 32, 32));
    QVERIFY(form->ImageIcon->isHidden());
    QCOMPARE(form->lblHint->text(),
             QString("Drag & Drop NDS file(s) or directories here to trim them."));
    QCOMPARE(Tag(form->lblHint), 10200);

    // Three see-through pixels at each corner; everything else is window.
    const QRegion mask = form->mask();
    for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(159, 0), QPoint(158, 0),
                     QPoint(159, 1), QPoint(0, 159), QPoint(1, 159), QPoint(0, 158),
                     QPoint(159, 159), QPoint(158, 159), QPoint(159, 158)})
      QVERIFY2(!mask.contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    for (QPoint p : {QPoint(2, 0), QPoint(1, 1), QPoint(80, 80), QPoint(157, 0), QPoint(154, 5)})
      QVERIFY(mask.contains(p));
    // The shape it is given at start-up, before any picture is decoded, is
    // the picture's own.
    QVERIFY((mask ^ OpaqueRegion(BackgroundShape())).isEmpty());

    // The close mark: nine blue pixels, two strokes crossing at (154, 5).
    const QImage bg = form->ImageBG->pixmap().toImage();
    QCOMPARE(bg.size(), QSize(160, 160));
    int blue = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 152; x < 160; ++x) {
        const QColor c = bg.pixelColor(x, y);
        const bool onStroke = y >= 3 && y <= 7 && (x - 152 == y - 3 || 156 - x == y - 3);
        if (c.blue() > 150 && c.red() < 100) {
          ++blue;
          QVERIFY2(onStroke, qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
      }
    QCOMPARE(blue, 9);
    const QImage console = form->ImageDrop->pixmap().toImage();
    QCOMPARE(console.size(), QSize(100, 100));
    QVERIFY(console.hasAlphaChannel());
    QCOMPARE(console.pixelColor(0, 0).alpha(), 0);

    // The gauge: its colours, and no division by a maximum of 0.
    QCOMPARE(form->pbTrimProgress->ForeColor, QColor(0x4F, 0x7A, 0x99));
    QCOMPARE(form->pbTrimProgress->BackColor, QColor(0xA1, 0xBC, 0xCF));
    form->pbTrimProgress->SetMaxValue(0);
    form->pbTrimProgress->SetProgress(3);
    QCOMPARE(form->pbTrimProgress->FilledWidth(), 0);
    form->pbTrimProgress->grab();
    form->pbTrimProgress->SetMaxValue(4);
    form->pbTrimProgress->SetProgress(2);
    QCOMPARE(form->pbTrimProgress->FilledWidth(), 74);
    const QImage gauge = form->pbTrimProgress->grab().toImage();
    QCOMPARE(gauge.pixelColor(10, 7), QColor(0x4F, 0x7A, 0x99));
    QCOMPARE(gauge.pixelColor(120, 7), QColor(0xA1, 0xBC, 0xCF));
  }

  // The pictures are read by libpng: pixel for pixel what Qt's own reader
  // gives, at both scales.
  void picturesAreWhatQtReads() {
    for (const char* name : {"background", "console", "header"})
      for (const qreal dpr : {1.0, 2.0}) {
        const QString file = QString(":/res/%1%2.png").arg(name, dpr > 1 ? "@2x" : "");
        // Both pictures are brought to this one format before they are compared. With
        // premultiplied colours a fully transparent pixel is 0 whatever colour it had, so hidden
        // colours cannot make the pictures differ.
        QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(!expected.isNull(), qPrintable(file));
        // The background has a key colour that stands for transparency. Picture() must have
        // cleared those pixels, so the same is done to the expected picture. The alpha byte is
        // added because pixel() returns it along with the colour.
        if (QString(name) == "background")
          for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
              if (expected.pixel(x, y) == (0xFF000000 | ui::kKeyColour)) expected.setPixel(x, y, 0);
        const QImage read =
            Picture(name, dpr).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(read == expected, qPrintable(file));
      }
  }

  // At start-up the hint takes its texts at once but is fitted and shown
  // only when the window is on screen; without that, as at once.
  void hintLaidOutWhenShown() {
    TfrmKavrel later(nullptr, TfrmKavrel::HintLayout::kWhenShown);
    TfrmKavrel now;
    // Held back, as the names for screen readers are: setting them would
    // wake the screen readers' bridge before the window shows.
    QVERIFY(later.lblHint->text().isEmpty());
    QCOMPARE(later.lblHint->property(kLaterText).toString(), now.lblHint->text());
    QVERIFY(later.pbTrimProgress->accessibleName().isEmpty());
    QVERIFY(later.lblHint->isHidden());
    QVERIFY(!now.lblHint->isHidden());
    QCOMPARE(later.lblHint->font().pixelSize(), ui::kHintFontPixels);  // the form's, unfitted
    QVERIFY(now.lblHint->font().pixelSize() < ui::kHintFontPixels);
    later.SetHint("1000 of 1000 ROM(s) trimmed.");
    now.SetHint("1000 of 1000 ROM(s) trimmed.");
    QVERIFY(later.lblHint->isHidden());
    later.ShowHint();
    QVERIFY(!later.lblHint->isHidden());
    QCOMPARE(later.lblHint->text(), now.lblHint->text());
    QCOMPARE(later.pbTrimProgress->accessibleName(), now.pbTrimProgress->accessibleName());
    QCOMPARE(later.pbTrimProgress->accessibleDescription(), now.lblHint->text());
    QCOMPARE(later.lblHint->font().pixelSize(), now.lblHint->font().pixelSize());
    // Once shown, texts are fitted as they come.
    later.SetHint("Drag & Drop NDS file(s) or directories here to trim them.");
    now.SetHint("Drag & Drop NDS file(s) or directories here to trim them.");
    QCOMPARE(later.lblHint->font().pixelSize(), now.lblHint->font().pixelSize());
  }

  void menuItemsTagsAndGroups() {
    CreateForms();
    struct Item {
      const char* name;
      int tag;
      const char* text;
      bool checkable;
    };
    // In menu order. Tag 0 marks a separator, which has no text to compare. The other tags are
    // keys into the language files and need not follow the order of the menu: 10109 stands between
    // 10105 and 10106. "&&" shows as one "&", since Qt takes a single one as the mark of a
    // shortcut letter.
    const Item items[] = {
        {"miTrimFiles", 10110, "Trim files...", false},
        {"miTrimFolder", 10111, "Trim a folder...", false},
        {"N4", 0, "", false},
        {"miDirectTrim", 10100, "Use Direct File Trim", true},
        {"miNewFileTrim", 10101, "Use New File Trim", true},
        {"miTrimAndCopy", 10102, "Use Trim && Copy To", true},
        {"N1", 0, "", false},
        {"miRenameROM", 10103, "Rename ROM to Game Title", true},
        {"miAppendLang", 10104, "Append ROM language (E, U, ...)", true},
        {"miIncludeSubDirs", 10105, "Include subdirs of dropped folders", true},
        {"N2", 0, "", false},
        {"miLastBatch", 10109, "Last batch...", false},
        {"miOptions", 10106, "Options...", false},
        {"miAbout", 10107, "About...", false},
        {"N3", 0, "", false},
        {"miExit", 10108, "Exit", false},
    };
    const QList<QAction*> actions = form->pmMain->actions();
    // Checked ahead of the loop, which indexes up to 15; a shorter menu ends the test here instead
    // of reading past the list.
    QCOMPARE(actions.size(), 16);
    for (int i = 0; i < 16; ++i) {
      QCOMPARE(actions[i]->objectName(), QString(items[i].name));
      QCOMPARE(Tag(actions[i]), items[i].tag);
      QCOMPARE(actions[i]->isSeparator(), items[i].tag == 0);
      if (items[i].tag) QCOMPARE(actions[i]->text(), QString(items[i].text));
      QCOMPARE(actions[i]->isCheckable(), items[i].checkable);
    }
    // The three trim modes exclude each other, so exactly they share a group. The rename, language
    // and subfolder items are marks that switch on their own, and the check of miRenameROM below
    // stands for them.
    QVERIFY(form->miDirectTrim->actionGroup()->isExclusive());
    QCOMPARE(form->miDirectTrim->actionGroup()->actions(),
             (QList<QAction*>{form->miDirectTrim, form->miNewFileTrim, form->miTrimAndCopy}));
    QVERIFY(!form->miRenameROM->actionGroup());
    // A first start: the defaults, written to the settings file.
    QVERIFY(form->miDirectTrim->isChecked());
    QVERIFY(form->miRenameROM->isChecked() && form->miAppendLang->isChecked() &&
            form->miIncludeSubDirs->isChecked());
    QVERIFY(Exists(SettingsFile()));
  }

  void startUpMarksFollowTheSettings_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("checked");
    QTest::newRow("new file") << 1 << "miNewFileTrim";
    QTest::newRow("copy") << 2 << "miTrimAndCopy";
    // 3 is no mode the menu offers. The number stays in TrimSetup as it was read, and none of the
    // three items is marked for it, so the mark from the form's design remains.
    QTest::newRow("out of range keeps the design mark") << 3 << "miDirectTrim";
  }

  void startUpMarksFollowTheSettings() {
    QFETCH(int, mode);
    QFETCH(QString, checked);
    // The folder must be there before the settings file is written into it, and the file before
    // CreateForms(), which reads it.
    MakeDir(*dir / "home/.config");
    MakeDir(*dir / "home/.config/NDS Kavrel");
    // RenameROM and IncludeSubDirs are 0 here although a first start has them on, so the marks
    // checked below can only come from this file.
    WriteAll(SettingsFile(), "[Options]\r\nMode=" + std::to_string(mode) +
                                 "\r\nRenameROM=0\r\nAppendLang=1\r\nIncludeSubDirs=0\r\n");
    CreateForms();
    QCOMPARE(int(TrimSetup.Mode), mode);
    for (QAction* a : {form->miDirectTrim, form->miNewFileTrim, form->miTrimAndCopy})
      QCOMPARE(a->isChecked(), a->objectName() == checked);
    QVERIFY(!form->miRenameROM->isChecked());
    QVERIFY(form->miAppendLang->isChecked());
    QVERIFY(!form->miIncludeSubDirs->isChecked());
  }

  void settingsThatAreNoTextAreToldAndNeverSavedOver() {
    MakeDir(*dir / "home/.config");
    MakeDir(*dir / "home/.config/NDS Kavrel");
    // The length argument is needed: without it the literal would end at its NUL and the file
    // would start with plain text, which start-up accepts.
    const std::string bytes = std::string("\0", 1) + "[Options]\r\nMode=2\r\n";
    WriteAll(SettingsFile(), bytes);
    CreateForms();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("NUL"), qPrintable(errors[0]));
    // The file says Mode=2, yet the mode is 0: nothing is taken from a file that is refused, not
    // even the lines that could be read.
    QCOMPARE(int(TrimSetup.Mode), 0);
    QVERIFY(form->miDirectTrim->isChecked());
    // A change is kept for this run; the file is not saved over, and what
    // start-up told is not told again at every click.
    form->miTrimAndCopy->trigger();
    QCOMPARE(int(TrimSetup.Mode), 2);
    QCOMPARE(errors.size(), 1);
    // Compared byte for byte after the click on the menu, which in changeTrimModeSavesAtOnce does
    // write the file.
    QVERIFY(ReadAll(SettingsFile()) == bytes);
  }

  void changeTrimModeSavesAtOnce() {
    CreateForms();
    TrimSetup.CopyDest = "/somewhere";  // held in memory, saved with the rest
    form->miTrimAndCopy->trigger();
    QCOMPARE(int(TrimSetup.Mode), 2);
    QVERIFY(form->miTrimAndCopy->isChecked() && !form->miDirectTrim->isChecked());
    // The file is read straight after the click, with no window closed and no events run in
    // between, so the save has to happen within the click itself.
    std::string saved = ReadAll(SettingsFile());
    QVERIFY(saved.find("Mode=2\r\n") != std::string::npos);
    QVERIFY(saved.find("CopyDest=/somewhere\r\n") != std::string::npos);
    form->miRenameROM->trigger();
    QVERIFY(!TrimSetup.RenameROM);
    QVERIFY(ReadAll(SettingsFile()).find("RenameROM=0\r\n") != std::string::npos);
    // The checked radio item stays checked when clicked again.
    form->miDirectTrim->trigger();
    form->miDirectTrim->trigger();
    QVERIFY(form->miDirectTrim->isChecked());
    QCOMPARE(int(TrimSetup.Mode), 0);
  }

  void dropRunsTheBatchWithStatusResultsAndGauge() {
    CreateForms();
    MakeDir(Path("roms"));
    // Three ROMs, one of them, b.nds, built at the trimmed size of 0x4200 bytes so that there is
    // nothing left to cut. The text file dropped with them must not be counted: the status says
    // "of 3", not "of 4".
    QVERIFY(WriteRom(Path("roms/a.nds"), TitledRom(u"Alpha", "AAAE")));
    QVERIFY(WriteRom(Path("roms/b.nds"), TitledRom(u"Beta", "ABBP", 0x4200)));
    QVERIFY(WriteRom(Path("c.nds"), TitledRom(u"Gamma", "ACCJ")));
    WriteAll(Path("notes.txt"), "x");
    QSignalSpy hints(form.get(), &TfrmKavrel::hintChanged);
    QSignalSpy gauge(form->pbTrimProgress, &TGauge::progressChanged);

    Drop(form.get(), Files({Path("notes.txt"), Path("roms"), Path("c.nds")}));

    QStringList shown;
    for (const auto& args : hints) shown << args[0].toString();
    // b.nds is the one already trimmed and its result comes third, so c.nds runs before it
    // although it was dropped after the folder. The status lines say TILEGARDEN for all three
    // ROMs, so they do not show the titles Alpha, Beta and Gamma, which appear in the new file
    // names.
    QCOMPARE(shown, (QStringList{"Processing ROM 1 of 3\nTILEGARDEN...", "Trim OK!",
                                 "Processing ROM 2 of 3\nTILEGARDEN...", "Trim OK!",
                                 "Processing ROM 3 of 3\nTILEGARDEN...", "Already trimmed.",
                                 "2 of 3 ROM(s) trimmed."}));
    QList<int> steps;
    for (const auto& args : gauge) steps << args[0].toInt();
    // The first 0 is the reset at the start; then comes one step per file. The file that was
    // already trimmed counts as a step too.
    QCOMPARE(steps, (QList<int>{0, 1, 2, 3}));  // it ends full
    QCOMPARE(form->pbTrimProgress->MaxValue(), 3);
    QCOMPARE(form->lblHint->text(), QString("2 of 3 ROM(s) trimmed."));
    // The last letter of the game code gives the letter in brackets: ACCJ becomes (J) and AAAE
    // becomes (U). In commandLineBatchRunsInFormShow, ABBP becomes (E).
    QVERIFY(Exists(Path("Gamma (J).nds")));
    QVERIFY(Exists(Path("roms/Alpha (U).nds")));
    QVERIFY(errors.isEmpty());
  }

  // After a batch: the summary on the label beside a full gauge; the space
  // saved and the files that failed or were skipped in its tooltip; every
  // file in "Last batch...". A batch that an error ends is told the same way.
  void lastBatchTellsWhatItDid() {
    CreateForms();
    QVERIFY(!form->miLastBatch->isEnabled());
    TrimSetup.RenameROM = false;
    QVERIFY(WriteRom(Path("a.nds"), TitledRom(u"Alpha", "AAAE")));
    WriteAll(Path("notrom.nds"), "no ROM");
    QVERIFY(WriteRom(Path("done.nds"), TitledRom(u"Beta", "ABBP", 0x4200)));
    QVERIFY(WriteRom(Path("c.nds"), TitledRom(u"Gamma", "ACCJ")));
    WriteAll(Path("d.nds"), "");
    Drop(form.get(), Files({Path("a.nds"), Path("notrom.nds"), Path("done.nds"), Path("gone.nds"),
                            Path("c.nds"), Path("d.nds")}));
    QCOMPARE(errors.size(), 1);  // the error box, as before
    QCOMPARE(form->lblHint->text(), QString("1 of 6 ROM(s) trimmed."));
    QCOMPARE(form->pbTrimProgress->MaxValue(), 6);
    QCOMPARE(form->pbTrimProgress->Progress(), 6);
    QCOMPARE(form->lblHint->toolTip(), QString("1 of 6 ROM(s) trimmed.\n"
                                               "Space saved: 15.5 KiB\n"
                                               "Failed: notrom.nds, gone.nds\n"
                                               "Skipped after the error: c.nds, d.nds"));
    QVERIFY(form->miLastBatch->isEnabled());
    TLastBatchBox box(*form->Batches().Last(), form.get());
    QCOMPARE(box.windowTitle(), QString("Last batch"));
    const QStringList lines = box.ShownText().split('\n');
    QCOMPARE(lines.mid(0, 3), (QStringList{"1 of 6 ROM(s) trimmed.", "Space saved: 15.5 KiB", ""}));
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[3], "Trimmed: " + Q(Path("a.nds")));
    // No ROM image: a failure in the batch, like any other.
    QVERIFY2(lines[4].startsWith("Failed: " + Q(Path("notrom.nds")) +
                                 " (not a ROM image: its header checksum is 0x"),
             qPrintable(lines[4]));
    QCOMPARE(lines[5], "Already trimmed: " + Q(Path("done.nds")));
    QVERIFY2(lines[6].startsWith("Error: " + Q(Path("gone.nds")) + " (") &&
                 lines[6].contains(errors[0].section('\n', 0, 0)),
             qPrintable(lines[6]));
    QCOMPARE(lines[7], "Skipped: " + Q(Path("c.nds")));
    QCOMPARE(lines[8], "Skipped: " + Q(Path("d.nds")));
    QVERIFY(SizeOfFile(Path("c.nds")) == 0x8000);  // skipped means untouched

    // In German, and with many files the tooltip names a few; a rename shows
    // its new name in the list.
    LoadLanguage(
        *LanguageHandler, [] { TranslateForms(*LanguageHandler); }, BuildFolder() + "/", "DEU");
    TrimSetup.RenameROM = true;
    std::vector<std::string> bad;
    QList<QUrl> urls = Files({Path("c.nds")});
    for (int i = 0; i < 5; ++i) {
      bad.push_back(Path("bad" + std::to_string(i) + ".nds"));
      WriteAll(bad.back(), "no ROM");
      urls << QUrl::fromLocalFile(Q(bad.back()));
    }
    Drop(form.get(), urls);
    QCOMPARE(form->miLastBatch->text(), QString("Letzter Durchgang..."));
    QCOMPARE(form->lblHint->toolTip(), QString("1 of 6 ROM(s) trimmed.\n"
                                               "Platz gespart: 15,5 KiB\n"
                                               "Fehlgeschlagen: bad0.nds, bad1.nds, bad2.nds "
                                               "und 2 weitere"));
    const QString listing = TLastBatchBox(*form->Batches().Last(), form.get()).ShownText();
    QVERIFY2(listing.contains("Gekürzt: " + Q(Path("c.nds")) + " → Gamma (J).nds\n"),
             qPrintable(listing));
  }

  // Beside the console, the icon of the ROM the status line is of, sharp at
  // the window's scale, and none for a ROM without a banner or after the
  // batch; "Last batch..." gives each file its icon and title. Pictures of
  // both in the build folder (ndstolvane-icon[-200].png,
  // ndstolvane-last-batch[-200].png; the Xvfb script runs this at 200 %).
  void romIconShowsBesideTheStatusLine() {
    CreateForms();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TrimSetup.RenameROM = false;
    RomLayout iconic = TitledRom(u"Alpha Garden", "AAAE");
    // Green and blue tiles in a see-through frame, a white diagonal.
    PaintIcon(iconic,
              [](int x, int y) {
                if (x < 2 || y < 2 || x > 29 || y > 29) return 0;
                if (x == y) return 3;
                return (x / 8 + y / 8) % 2 ? 1 : 2;
              },
              {0, 0x02E0, 0x7C00, 0x7FFF});
    QVERIFY(WriteRom(Path("a.nds"), iconic));
    RomLayout bare = TitledRom(u"", "ABBE");
    bare.bannerOffset = 0;
    QVERIFY(WriteRom(Path("bare.nds"), bare));
    const qreal dpr = form->devicePixelRatioF();
    const QString suffix = dpr > 1 ? "-200" : "";
    struct Seen {
      bool shown;
      QImage icon;
    };
    QList<Seen> seen;
    connect(form.get(), &TfrmKavrel::hintChanged, this, [&](const QString& text) {
      if (!text.startsWith("Processing")) return;
      seen << Seen{form->ImageIcon->isVisible(), form->ImageIcon->pixmap().toImage()};
      if (seen.size() == 1)
        form->grab().save(Q(BuildFolder()) + "/ndstolvane-icon" + suffix + ".png");
    });
    Drop(form.get(), Files({Path("a.nds"), Path("bare.nds")}));
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].shown);
    const QImage icon = seen[0].icon;
    QCOMPARE(icon.size(), QSize(qRound(32 * dpr), qRound(32 * dpr)));
    // Each pixel of the icon a block of the screen's pixels, none blended.
    const auto at = [&](int x, int y) { return icon.pixelColor(int(x * dpr), int(y * dpr)); };
    QCOMPARE(at(0, 0).alpha(), 0);
    QCOMPARE(at(3, 4), QColor(0x00, 0x00, 0xFF));   // blue
    QCOMPARE(at(12, 4), QColor(0x00, 0xBD, 0x00));  // the next tile green, 23 of 31
    QCOMPARE(at(10, 10), QColor(255, 255, 255));
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x)
        QCOMPARE(icon.pixel(x, y), icon.pixel(int(int(x / dpr) * dpr), int(int(y / dpr) * dpr)));
    QVERIFY(!seen[1].shown);
    QVERIFY(form->ImageIcon->isHidden());

    TLastBatchBox box(*form->Batches().Last(), form.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QAbstractItemModel* rows = box.Files->model();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->index(0, 0).data().toString(), QString("Alpha Garden"));
    QCOMPARE(rows->index(0, 1).data().toString(), "Trimmed: " + Q(Path("a.nds")));
    const QImage listed = rows->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(listed, icon);
    QCOMPARE(rows->index(1, 0).data().toString(), QString());
    QVERIFY(rows->index(1, 0).data(Qt::DecorationRole).isNull());
    QCOMPARE(rows->index(1, 1).data().toString(), "Trimmed: " + Q(Path("bare.nds")));
    // Selected rows copy as the lines of the listing.
    box.Files->selectAll();
    QCOMPARE(box.SelectedLines(),
             "Trimmed: " + Q(Path("a.nds")) + "\nTrimmed: " + Q(Path("bare.nds")));
    box.Files->clearSelection();
    box.grab().save(Q(BuildFolder()) + "/ndstolvane-last-batch" + suffix + ".png");
  }

  // A copy folder that is missing is made at the batch's start, and the
  // record says so; one whose parent is missing is the batch's error.
  void lastBatchTellsOfTheCopyFolderItMade() {
    CreateForms();
    TrimSetup.RenameROM = false;
    TrimSetup.Mode = tmTrimAndCopy;
    TrimSetup.CopyDest = Path("trimmed");
    QVERIFY(WriteRom(Path("a.nds"), TitledRom(u"Alpha", "AAAE")));
    Drop(form.get(), Files({Path("a.nds")}));
    QVERIFY(errors.isEmpty());
    QCOMPARE(SizeOfFile(Path("trimmed/a.nds")), int64_t{0x4200});
    QStringList lines = TLastBatchBox(*form->Batches().Last(), form.get()).ShownText().split('\n');
    QCOMPARE(lines.mid(2, 3), (QStringList{"Made the copy folder \"" + Q(Path("trimmed")) + "\".",
                                           "", "Trimmed: " + Q(Path("a.nds")) + " → a.nds"}));

    TrimSetup.CopyDest = Path("gone/trimmed");
    Drop(form.get(), Files({Path("a.nds")}));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(
        errors[0].contains("the folder \"" + Q(Path("gone")) + "\" it would be in does not exist"),
        qPrintable(errors[0]));
    QVERIFY(!Exists(Path("gone")));
    lines = TLastBatchBox(*form->Batches().Last(), form.get()).ShownText().split('\n');
    QVERIFY2(lines[3].startsWith("Error: " + Q(Path("a.nds")) + " (The copy folder"),
             qPrintable(lines[3]));
  }

  void spaceSavedIsToldInTheUnitThatFits_data() {
    QTest::addColumn<qint64>("saved");
    QTest::addColumn<QString>("told");
    QTest::newRow("nothing") << qint64(0) << "0.0 KiB";
    QTest::newRow("512 bytes") << qint64(512) << "0.5 KiB";
    // 1048575 / 1024 is just under 1024 and would round to "1024.0 KiB". The unit must therefore
    // suit the rounded value, not the plain byte count.
    QTest::newRow("just under 1 MiB") << qint64(1048575) << "1.0 MiB";
    QTest::newRow("100 MiB") << qint64(100) * 1048576 << "100.0 MiB";
    // Exactly 2.25 * 1073741824 bytes. The tie goes up to 2.3, where a plain conversion to one
    // decimal would commonly round to the even digit and give 2.2.
    QTest::newRow("2.25 GiB") << qint64(2415919104) << "2.3 GiB";
  }

  void spaceSavedIsToldInTheUnitThatFits() {
    QFETCH(qint64, saved);
    QFETCH(QString, told);
    // Works on the record alone, without a window or a file. The drop list holds one path, which
    // gives the "of 1" in the summary.
    ui::BatchRecord record(TDropList(std::vector<std::string>{"/x.nds"}));
    FileReport report;
    report.result = trOK;
    // The trimmed size is added back, so that before minus after is exactly the wanted saving,
    // also for the row with 0.
    report.sizeBefore = saved + 0x4200;
    report.sizeAfter = 0x4200;
    record.FileDone(report);
    QCOMPARE(QString::fromStdString(record.Details()),
             "1 of 1 ROM(s) trimmed.\nSpace saved: " + told);
  }

  void dropOfANameThatIsNotUtf8() {
    CreateForms();
    const std::string raw = Path("caf\xE9.nds");  // Latin-1, not valid UTF-8
    QVERIFY(WriteRom(raw, TitledRom(u"Cafe", "ACFE")));
    // The file keeps its name, so its size can be read through the same raw path afterwards.
    TrimSetup.RenameROM = false;
    // Each byte outside plain ASCII becomes a percent code, here %E9, and the slashes stay. A URL
    // made from a QString could not carry this byte, as it is no valid UTF-8 on its own.
    const QByteArray encoded = "file://" + QByteArray::fromStdString(raw).toPercentEncoding("/");
    Drop(form.get(), {QUrl::fromEncoded(encoded)});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
    QCOMPARE(SizeOfFile(raw), int64_t{0x4200});
  }

  void dropWithoutLocalFilesCallsNoHandler() {
    CreateForms();
    QSignalSpy hints(form.get(), &TfrmKavrel::hintChanged);
    Drop(form.get(), {QUrl("https://example.invalid/game.nds")});
    // No hint at all, not even a summary of zero files: the drop must not start a batch.
    QCOMPARE(hints.count(), 0);
    // Drag-enter is accepted for local files only.
    QMimeData web;
    web.setUrls({QUrl("https://example.invalid/game.nds")});
    QDragEnterEvent enterWeb(QPoint(80, 80), Qt::CopyAction, &web, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enterWeb);
    QVERIFY(!enterWeb.isAccepted());
    QMimeData local;
    // x.nds was never written. Whether the drag is accepted depends on the kind of URL, not on the
    // file being there; a missing file is reported by the batch.
    local.setUrls(Files({Path("x.nds")}));
    QDragEnterEvent enterLocal(QPoint(80, 80), Qt::CopyAction, &local, Qt::NoButton,
                               Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enterLocal);
    QVERIFY(enterLocal.isAccepted());
    // A source that offers only a move is refused: it would delete the files.
    QDragEnterEvent enterMove(QPoint(80, 80), Qt::MoveAction, &local, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enterMove);
    QVERIFY(!enterMove.isAccepted());
  }

  void errorBoxForAMissingDroppedFileAndTheProgramGoesOn() {
    CreateForms();
    QVERIFY(WriteRom(Path("c.nds"), TitledRom(u"Gamma", "ACCJ")));
    Drop(form.get(), Files({Path("gone.nds"), Path("c.nds")}));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(Q(Path("gone.nds"))), qPrintable(errors[0]));
    // Renaming is on by default, so a processed c.nds would now be called "Gamma (J).nds". The old
    // name shows that it was not reached.
    QVERIFY(Exists(Path("c.nds")));  // the batch ended at the missing file
    // The same window takes the next drop: an error ends its batch, not the program's work, and
    // nothing of the failed batch counts in the new summary.
    Drop(form.get(), Files({Path("c.nds")}));
    QCOMPARE(form->lblHint->text(), QString("1 of 1 ROM(s) trimmed."));
  }

  // A drop reads the DAT the settings name: one that cannot be read stops
  // the batch before any ROM is touched.
  void dropReadsTheSettingsDat() {
    CreateForms();
    QVERIFY(WriteRom(Path("c.nds"), TitledRom(u"Gamma", "ACCJ")));
    TrimSetup.RenameROM = true;
    // Set together with renaming. The file does not exist, so reading it fails, and the size
    // checked below proves that this happens before trimming starts.
    TrimSetup.DatFile = Path("no-such.dat");
    Drop(form.get(), Files({Path("c.nds")}));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("no-such.dat"), qPrintable(errors[0]));
    QCOMPARE(SizeOfFile(Path("c.nds")), int64_t{0x8000});
    TrimSetup.DatFile.clear();
  }

  void releaseOnTheCloseMark_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("closes");
    // (152, 7) is the lower left corner of the area that closes the window. The two rows after it
    // test the first column and the first row outside, x = 151 and y = 8. Points are in the
    // coordinates of the named control.
    QTest::newRow("152,7") << "ImageBG" << QPoint(152, 7) << int(Qt::LeftButton) << true;
    QTest::newRow("151,7") << "ImageBG" << QPoint(151, 7) << int(Qt::LeftButton) << false;
    QTest::newRow("152,8") << "ImageBG" << QPoint(152, 8) << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << "ImageBG" << QPoint(156, 3) << int(Qt::RightButton) << true;
    // lblHint starts at (5, 5): its (147, 2) is the background's (152, 7).
    QTest::newRow("label over the mark")
        << "lblHint" << QPoint(147, 2) << int(Qt::LeftButton) << true;
    QTest::newRow("label beside it") << "lblHint" << QPoint(146, 2) << int(Qt::LeftButton) << false;
    // The console starts at (5, 35), so (149, -30) is (154, 5) in the window, the centre of the
    // close mark. Even there a release that belongs to the console must not close the window.
    QTest::newRow("console has no release")
        << "ImageDrop" << QPoint(149, -30) << int(Qt::LeftButton) << false;
    // The gauge starts at (5, 140), so this is (154, 140) in the window: the right column, but far
    // below the mark.
    QTest::newRow("gauge") << "pbTrimProgress" << QPoint(149, 0) << int(Qt::LeftButton) << false;
  }

  void releaseOnTheCloseMark() {
    QFETCH(QString, control);
    QFETCH(QPoint, point);
    QFETCH(int, button);
    QFETCH(bool, closes);
    CreateForms();
    // The window has to be on screen, since the test tells closing from not closing by whether it
    // is still visible.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* target = form->findChild<QWidget*>(control);
    QVERIFY(target);
    QTest::mousePress(target, Qt::MouseButton(button), {}, point);
    QTest::mouseRelease(target, Qt::MouseButton(button), {}, point);
    QCOMPARE(form->isVisible(), !closes);
    // A right click can open the popup menu, and a menu left open would take the mouse events of
    // the next row.
    form->pmMain->hide();
  }

  void dragMovesTheWindowOnlyWithTheLeftButtonHeld() {
    CreateForms();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QPoint start = form->pos();
    QTest::mousePress(form->ImageBG, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(form->ImageBG, QPoint(70, 60));
    // From (50, 50) to (70, 60) is a step of (20, 10), and the window follows it. After that the
    // pointer is over (50, 50) of the moved window again, so the release below happens at that
    // point and adds no further movement.
    QCOMPARE(form->pos(), start + QPoint(20, 10));
    QTest::mouseRelease(form->ImageBG, Qt::LeftButton, {}, QPoint(50, 50));
    const QPoint after = form->pos();
    // The button is up by now, so the pointer's movement alone must not drag the window.
    QTest::mouseMove(form->ImageBG, QPoint(90, 90));
    QCOMPARE(form->pos(), after);
    // A press on the gauge never drags, not even once the pointer has left it.
    QTest::mousePress(form->pbTrimProgress, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(form->pbTrimProgress, QPoint(40, 5));
    QTest::mouseMove(form->ImageBG, QPoint(90, 60));
    QTest::mouseRelease(form->pbTrimProgress, Qt::LeftButton, {}, QPoint(40, 5));
    QCOMPARE(form->pos(), after);
  }

  void optionsDialogOkCancelAndDefault() {
    CreateForms();
    QCOMPARE(options->size(), QSize(575, 474));
    QCOMPARE(options->windowTitle(), QString("Options"));
    QCOMPARE(Tag(options.get()), 1000);
    QVERIFY(options->lblHeader1->font().bold());
    QCOMPARE(options->lblTrimAndCopy->text(), QString("\"Trim & Copy To\" final ROM destination:"));
    // The languages by their own names, sorted; stored by their English ones.
    QStringList shown;
    for (int i = 0; i < options->cbTitleLanguage->count(); ++i)
      shown << options->cbTitleLanguage->itemText(i);
    QCOMPARE(shown, (QStringList{"Deutsch", "English", "Español", "Français", "Italiano"}));

    // Written in lower case on purpose: the stored name is matched regardless of case. When OK
    // saves, it becomes "German", the spelling of the dialog's own list, while the box shows
    // "Deutsch".
    TrimSetup.RenameLang = "german";
    TrimSetup.UnicodeNames = true;
    TrimSetup.SecureTrim = false;
    TrimSetup.NamePattern = "%s-small.nds";
    TrimSetup.CopyDest = "/copies";
    // The values above were changed after the dialog was created, so showing it must load them
    // anew rather than use what it was made with.
    options->show();
    QCOMPARE(options->cbTitleLanguage->currentText(), QString("Deutsch"));
    QVERIFY(!options->cbSecureTrim->isChecked());
    QVERIFY(options->cbUnicodeNames->isChecked());
    QCOMPARE(options->edNewFilePattern->text(), QString("%s-small.nds"));
    QCOMPARE(options->edRomDest->text(), QString("/copies"));
    // This box reflects the entry in the desktop's menu, and none has been registered for this
    // test.
    QVERIFY(!options->cbRegisterContext->isChecked());

    // Cancel stores nothing, and the next showing shows the stored values.
    options->cbSecureTrim->setChecked(true);
    // Puts the default pattern into the edit only. TrimSetup keeps "%s-small.nds", as the check
    // after Cancel shows.
    QTest::mouseClick(options->btnDefaultPattern, Qt::LeftButton);
    QCOMPARE(options->edNewFilePattern->text(), QString("%s (trimmed).nds"));
    options->edRomDest->setText("");
    QTest::mouseClick(options->btnCancel, Qt::LeftButton);
    QVERIFY(!options->isVisible());
    QCOMPARE(TrimSetup.NamePattern, std::string("%s-small.nds"));
    options->show();
    QCOMPARE(options->edNewFilePattern->text(), QString("%s-small.nds"));

    // OK stores the texts as typed and saves.
    options->edRomDest->setText("  ");
    // Neither text is corrected or refused: the blanks are not trimmed off, and a pattern without
    // "%s" is stored as it is. Code that uses these settings has to cope with both.
    options->edNewFilePattern->setText("no placeholder.nds");
    options->cbSecureTrim->setChecked(true);
    options->cbUnicodeNames->setChecked(false);
    QTest::mouseClick(options->btnOK, Qt::LeftButton);
    QVERIFY(!options->isVisible());
    QVERIFY(!TrimSetup.UnicodeNames);
    QCOMPARE(TrimSetup.RenameLang, std::string("German"));
    QCOMPARE(TrimSetup.CopyDest, std::string("  "));
    QCOMPARE(TrimSetup.NamePattern, std::string("no placeholder.nds"));
    QVERIFY(TrimSetup.SecureTrim);
    const std::string saved = ReadAll(SettingsFile());
    QVERIFY(saved.find("RenameLang=German\r\n") != std::string::npos);
    QVERIFY(saved.find("NamePattern=no placeholder.nds\r\n") != std::string::npos);
    QVERIFY(saved.find("UnicodeNames=0\r\n") != std::string::npos);
    options->show();
    // Chosen by the name on display but stored as "French". The settings thus hold the English
    // names whatever the list shows.
    options->cbTitleLanguage->setCurrentIndex(options->cbTitleLanguage->findText("Français"));
    QTest::mouseClick(options->btnOK, Qt::LeftButton);
    QCOMPARE(TrimSetup.RenameLang, std::string("French"));

    // Browse: a chosen folder goes into the edit, a cancelled one changes nothing.
    options->show();
    // Answers with a folder only for the expected title. A wrong title would look like a cancelled
    // picker, and the edit would not change to "/picked".
    TfrmOptions::BrowseForFolder = [](const QString& title, const QString&) {
      return title == "Browse for .nds output directory" ? QString("/picked") : QString();
    };
    QTest::mouseClick(options->btnBrowse, Qt::LeftButton);
    QCOMPARE(options->edRomDest->text(), QString("/picked"));
    TfrmOptions::BrowseForFolder = [](const QString&, const QString&) { return QString(); };
    QTest::mouseClick(options->btnBrowse, Qt::LeftButton);
    QCOMPARE(options->edRomDest->text(), QString("/picked"));
    options->hide();
  }

  void optionsDialogNestingAndKeyboardOrder() {
    CreateForms();
    QCOMPARE(options->btnOK->parentWidget(), options->pnlFooter);
    QCOMPARE(options->btnOK->geometry(), QRect(382, 6, 90, 25));
    QCOMPARE(options->pnlFooter->geometry(), QRect(0, 435, 575, 39));
    QCOMPARE(options->cbRegisterContext->parentWidget(), options->gbShellIntegration);
    QCOMPARE(options->edRomDest->parentWidget(), options->gbTrimOptions);
    QCOMPARE(options->Image1->parentWidget(), options->pnlHeader);
    QCOMPARE(options->edNewFilePattern->text(), QString("%s (trimmed).nds"));
    QVERIFY(options->btnOK->isDefault() && !options->btnBrowse->isDefault());

    // The first field in keyboard order has the focus when the dialog
    // opens, and shows it; group boxes take no focus.
    options->show();
    QVERIFY(QTest::qWaitForWindowActive(options.get()));
    QCOMPARE(QApplication::focusWidget(), options->cbTitleLanguage);
    QVERIFY(options->testAttribute(Qt::WA_KeyboardFocusChange));
    for (auto* g : options->findChildren<QGroupBox*>()) QCOMPARE(g->focusPolicy(), Qt::NoFocus);
    // Tab walks the controls in this order and comes back round to OK.
    const QStringList expected{
        "cbUnicodeNames",    "cbSecureTrim",      "edRomDest", "btnBrowse", "edNewFilePattern",
        "btnDefaultPattern", "cbRegisterContext", "btnOK",     "btnCancel", "cbTitleLanguage"};
    QStringList walked;
    for (int i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, expected);
    options->hide();
  }

  void optionsDialogUnknownLanguageSavesEmpty() {
    CreateForms();
    // Not one of the five languages in the box, so nothing is selected. Pressing OK then stores an
    // empty name: a value the dialog cannot show is lost even if the user changed nothing.
    TrimSetup.RenameLang = "Japanese";
    options->show();
    QCOMPARE(options->cbTitleLanguage->currentIndex(), -1);
    QTest::mouseClick(options->btnOK, Qt::LeftButton);
    QCOMPARE(TrimSetup.RenameLang, std::string(""));
    QVERIFY(ReadAll(SettingsFile()).find("RenameLang=\r\n") != std::string::npos);
  }

  void optionsDialogRegistersTheShellEntry() {
    CreateForms();
    options->show();
    options->cbRegisterContext->setChecked(true);
    QTest::mouseClick(options->btnOK, Qt::LeftButton);
    // OK makes or removes the entry to match the box. Both directions are tested, and the box is
    // read again on a new showing to see that it follows the actual entry.
    QVERIFY(ContextMenuEntryExists());
    options->show();
    QVERIFY(options->cbRegisterContext->isChecked());
    options->cbRegisterContext->setChecked(false);
    QTest::mouseClick(options->btnOK, Qt::LeftButton);
    QVERIFY(!ContextMenuEntryExists());

    // A refused registration: the error box, settings saved, dialog still open.
    WriteAll(Path("blocker"), "not a folder");
    // The desktop entry belongs below this folder. As the path names a plain file, no folder can
    // be made under it and the registration has to fail.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Path("blocker")));
    options->show();
    options->cbRegisterContext->setChecked(true);
    options->edRomDest->setText("/kept");
    QTest::mouseClick(options->btnOK, Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QVERIFY(options->isVisible());
    // The settings reach the disk even though the registration failed, so the failure must not
    // hold back or undo the save. The dialog stays open for another try.
    QVERIFY(ReadAll(SettingsFile()).find("CopyDest=/kept\r\n") != std::string::npos);
    options->hide();
  }

  void translationByTagsFromAGermanFile() {
    CreateForms();
    MakeDir(Path("prog"));
    MakeDir(Path("prog/lang"));
    // The entries cover the rules of the format. Quotes around a value keep its outer blanks, a
    // doubled quote inside them stands for one, and [br] becomes a line break. A missing number,
    // such as the one for "Options...", leaves the built-in text.
    WriteAll(Path("prog/lang/de.lng"),
             "; German\r\n"
             "1000=Optionen\r\n"
             "9100=Verarbeite ROM %0:d von %1:d[br]%2:s...\r\n"
             "10102=Kürzen && Kopieren\r\n"
             "10108=Beenden\r\n"
             "10200=Ziehe NDS-Dateien & Ordner hierher.\r\n"
             "20203=\" Allgemein \"\r\n"
             "20211=\"\"\"Kürzen && Kopieren\"\" Ziel:\"\r\n"
             "20213=Übernehmen\r\n"
             "20216=Eintrag im Kontextmenü\r\n");
    // The callback applies the loaded texts to the forms. Until it has run, the controls still
    // show the earlier ones.
    LoadLanguage(
        *LanguageHandler, [] { TranslateForms(*LanguageHandler); }, Path("prog/"), "DEU");
    QCOMPARE(form->miExit->text(), QString("Beenden"));
    QCOMPARE(form->miTrimAndCopy->text(), QString("Kürzen && Kopieren"));
    QCOMPARE(form->lblHint->text(), QString("Ziehe NDS-Dateien & Ordner hierher."));
    QCOMPARE(form->windowTitle(), QString("NDS Pexaro"));      // never translated
    QCOMPARE(form->miOptions->text(), QString("Options..."));  // no entry: built-in text
    QCOMPARE(options->windowTitle(), QString("Optionen"));
    QCOMPARE(options->gbGeneralOptions->title(), QString(" Allgemein "));
    // The label shows one "&" for the file's "&&", while the menu item above keeps both, since a
    // menu needs them doubled to show one.
    QCOMPARE(options->lblTrimAndCopy->text(), QString("\"Kürzen & Kopieren\" Ziel:"));
    QCOMPARE(options->btnOK->text(), QString("Übernehmen"));
    QCOMPARE(options->cbRegisterContext->text(), QString("Eintrag im Kontextmenü"));
    QCOMPARE(StatusFormat, std::string("Verarbeite ROM %0:d von %1:d\r\n%2:s..."));
  }

  void commandLineBatchRunsInFormShow() {
    CreateForms();
    QVERIFY(WriteRom(Path("a.nds"), TitledRom(u"Alpha", "AAAE")));
    QVERIFY(WriteRom(Path("b.nds"), TitledRom(u"Beta", "ABBP", 0x4200)));
    WriteAll(Path("a.sav"), "save");
    // Takes the place of a drop: the paths given on the command line run as a batch when the
    // window is shown. The checks follow with no event loop in between, so the batch is over when
    // the call returns.
    form->FormShow({Path("a.nds"), Path("b.nds")});
    QCOMPARE(form->lblHint->text(), QString("1 of 2 ROM(s) trimmed."));
    QVERIFY(Exists(Path("Alpha (U).nds")));
    // The save file takes the new name along with its ROM; left behind as a.sav, it would no
    // longer match it.
    QVERIFY(Exists(Path("Alpha (U).sav")));
    // b.nds was already trimmed and is not counted in "1 of 2", but it is renamed all the same.
    QVERIFY(Exists(Path("Beta (E).nds")));
    QCOMPARE(form->pbTrimProgress->MaxValue(), 2);
    QCOMPARE(form->pbTrimProgress->Progress(), 2);
    QVERIFY(form->miLastBatch->isEnabled());
  }

  // Labels size themselves to their text in the font the system has (Tahoma is
  // rarely there, and its stand-ins are wider). The hint keeps its box and
  // fits its font to it: its text ends above the console picture and clear of
  // the close mark. Buttons, check boxes and group boxes keep their sizes.
  // The Xvfb script runs this in a real window at 100 % and 200 % too.
  void everyTextShowsInFull_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en.lng") << "ENU";
    QTest::newRow("de.lng") << "DEU";
    QTest::newRow("fr.lng") << "FRA";
    QTest::newRow("it.lng") << "ITA";
    QTest::newRow("es.lng") << "ESN";
    QTest::newRow("ja.lng") << "JPN";
  }

  void everyTextShowsInFull() {
    QFETCH(QString, language);
    CreateForms();
    options->FormCreate();  // the bold header, as at start-up
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const std::string folder = BuildFolder() + "/";
    const std::string file = LanguageFileName(language.toStdString(), folder);
    QVERIFY2(Exists(file), file.c_str());
    LoadLanguage(
        *LanguageHandler, [] { TranslateForms(*LanguageHandler); }, folder, language.toStdString());
    QCOMPARE(options->btnCancel->text(), Q(LanguageHandler->GetString(20214)));

    QStringList cut;
    const std::pair<QWidget*, const ui::FormLayout*> forms[] = {
        {form.get(), &ui::DropWindowForm()}, {options.get(), &ui::OptionsDialogForm()}};
    for (const auto& [window, layout] : forms)
      for (const ui::ControlLayout& c : layout->controls) {
        if (c.kind != ui::ControlKind::kLabel) continue;
        auto* label = window->findChild<QLabel*>(c.name);
        QVERIFY(label);
        QCOMPARE(label->pos(), QPoint(c.left, c.top));
        if (!label->parentWidget()->rect().contains(label->geometry()))
          cut << QString("%1 reaches out of its parent").arg(c.name);
        if (!label->wordWrap()) {
          cut << Cut(label, label->text(), label->width(), label->height());
          continue;
        }
        QCOMPARE(label->geometry(), QRect(c.left, c.top, c.width, c.height));
        // The hint over the batch's texts too: the status line with the
        // widest title a ROM header holds, and the summary.
        const QString status =
            QString::fromLocal8Bit(platform::Format(StatusFormat, {int64_t{1000}, int64_t{1000},
                                                                   std::string("WWWWWWWWWWWW")})
                                       .c_str());
        for (const QString& text :
             {label->text(), status, QString("1000 of 1000 ROM(s) trimmed.")}) {
          form->SetHint(text.toLocal8Bit().toStdString());
          const QRect room = label->contentsRect();
          const QRect drawn =
              QFontMetrics(label->font(), label)
                  .boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, label->text())
                  .translated(label->pos());
          const QString what = QString("%1 \"%2\" at %3 px, drawn in %4,%5 %6x%7")
                                   .arg(c.name, label->text())
                                   .arg(label->font().pixelSize())
                                   .arg(drawn.x())
                                   .arg(drawn.y())
                                   .arg(drawn.width())
                                   .arg(drawn.height());
          if (!room.translated(label->pos()).contains(drawn)) cut << what + ": cut";
          if (drawn.bottom() >= ui::kConsoleTop) cut << what + ": over the console";
          if (drawn.right() >= 150) cut << what + ": at the close mark";
          // Only a status line with a title of the widest letters may take
          // the sizes kept for fonts wider than the windows' own.
          const bool worst = text == status;
          if (label->font().pixelSize() <
              (worst ? ui::kHintLeastFontPixels : ui::kHintMinFontPixels))
            cut << what + ": too small";
          // A summary takes one line.
          if (text.startsWith("1000 of") &&
              2 * drawn.height() > 3 * QFontMetrics(label->font(), label).height())
            cut << what + ": on more than one line";
        }
      }
    // Controls of fixed size: the text within the frame of a button, beside
    // the box of a check box, in the top line of a group box.
    const int frame = options->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int box = options->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                    options->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (auto* b : options->findChildren<QPushButton*>())
      cut << Cut(b, b->text(), b->width() - 2 * frame, b->height() - 2 * frame);
    for (auto* b : options->findChildren<QCheckBox*>())
      cut << Cut(b, b->text(), b->width() - box, b->height());
    for (auto* g : options->findChildren<QGroupBox*>())
      cut << Cut(g, g->title(), g->width() - 2 * frame, g->height());
    cut.removeAll(QString());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
  }

  // Qt's own texts (the pickers, the buttons of message boxes) speak the
  // language the window's texts are chosen in. The locale is read once per
  // process: each language's check runs in a copy of this program started
  // with that locale.
  void qtOwnTextsSpeakTheWindowsLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");    // the language file chosen
    QTest::addColumn<QString>("cancel");  // a message box's button
    QTest::addColumn<QString>("folder");  // the file picker's "Directory:"
    // Some regions are not the usual one for the language, such as de_AT and fr_CA: the language
    // must decide alone, and the short code is the same.
    QTest::newRow("de") << "de_AT.UTF-8" << "de" << "Abbrechen" << "Verzeichnis:";
    QTest::newRow("fr") << "fr_CA.UTF-8" << "fr" << "Annuler" << "Dossier :";
    QTest::newRow("it") << "it_IT.UTF-8" << "it" << "Annulla" << "Cartella:";
    QTest::newRow("es") << "es_MX.UTF-8" << "es" << "Cancelar" << "Directorio:";
    QTest::newRow("ja") << "ja_JP.UTF-8" << "ja" << "キャンセル" << "ディレクトリ:";
  }

  void qtOwnTextsSpeakTheWindowsLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, code);
    QFETCH(QString, cancel);
    QFETCH(QString, folder);
    // The variable tells the two roles apart. Without it this process is the parent, which starts
    // the copy and judges its result; the copy finds its own locale there and goes on to the
    // checks.
    if (qEnvironmentVariable("NDST_LOCALE_CHILD") != locale) {
      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("NDST_LOCALE_CHILD", locale);
      // LC_ALL outranks the other locale variables. LANGUAGE is removed because, if set, it could
      // still put another language first for texts.
      env.insert("LC_ALL", locale);
      env.insert("LANG", locale);
      env.remove("LANGUAGE");
      env.insert("QT_QPA_PLATFORM", "offscreen");
      child.setProcessEnvironment(env);
      child.setProcessChannelMode(QProcess::MergedChannels);
      // "Function:row" makes the copy run this one row, not the whole set of tests.
      const QString test = QString("qtOwnTextsSpeakTheWindowsLanguage:") + QTest::currentDataTag();
      child.start(QCoreApplication::applicationFilePath(), {test});
      QVERIFY(child.waitForFinished(60000));
      const QString output = QString::fromLocal8Bit(child.readAll());
      QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
               qPrintable(output));
      // The exit code alone is not enough, since a run in which the row was skipped also ends with
      // 0. The line with PASS shows that the checks really ran.
      QVERIFY2(output.contains(QString("PASS   : TestWindow::qtOwnTextsSpeakTheWindowsLanguage(") +
                               QTest::currentDataTag() + ")"),
               qPrintable(output));
      return;
    }
    const QString file =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" + code + ".qm";
    QVERIFY2(QFile::exists(file), qPrintable(file + " is missing (qt6-translations-l10n)"));
    // The window's own texts are chosen by this code, Qt's by the process locale. Only if both
    // agree do the window and its pickers speak one language.
    QCOMPARE(Q(LanguageCode(GetLocaleString(LOCALE_SABBREVLANGNAME))), code);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Directory:"), folder);
  }

  void commandLineOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("qtArgc");  // argv[0] and the arguments before "--"
    QTest::addColumn<QStringList>("afterOptions");
    const int run = int(TCommandLine::Action::kRun), help = int(TCommandLine::Action::kHelp),
              version = int(TCommandLine::Action::kVersion),
              usage = int(TCommandLine::Action::kUsageError);
    QTest::newRow("none") << QStringList{} << run << 1 << QStringList{};
    QTest::newRow("files") << QStringList{"a.nds", "b.nds", "-"} << run << 4 << QStringList{};
    // Five arguments and the program name make 6. "fusion" is the value of -style and not a file,
    // and all of them are left for Qt to read.
    QTest::newRow("Qt's options") << QStringList{"-style", "fusion", "a.nds", "--platform=xcb",
                                                 "-reverse"}
                                  << run << 6 << QStringList{};
    QTest::newRow("the command line's option") << QStringList{"--no-rename", "a.nds"} << usage
                                               << 3 << QStringList{};
    QTest::newRow("a name like an option") << QStringList{"a.nds", "-b.nds"} << usage << 3
                                           << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << help << 1 << QStringList{};
    QTest::newRow("-h after a file") << QStringList{"a.nds", "-h"} << help << 3 << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << version << 2 << QStringList{};
    // The first of the two options decides, so --help after -V has no effect.
    QTest::newRow("-V") << QStringList{"-V", "--help"} << version << 3 << QStringList{};
    // Qt gets two entries, the program name and a.nds. The first "--" belongs to neither part; the
    // second is an ordinary name, as are --help and -V after it.
    QTest::newRow("-- ends options") << QStringList{"a.nds", "--", "--help", "--", "-V"} << run << 2
                                     << QStringList{"--help", "--", "-V"};
    QTest::newRow("-- alone") << QStringList{"--"} << run << 1 << QStringList{};
  }

  void commandLineOptions() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(int, qtArgc);
    QFETCH(QStringList, afterOptions);
    // Owns the text that argv points to. The pointers are taken once the list is complete, and the
    // list is not changed while they are in use.
    std::vector<QByteArray> bytes{"ndstolvane"};
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes) argv.push_back(b.constData());
    const TCommandLine line = ParseCommandLine(int(argv.size()), argv.data());
    QCOMPARE(int(line.action), action);
    // For help, version and usage errors only the action is compared; the counts given in those
    // rows are not checked.
    if (action != int(TCommandLine::Action::kRun)) return;
    QCOMPARE(line.qtArgc, qtArgc);
    QStringList after;
    for (const std::string& a : line.afterOptions) after << QString::fromStdString(a);
    QCOMPARE(after, afterOptions);
  }

  // An option the window does not know is never taken for a file to trim.
  void unknownOptionIsAUsageErrorAndTrimsNothing() {
    const std::string rom = *dir / "tile.nds";
    QVERIFY(WriteRom(rom, TitledRom(u"Tile Garden", "ATGE")));
    // Starts the real program in a process of its own, with a valid ROM next to the option. Exit
    // code 2 stands for wrong usage, and the ROM's size must still be the 0x8000 bytes it had.
    const RunResult r = RunProgram(BuildFolder() + "/ndstolvane", {"--no-rename", rom});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.find("'--no-rename'") != std::string::npos, r.err.c_str());
    QCOMPARE(SizeOfFile(rom), int64_t{0x8000});
  }

  // As Linux programs do: on standard output, exit 0, and without a display.
  void helpAndVersionOnStandardOutput() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY"),
                     wayland = qgetenv("WAYLAND_DISPLAY");
    // With neither a platform nor a display named, a program that set up its window system first
    // would fail here. The options have to be answered before that.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    const RunResult help = RunProgram(BuildFolder() + "/ndstolvane", {"--help"});
    const RunResult version = RunProgram(BuildFolder() + "/ndstolvane", {"--version"});
    const RunResult cli = RunProgram(BuildFolder() + "/ndstolvane-cli", {"--version"});
    // Restored ahead of the checks, because a failing check leaves the function at once and the
    // later tests need these values. The platform is put back without a test since main() made
    // sure it is set; the displays may have been absent, and an empty value is not the same as
    // none.
    qputenv("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty()) qputenv("DISPLAY", display);
    if (!wayland.isEmpty()) qputenv("WAYLAND_DISPLAY", wayland);

    QVERIFY2(help.exitCode == 0 && help.err.empty(), (help.out + help.err).c_str());
    // rfind() with position 0 can match only at the start, so this asks whether the output begins
    // with the usage line.
    QVERIFY2(help.out.rfind("Usage: ndstolvane [OPTION]... [--] [ROM]...\n", 0) == 0,
             help.out.c_str());
    QVERIFY(help.out.find("--version") != std::string::npos);
    // The project's version, as the command-line program has it.
    QVERIFY2(version.exitCode == 0 && version.err.empty(), (version.out + version.err).c_str());
    QCOMPARE(cli.out.rfind("ndstolvane-cli ", 0), size_t{0});
    // "ndstolvane-cli " has 15 characters. What follows them, the version and the line end, must
    // be the same for both programs.
    QCOMPARE(Q(version.out), "ndstolvane " + Q(cli.out.substr(15)));
  }

  // The captions as the window system gets them: Qt adds nothing to them.
  // Under X (the Xvfb script runs this with NDST_EXPECT_PLATFORM=xcb) they are
  // read back from the windows' properties.
  void windowTitlesAsTheWindowSystemShowsThem() {
    const QString expectedPlatform = qEnvironmentVariable("NDST_EXPECT_PLATFORM");
    // When the script names a platform, running on another one is a failure. Otherwise the part
    // for X below would be left out without notice.
    if (!expectedPlatform.isEmpty()) QCOMPARE(QGuiApplication::platformName(), expectedPlatform);
    CreateForms();
    form->show();
    options->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(QTest::qWaitForWindowExposed(options.get()));
    const std::pair<QWidget*, QString> windows[] = {{form.get(), "NDS Pexaro"},
                                                    {options.get(), "Options"}};
    for (const auto& [window, title] : windows) {
      QCOMPARE(window->windowHandle()->title(), title);
      if (QGuiApplication::platformName() != "xcb") continue;
      QProcess xprop;
      // Asks for the old and the newer property for the title, hence the two lines expected below.
      // This reads what is stored with the window, not what Qt believes it has set.
      xprop.start("xprop", {"-id", QString::number(window->winId()), "WM_NAME", "_NET_WM_NAME"});
      QVERIFY2(xprop.waitForFinished(10000) && xprop.exitCode() == 0,
               qPrintable("xprop (x11-utils): " + xprop.errorString()));
      const QStringList lines =
          QString::fromUtf8(xprop.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
      QCOMPARE(lines.size(), 2);
      // Looks at the end of the line only, as the type of the property stands before the equals
      // sign. The closing quote right after the title means that nothing was appended to it.
      for (const QString& line : lines)
        QVERIFY2(line.endsWith(" = \"" + title + "\""), qPrintable(line));
    }
    options->hide();
  }

  void optionsDialogOpensCentredOnTheScreenEscCancelsEnterIsOk() {
    CreateForms();
    form->show();
    form->move(0, 0);  // the drop window in a corner: the dialog is not centred on it
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TrimSetup.NamePattern = "%s-small.nds";
    options->show();
    QVERIFY(QTest::qWaitForWindowActive(options.get()));
    const QPoint centre = options->screen()->availableGeometry().center();
    QVERIFY2((options->frameGeometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QString("%1,%2")
                            .arg(options->frameGeometry().center().x())
                            .arg(options->frameGeometry().center().y())));
    // Still above the always-on-top drop window: the window system keeps a
    // dialog over the window it belongs to.
    QCOMPARE(options->windowHandle()->transientParent(), form->windowHandle());

    // Esc cancels, as the close box does; Enter in a field is OK, on a
    // button it presses that button.
    options->edNewFilePattern->setText("typed.nds");
    options->edNewFilePattern->setFocus();
    QTest::keyClick(options->edNewFilePattern, Qt::Key_Escape);
    QVERIFY(!options->isVisible());
    QCOMPARE(options->result(), int(QDialog::Rejected));
    QCOMPARE(TrimSetup.NamePattern, std::string("%s-small.nds"));
    options->show();
    QVERIFY(QTest::qWaitForWindowActive(options.get()));
    QVERIFY(options->close());
    QCOMPARE(options->result(), int(QDialog::Rejected));
    options->show();
    QVERIFY(QTest::qWaitForWindowActive(options.get()));
    options->btnDefaultPattern->setFocus();
    QTest::keyClick(options->btnDefaultPattern, Qt::Key_Return);
    QVERIFY(options->isVisible());
    QCOMPARE(options->edNewFilePattern->text(), QString("%s (trimmed).nds"));
    options->edNewFilePattern->setText("typed.nds");
    options->edNewFilePattern->setFocus();
    QTest::keyClick(options->edNewFilePattern, Qt::Key_Return);
    QVERIFY(!options->isVisible());
    QCOMPARE(options->result(), int(QDialog::Accepted));
    QCOMPARE(TrimSetup.NamePattern, std::string("typed.nds"));
  }

  // A right-click during a batch opens the menu inside the batch's event
  // processing; no further file is trimmed until the menu closes.
  void popupMenuHoldsTheBatchUntilItCloses() {
    CreateForms();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TrimSetup.RenameROM = false;
    const std::vector<std::string> roms{Path("a.nds"), Path("b.nds"), Path("c.nds")};
    for (const std::string& rom : roms) QVERIFY(WriteRom(rom, TitledRom(u"Alpha", "AAAE")));
    const int64_t untrimmed = SizeOfFile(roms[0]);
    // Counts the files that have become smaller than at the start. Renaming is off, so the paths
    // stay valid throughout.
    auto trimmed = [&] {
      int n = 0;
      for (const std::string& rom : roms) n += SizeOfFile(rom) < untrimmed;
      return n;
    };

    QStringList hints;
    bool clicked = false, checked = false, menuShown = false;
    int trimmedWhileOpen = -1;
    QStringList hintsWhileOpen;
    connect(form.get(), &TfrmKavrel::hintChanged, this, [&](const QString& text) {
      hints << text;
      // Hints come for each file and each result; only the first one may trigger the click.
      if (clicked) return;
      clicked = true;
      // Armed before the click is posted. It has to fire inside the menu's own loop, because
      // closing the menu is what lets the batch go on. What it sees is stored and checked at the
      // end, outside the callback.
      QTimer::singleShot(300, this, [&] {
        menuShown = form->pmMain->isVisible();
        trimmedWhileOpen = trimmed();
        hintsWhileOpen = hints;
        checked = true;
        form->pmMain->close();
      });
      const QPointF at(80, 80);
      const QPointF global = form->ImageBG->mapToGlobal(at);
      // Posted, not sent: the click must arrive when the batch processes its events, as a real one
      // would, and not in the middle of this signal. The event queue takes over the events and
      // deletes them.
      QCoreApplication::postEvent(
          form->ImageBG, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::RightButton,
                                         Qt::RightButton, {}));
      QCoreApplication::postEvent(
          form->ImageBG, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::RightButton,
                                         Qt::NoButton, {}));
    });
    Drop(form.get(), Files({roms[0], roms[1], roms[2]}));
    QTRY_VERIFY(checked);  // the timer must not outlive this test
    QVERIFY(menuShown);
    // The first status line is out, but no file has shrunk after 300 ms, so the open menu does
    // hold the batch. The count of 3 below shows that it then runs to its end.
    QCOMPARE(trimmedWhileOpen, 0);
    QCOMPARE(hintsWhileOpen, QStringList{"Processing ROM 1 of 3\nTILEGARDEN..."});
    QCOMPARE(trimmed(), 3);
    QCOMPARE(hints.last(), QString("3 of 3 ROM(s) trimmed."));
  }

  // "Trim files..." and "Trim a folder...": the system's pickers, then the
  // batch a drop of the same paths would run, with the menu's settings.
  void filePickerTrimsWhatWasChosenAsADrop() {
    CreateForms();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Chosen in the menu, so that the batch started by the picker can be seen to follow the
    // current mode.
    form->miNewFileTrim->trigger();
    MakeDir(Path("roms"));
    QVERIFY(WriteRom(Path("roms/a.nds"), TitledRom(u"Alpha", "AAAE")));
    QVERIFY(WriteRom(Path("roms/b.NDS"), TitledRom(u"Beta", "ABBP")));
    QVERIFY(WriteRom(Path("roms/c.nds"), TitledRom(u"Gamma", "ACCJ")));
    QFileDialog* picker = nullptr;
    // Armed before trigger(), which does not return until the picker closes. Several names are
    // typed in quotes, separated by blanks, as Qt's file dialog expects. The upper-case extension
    // of the second must be accepted as well.
    AnswerPicker(Q(Path("roms")), "\"a.nds\" \"b.NDS\"", true, &picker);
    form->miTrimFiles->trigger();
    QVERIFY(picker);
    // The batch may start only after trigger() has returned, so the test runs the event loop until
    // the summary appears.
    QTRY_COMPARE(form->lblHint->text(), QString("2 of 2 ROM(s) trimmed."));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
    // New-file trim, renamed: the sources stay as they were.
    QCOMPARE(SizeOfFile(Path("roms/Alpha (U).nds")), int64_t{0x4200});
    QCOMPARE(SizeOfFile(Path("roms/Beta (E).nds")), int64_t{0x4200});
    QCOMPARE(SizeOfFile(Path("roms/a.nds")), int64_t{0x8000});
    // c.nds lies in the same folder but was not chosen; a picker that trimmed the whole folder
    // would be caught here.
    QVERIFY(!Exists(Path("roms/Gamma (J).nds")));
    QVERIFY(form->miLastBatch->isEnabled());
  }

  // Their titles and the file type in the window's language.
  void pickersSpeakTheWindowsLanguage() {
    CreateForms();
    QFileDialog* picker = nullptr;
    QString title;
    QStringList filters;
    int mode = -1;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer->stop();
      picker = dialog;
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      mode = dialog->fileMode();
      dialog->reject();
    });
    timer->start(20);
    form->miTrimFiles->trigger();
    QVERIFY(picker);
    QCOMPARE(title, QString("Choose the ROMs to trim"));
    QCOMPARE(filters, (QStringList{"NDS ROM images (*.nds *.NDS)", "All files (*)"}));
    QCOMPARE(mode, int(QFileDialog::ExistingFiles));

    // In the window's language.
    LoadLanguage(
        *LanguageHandler, [] { TranslateForms(*LanguageHandler); }, BuildFolder() + "/", "FRA");
    QCOMPARE(form->miTrimFolder->text(), QString("Réduire un dossier..."));
    picker = nullptr;
    timer->start(20);
    form->miTrimFolder->trigger();
    QVERIFY(picker);
    delete timer;
    QCOMPARE(title, QString("Choisir un dossier de ROM à réduire"));
    QCOMPARE(mode, int(QFileDialog::Directory));
  }

  void folderPickerTrimsTheFolderByTheMenusSettings() {
    CreateForms();
    // The mark is on after a first start, so one click switches it off. The check that follows
    // makes sure of that before the batch depends on it.
    form->miIncludeSubDirs->trigger();  // off: the subfolder stays as it is
    QVERIFY(!TrimSetup.IncludeSubDirs);
    MakeDir(Path("roms"));
    MakeDir(Path("roms/sub"));
    QVERIFY(WriteRom(Path("roms/a.nds"), TitledRom(u"Alpha", "AAAE")));
    QVERIFY(WriteRom(Path("roms/sub/b.nds"), TitledRom(u"Beta", "ABBP")));
    WriteAll(Path("roms/a.sav"), "save");
    QFileDialog* picker = nullptr;
    AnswerPicker(Q(Path("")), "roms", true, &picker);
    form->miTrimFolder->trigger();
    QVERIFY(picker);
    // "1 of 1" shows that the ROM in the subfolder was not even counted, and its size below that
    // it was not touched.
    QTRY_COMPARE(form->lblHint->text(), QString("1 of 1 ROM(s) trimmed."));
    QCOMPARE(SizeOfFile(Path("roms/Alpha (U).nds")), int64_t{0x4200});
    QCOMPARE(ReadAll(Path("roms/Alpha (U).sav")), std::string("save"));
    QCOMPARE(SizeOfFile(Path("roms/sub/b.nds")), int64_t{0x8000});
  }

  // A cancelled picker runs no batch and changes nothing.
  void cancelledPickersChangeNothing() {
    CreateForms();
    QVERIFY(WriteRom(Path("a.nds"), TitledRom(u"Alpha", "AAAE")));
    QSignalSpy hints(form.get(), &TfrmKavrel::hintChanged);
    for (QAction* item : {form->miTrimFiles, form->miTrimFolder}) {
      QFileDialog* picker = nullptr;
      // The file picker gets a valid name before it is cancelled, so the name typed must have no
      // effect either.
      AnswerPicker(Q(Path("")), item == form->miTrimFiles ? "a.nds" : "", false, &picker);
      item->trigger();
      QVERIFY(picker);
    }
    // A batch that was wrongly queued would run here, before the absence of hints is checked.
    QCoreApplication::processEvents();
    QCOMPARE(hints.count(), 0);
    QVERIFY(!form->miLastBatch->isEnabled());
    QCOMPARE(SizeOfFile(Path("a.nds")), int64_t{0x8000});
    QVERIFY(!Exists(Path("Alpha (U).nds")));
  }

  // The keyboard's menu key opens the menu: its commands without a mouse.
  void menuKeyOpensTheMenu() {
    CreateForms();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    bool shown = false;
    // Closes the menu again, since the event sent below is to be handled while the menu runs its
    // own loop. The result is checked right after sendEvent(), so the handler has to return only
    // once the menu is closed.
    QTimer::singleShot(100, this, [&] {
      shown = form->pmMain->isVisible();
      form->pmMain->close();
    });
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), form->mapToGlobal(QPoint()));
    QCoreApplication::sendEvent(form.get(), &key);
    QVERIFY(shown);
    QVERIFY(key.isAccepted());
  }

  // Without a mouse: the menu key opens the menu, Enter on "Options..."
  // the dialog with the focus in its first field; Tab reaches the copy
  // folder, Esc leaves everything as it was, Enter is OK. The Xvfb script
  // runs this in a real window too.
  void keyboardAloneSetsTheOptions() {
    CreateForms();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TrimSetup.CopyDest = "/kept";
    for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
      QString first;
      QTimer::singleShot(100, this, [&] {
        QVERIFY(form->pmMain->isVisible());
        form->pmMain->setActiveAction(form->miOptions);
        QTest::keyClick(form->pmMain, Qt::Key_Return);
      });
      QTimer::singleShot(500, this, [&] {
        QVERIFY(options->isVisible());
        first = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "";
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* field = QApplication::focusWidget();
        QCOMPARE(field, static_cast<QWidget*>(options->edRomDest));
        options->edRomDest->selectAll();
        QTest::keyClicks(field, "/typed");
        QTest::keyClick(field, answer);
      });
      QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), form->mapToGlobal(QPoint()));
      QCoreApplication::sendEvent(form.get(), &key);
      QTRY_VERIFY(!options->isVisible());
      QCOMPARE(first, QString("cbTitleLanguage"));
      QCOMPARE(TrimSetup.CopyDest, std::string(answer == Qt::Key_Escape ? "/kept" : "/typed"));
    }
  }

  // What a screen reader finds, through Qt's accessibility interfaces: the
  // options' fields named after their labels, in the window's language;
  // every control that takes the focus named; the gauge a progress bar with
  // its value and the status line as its description; the close mark a
  // button named "Close" that closes the window when pressed.
  void screenReadersFindNamesAndRoles() {
    CreateForms();
    const auto reader = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
    const auto name = [&](QWidget* w) { return reader(w)->text(QAccessible::Name); };
    for (const char* language : {"ENU", "DEU"}) {
      if (QString(language) == "DEU")
        LoadLanguage(
            *LanguageHandler, [] { TranslateForms(*LanguageHandler); }, BuildFolder() + "/", "DEU");
      QCOMPARE(name(options->edRomDest), options->lblTrimAndCopy->text().remove('&'));
      QCOMPARE(name(options->edNewFilePattern), options->lblNewFileTrim->text().remove('&'));
      QCOMPARE(name(options->cbTitleLanguage), options->lblGameTitleLang->text());
      QCOMPARE(reader(options->cbTitleLanguage)->role(), QAccessible::ComboBox);
      QCOMPARE(reader(options->edRomDest)->role(), QAccessible::EditableText);
      for (QWidget* w : options->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
          QVERIFY2(!name(w).isEmpty(), qPrintable(w->objectName()));
      QWidget* mark = form->findChild<QWidget*>(kCloseMarkObject);
      QVERIFY(mark);
      QCOMPARE(reader(mark)->role(), QAccessible::Button);
      QCOMPARE(name(mark), QString(QString(language) == "DEU" ? "Schließen" : "Close"));
      QCOMPARE(name(form->pbTrimProgress),
               QString(QString(language) == "DEU" ? "Fortschritt" : "Progress"));
    }

    QAccessibleInterface* gauge = reader(form->pbTrimProgress);
    QCOMPARE(gauge->role(), QAccessible::ProgressBar);
    QVERIFY(WriteRom(Path("a.nds"), TitledRom(u"Alpha", "AAAE")));
    Drop(form.get(), Files({Path("a.nds")}));
    QAccessibleValueInterface* value = gauge->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 1);
    QCOMPARE(value->maximumValue().toInt(), 1);
    QCOMPARE(gauge->text(QAccessible::Description), form->lblHint->text());

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QAccessibleActionInterface* press =
        reader(form->findChild<QWidget*>(kCloseMarkObject))->actionInterface();
    QVERIFY(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!form->isVisible());
  }

  void aboutTextHasItsFixedLines() {
    const QStringList lines = TfrmKavrel::AboutText().split("\r\n");
    QCOMPARE(lines.first(), QString("NDS Kavrel v1.02a"));
    QVERIFY(lines[1].startsWith("Build 20080214 alias "));
    QVERIFY(lines.contains("This is Freeware, use it at your own risk!"));
    // The thanks, each followed by those thanked; "&&" of the text shows as "&".
    const int help = lines.indexOf("Thanks to following people for their help & suggestions:");
    const int art = lines.indexOf("Thanks to the following people for their grafics skills:");
    QVERIFY(help > 0 && art > help + 2);
    QVERIFY(!lines[help + 1].isEmpty() && lines[help + 2].isEmpty());
    QVERIFY(!lines[art + 1].isEmpty() && lines[art + 2].isEmpty());
    QCOMPARE(lines[lines.size() - 3],
             QString("Additional informations can be found in the README"));
    // Then the program's own version, the one --version prints.
    QCOMPARE(lines.last(),
             "NDS Tolvane " + QString::fromStdString(VersionText()).section(' ', 1).trimmed());
  }
};

int main(int argc, char** argv) {
  // Has to happen before the application object is made, as that is when Qt picks its platform. A
  // value already set is kept, so a script can run the same tests in a real window.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  TestWindow test;
  // The result is 0 only if no test failed. The parent in qtOwnTextsSpeakTheWindowsLanguage relies
  // on this when it judges its copy.
  return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
