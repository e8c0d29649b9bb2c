#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest/QTest>

#include "platform/runtime/filenames.h"
#include "platform/ui/dialogs.h"
#include "tests/common/testutil.h"

using namespace ombrix::ui;
using ombrix::decodeFileName;

TEST(Dialogs, AnswererRecordsMessageAndInputBoxes) {
  ScriptedAnswerer answers;
  answers.pushButton(idNo).pushText(QStringLiteral("2.9"));

  EXPECT_EQ(messageBox(QStringLiteral("Save changes?"), mbYesNoCancel + mbQuestion + mbDefaultButton2,
                       QStringLiteral("Notice")),
            idNo);
  const std::optional<QString> page =
      inputBox(QStringLiteral("Enter page number."), QStringLiteral("Go to Page"), QStringLiteral("1"));
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, QStringLiteral("2.9"));

  ASSERT_EQ(answers.requests().size(), 2);
  const DialogRequest &box = answers.requests()[0];
  EXPECT_EQ(box.kind, DialogKind::MessageBox);
  EXPECT_EQ(box.text, QStringLiteral("Save changes?"));
  EXPECT_EQ(box.title, QStringLiteral("Notice"));
  EXPECT_EQ(box.buttonSet(), mbYesNoCancel);
  EXPECT_EQ(box.icon(), mbQuestion);
  EXPECT_EQ(box.defaultButton(), mbDefaultButton2);
  const DialogRequest &input = answers.requests()[1];
  EXPECT_EQ(input.kind, DialogKind::InputBox);
  EXPECT_EQ(input.text, QStringLiteral("Enter page number."));
  EXPECT_EQ(input.title, QStringLiteral("Go to Page"));
  EXPECT_EQ(input.defaultText, QStringLiteral("1"));
  EXPECT_EQ(answers.unscripted(), 0);
}

// A request the script does not cover is answered as a user closing the dialog would.
TEST(Dialogs, UnscriptedRequestsAreCancelled) {
  ScriptedAnswerer answers;
  struct Case {
    int32_t style;
    int32_t expected;
  };
  for (const Case &c : {Case{mbOKOnly + mbCritical, idOK}, Case{mbOKCancel, idCancel},
                        Case{mbAbortRetryIgnore, idAbort}, Case{mbYesNoCancel, idCancel},
                        Case{mbYesNo, idNo}, Case{mbRetryCancel, idCancel}}) {
    EXPECT_EQ(messageBox(QStringLiteral("x"), c.style), c.expected) << c.style;
  }
  EXPECT_FALSE(inputBox(QStringLiteral("p")));
  EXPECT_FALSE(folderDialog(QStringLiteral("/tmp")));
  EXPECT_FALSE(openFileDialog({}));
  EXPECT_FALSE(colorDialog({}));
  EXPECT_EQ(answers.unscripted(), 10);
}

TEST(Dialogs, AnswererIsRestoredAfterScope) {
  testutil::RealDialogs real;
  EXPECT_FALSE(hasAnswerer());
  {
    ScriptedAnswerer outer;
    {
      ScriptedAnswerer inner;
      inner.pushButton(idRetry);
      EXPECT_EQ(messageBox(QStringLiteral("a"), mbRetryCancel), idRetry);
    }
    outer.pushButton(idYes);
    EXPECT_EQ(messageBox(QStringLiteral("b"), mbYesNo), idYes);
    EXPECT_EQ(outer.requests().size(), 1);
  }
  EXPECT_FALSE(hasAnswerer());
}

TEST(Dialogs, FileFolderFontColourAndUrlRequests) {
  ScriptedAnswerer answers;
  answers.push(DialogAnswer::withFiles({"/a/b.png", "/a/c.png"}, 2));
  answers.push(DialogAnswer::withFiles({"/a/out.jpg", "/ignored"}));
  answers.push(DialogAnswer::withFolder("/pictures"));
  FontChoice big;
  big.name = "DejaVu Sans";
  big.size = 72;
  big.color = 0xFF;
  big.underline = true;
  answers.push(DialogAnswer::withFont(big));
  DialogAnswer colour = DialogAnswer::withColor(0x00123456);
  colour.customColors = QList<uint32_t>(16, 0x00ABCDEF);
  answers.push(colour);
  answers.push(DialogAnswer::opened());

  FileDialogRequest open;
  open.title = "Open";
  open.filters = {{"All Files (*.*)", {"*.*"}}, {"PNG", {"*.png"}}};
  open.multiSelect = true;
  auto opened = openFileDialog(open);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->files, (QStringList{"/a/b.png", "/a/c.png"}));
  EXPECT_EQ(opened->filterIndex, 2);

  FileDialogRequest save;
  save.filterIndex = 1;
  auto saved = saveFileDialog(save);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->files, QStringList{"/a/out.jpg"});  // a save gives exactly one file
  EXPECT_EQ(saved->filterIndex, 1);                    // unchanged when the answer gives none

  EXPECT_EQ(folderDialog("/start", "Select a folder").value_or(""), "/pictures");

  // Size limits hold even when the answer ignores them; without effects the colour and
  // underline stay as they were.
  FontDialogRequest fontRequest;
  fontRequest.minSize = 8;
  fontRequest.maxSize = 36;
  auto font = fontDialog(fontRequest);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->size, 36);
  EXPECT_EQ(font->name, "DejaVu Sans");
  EXPECT_EQ(font->color, 0u);
  EXPECT_FALSE(font->underline);

  QList<uint32_t> custom(16, 0xFFFFFF);
  auto chosen = colorDialog({-1, "Color", &custom});
  EXPECT_EQ(chosen.value_or(0), 0x00123456u);
  EXPECT_EQ(custom[15], 0x00ABCDEFu);

  EXPECT_TRUE(openUrl("https://example.org/"));
  EXPECT_FALSE(openUrl("   "));  // never asked: nothing to open

  ASSERT_EQ(answers.requests().size(), 6);
  EXPECT_TRUE(answers.requests()[0].multiSelect);
  EXPECT_FALSE(answers.requests()[1].multiSelect);
  EXPECT_EQ(answers.requests()[2].folder, "/start");
  EXPECT_EQ(answers.requests()[2].title, "Select a folder");
  EXPECT_EQ(answers.requests()[4].color, -1);
  EXPECT_EQ(answers.requests()[5].kind, DialogKind::OpenUrl);
  EXPECT_EQ(answers.requests()[5].text, "https://example.org/");
}

TEST(Dialogs, PrintAnswerSetsUpThePrinter) {
  QTemporaryDir dir;
  ScriptedAnswerer answers;
  DialogAnswer a = DialogAnswer::opened();
  a.fromPage = 2;
  a.toPage = 9;  // beyond the document: held to its last page
  a.copies = 3;
  a.outputFileName = dir.filePath("out.pdf");
  answers.push(a).pushCancel();
  QPrinter printer;
  ASSERT_TRUE(printDialog(printer, {1, 5, 0, 0, nullptr}));
  EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
  EXPECT_EQ(printer.fromPage(), 2);
  EXPECT_EQ(printer.toPage(), 5);
  EXPECT_EQ(printer.copyCount(), 3);
  EXPECT_EQ(printer.outputFileName(), dir.filePath("out.pdf"));
  EXPECT_EQ(answers.last().maxPage, 5);
  EXPECT_FALSE(printDialog(printer, {1, 5, 0, 0, nullptr}));
}

TEST(Dialogs, QtNameFilterMatchesBothLetterCases) {
  EXPECT_EQ(qtNameFilter({"CALS (*.CAL,*.CALS)", {"*.CAL", "*.CALS"}}),
            "CALS (*.cal *.CAL *.cals *.CALS)");
  EXPECT_EQ(qtNameFilter({"All Files", {"*.*"}}), "All Files (*.*)");
}

// Without an answerer the real Qt message box is shown; close it the way a user would.
TEST(Dialogs, RealMessageBoxReturnsTheClickedButton) {
  testutil::RealDialogs real;
  ASSERT_FALSE(hasAnswerer());
  QString seenTitle;
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    seenTitle = box->windowTitle();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(messageBox("Really?", mbYesNoCancel + mbExclamation, "Notice"), idNo);
  EXPECT_EQ(seenTitle, "Notice");

  QTimer::singleShot(0, [] {
    QWidget *box = QApplication::activeModalWidget();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(messageBox("Retry?", mbRetryCancel), idCancel);
}

TEST(Dialogs, RealInputBoxReturnsTextOrNothing) {
  testutil::RealDialogs real;
  QTimer::singleShot(0, [] {
    auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->setTextValue("42");
    dialog->accept();
  });
  EXPECT_EQ(inputBox("Page?", "Go to Page", "1").value_or(""), "42");
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(inputBox("Page?", "Go to Page", "1"));
}

TEST(Dialogs, CentredPlaceOnTheOwnerOrTheWorkArea) {
  const QRect area(0, 30, 1600, 970);
  struct Case {
    const char *what;
    QRect owner;
    QPoint place;
  };
  const Case cases[] = {
      {"no owner: the work area's middle", QRect(), QPoint(600, 415)},
      {"on the owner", QRect(100, 100, 600, 400), QPoint(200, 200)},
      {"owner at the right edge: kept inside", QRect(1400, 500, 400, 300), QPoint(1200, 550)},
      {"owner above the work area: kept inside", QRect(100, -300, 600, 400), QPoint(200, 30)},
  };
  for (const Case &c : cases) EXPECT_EQ(centredDialogPlace(QSize(400, 200), c.owner, area), c.place) << c.what;
}

// Every real dialog centres on its owner; the owner of a box may be a window that waits hidden off
// the screen (the viewer between two files), and then the box goes to the middle of the screen.
TEST(Dialogs, RealBoxesCentreOnTheOwnerOrTheScreen) {
  testutil::RealDialogs real;
  QWidget owner;
  owner.setGeometry(60, 80, 500, 400);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const auto centreOfShownBox = [](const std::function<void()> &open) {
    QPoint centre;
    QTimer::singleShot(0, [&] {
      QWidget *box = QApplication::activeModalWidget();
      ASSERT_TRUE(box);
      centre = box->geometry().center();
      box->close();
    });
    open();
    return centre;
  };
  // Within a few pixels: a box may still grow a little once its layout settles.
  const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 8; };
  const QPoint onOwner = centreOfShownBox([&] { messageBox("Can not load image file :", mbCritical, "Notice", &owner); });
  EXPECT_TRUE(near(onOwner, owner.geometry().center())) << onOwner.x() << "," << onOwner.y();
  const QPoint input = centreOfShownBox([&] { inputBox("Page?", "Go to Page", "1", &owner); });
  EXPECT_TRUE(near(input, owner.geometry().center())) << input.x() << "," << input.y();

  owner.hide();
  owner.move(2666, 2666);
  const QPoint parked = centreOfShownBox([&] { messageBox("Can not load image file :", mbCritical, "Notice", &owner); });
  EXPECT_TRUE(near(parked, screen.center())) << parked.x() << "," << parked.y();
  const QPoint none = centreOfShownBox([] { messageBox("There is no file to show.", mbExclamation, "Notice"); });
  EXPECT_TRUE(near(none, screen.center())) << none.x() << "," << none.y();
}

namespace {

// Runs `pick` on the next modal dialog once it is up (as a user would act on it).
template <class D>
void onNextDialog(const std::function<void(D *)> &pick) {
  QTimer::singleShot(0, [pick] {
    auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no dialog of the expected kind";
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
      return;
    }
    pick(d);
  });
}

// The user accepts Qt's file dialog as it is, or after typing `typed` into its name box, then
// answers the message box that follows with `answer`.
void acceptFileDialog(const QString &typed = {}, const std::function<void(QMessageBox *)> &answer = {}) {
  onNextDialog<QFileDialog>([typed, answer](QFileDialog *d) {
    if (!typed.isEmpty()) d->selectFile(typed);
    static_cast<QDialog *>(d)->accept();
    if (answer) onNextDialog<QMessageBox>(answer);
  });
}

FileDialogRequest request(const QString &folder, const QString &fileName = {}) {
  FileDialogRequest r;
  r.folder = folder;
  r.fileName = fileName;
  return r;
}

}  // namespace

// Qt's own dialogs leave names that are not UTF-8 out of their lists and hand back U+FFFD for each
// undecodable byte of a path; a proposed name, a name typed into such a folder and a folder chosen
// come back as the names on disk, byte for byte, and a save over such a file asks first.
TEST(Dialogs, RealFileDialogsGiveBackNamesThatAreNotUtf8) {
  testutil::RealDialogs real;
  QTemporaryDir tmp;
  const QByteArray raw = QFile::encodeName(tmp.path());
  struct Cleanup {
    QByteArray dir;
    ~Cleanup() { (void)std::system(("rm -rf '" + dir + "'/*").constData()); }
  } cleanup{raw};
  const QByteArray sub = raw + "/sub\xfe";
  ASSERT_EQ(::mkdir(sub.constData(), 0755), 0);
  for (const QByteArray &file : {sub + "/pic\xff.png", sub + "/a\xfe", sub + "/a\xfd"})
    ASSERT_GE(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0644)), 0);
  const QString folder = decodeFileName(sub);

  // Save As proposes the file's own name in its own folder; accepted as it is, after "Yes" to
  // replacing it, the save goes to that file.
  QString asked;
  acceptFileDialog({}, [&](QMessageBox *box) {
    asked = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  auto saved = saveFileDialog(request(folder, decodeFileName("pic\xff.png")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->files, QStringList{decodeFileName(sub + "/pic\xff.png")});
  EXPECT_TRUE(asked.contains("pic\\xff.png already exists")) << asked.toStdString();
  // "No" keeps the file.
  acceptFileDialog({}, [](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
  EXPECT_FALSE(saveFileDialog(request(folder, decodeFileName("pic\xff.png"))));
  // Proposed names that the dialog shows alike stay apart.
  acceptFileDialog({}, [](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  saved = saveFileDialog(request(folder, decodeFileName("a\xfd")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->files, QStringList{decodeFileName(sub + "/a\xfd")});

  // A new name typed in that folder; a folder chosen by typing its path as the dialog shows it.
  const QString shownFolder = QString::fromUtf8(sub);  // "sub\uFFFD"
  acceptFileDialog(shownFolder + "/new.png");
  saved = saveFileDialog(request(folder));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->files, QStringList{decodeFileName(sub + "/new.png")});
  acceptFileDialog(shownFolder);
  EXPECT_EQ(folderDialog(tmp.path()).value_or("cancelled"), folder);

  // A typed name that stands for two files is not guessed: the user is told.
  acceptFileDialog(shownFolder + QString::fromUtf8("/a\xfe"), [&](QMessageBox *box) {
    asked = box->text();
    box->accept();
  });
  EXPECT_FALSE(openFileDialog(request(folder)));
  EXPECT_TRUE(asked.contains("stands for several files")) << asked.toStdString();
}
