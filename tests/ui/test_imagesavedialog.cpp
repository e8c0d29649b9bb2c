/*
 * Tests of imageSaveDialog, first against a ScriptedAnswerer and then against Qt's real file
 * dialog. With the answerer, each answer is expected to come back limited to what the request
 * offers: a listed type, an offered depth, a quality up to 100 and a page within the page count.
 * With the real dialog, a zero-delay timer queued before the blocking call finds the modal
 * QFileDialog, reads and changes its widgets, then accepts or rejects it. The timer must be queued
 * first, because the dialog call does not return until the dialog closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <functional>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/ui/dialogs.h"
#include "platform/ui/imagesavedialog.h"
#include "tests/common/testutil.h"

using namespace ombrix::ui;

namespace {

// JPEG sits at index 0, with quality and depths 24 and 8 in that order. PNG sits at index 1, with
// no quality and depths 1, 8, 24 and 32. A proposed name ending in .png therefore selects index 1.
QList<ImageSaveFormat> formats() {
  ImageSaveFormat jpeg;
  jpeg.filter = {QStringLiteral("JPEG (*.jpg)"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}};
  jpeg.suffix = QStringLiteral("jpg");
  jpeg.formatCode = 21;
  jpeg.bitsPerPixel = {24, 8};
  jpeg.defaultBits = 24;
  jpeg.quality = true;
  ImageSaveFormat png;
  png.filter = {QStringLiteral("PNG (*.png)"), {QStringLiteral("*.png")}};
  png.suffix = QStringLiteral("png");
  png.formatCode = 75;
  png.bitsPerPixel = {1, 8, 24, 32};
  png.defaultBits = 24;
  return {jpeg, png};
}

}  // namespace

TEST(ImageSaveDialog, AnswersAreKeptWithinWhatTheDialogOffers) {
  struct Case {
    const char *what;
    QString file;
    int filterIndex, bits, quality, page;
    QString expectFile;
    int expectIndex, expectBits, expectQuality, expectPage;
  };
  // Traces against the request below (a.png, so index 1; depth 8; quality 70; three pages). "as
  // proposed": index -1 keeps 1, a zero depth gives the request's 8, a zero quality gives 70 and
  // page 0 gives 1. "depth not offered": 4 is not among JPEG's 24 and 8, so JPEG's defaultBits 24
  // is used. "ending added": /t/a gains JPEG's suffix. "ranges": index 7 falls back to 1, quality
  // 250 is capped at 100 and page 9 at 3.
  const Case cases[] = {
      {"as proposed", "/t/a.jpg", -1, 0, 0, 0, "/t/a.jpg", 1, 8, 70, 1},
      {"type chosen", "/t/a.png", 1, 32, 0, 2, "/t/a.png", 1, 32, 70, 2},
      {"depth not offered", "/t/a.jpg", 0, 4, 0, 0, "/t/a.jpg", 0, 24, 70, 1},
      {"ending added", "/t/a", 0, 8, 0, 0, "/t/a.jpg", 0, 8, 70, 1},
      {"ranges", "/t/a.jpg", 7, 0, 250, 9, "/t/a.jpg", 1, 8, 100, 3},
  };
  for (const Case &c : cases) {
    ScriptedAnswerer answers;
    DialogAnswer a = DialogAnswer::withFiles({c.file}, c.filterIndex);
    a.bitsPerPixel = c.bits;
    a.quality = c.quality;
    a.page = c.page;
    // Exactly one answer is pushed per case, so each case consumes its own answer.
    answers.push(a);
    ImageSaveDialogRequest r;
    r.title = QStringLiteral("Save As");
    r.fileName = QStringLiteral("a.png");  // proposes the PNG type
    r.formats = formats();
    r.bitsPerPixel = 8;
    r.quality = 70;
    r.pageCount = 3;
    const std::optional<ImageSaveChoice> choice = imageSaveDialog(r);
    ASSERT_TRUE(choice) << c.what;
    EXPECT_EQ(choice->fileName, c.expectFile) << c.what;
    EXPECT_EQ(choice->formatIndex, c.expectIndex) << c.what;
    EXPECT_EQ(choice->formatCode, r.formats[c.expectIndex].formatCode) << c.what;
    EXPECT_EQ(choice->bitsPerPixel, c.expectBits) << c.what;
    EXPECT_EQ(choice->quality, c.expectQuality) << c.what;
    EXPECT_EQ(choice->page, c.expectPage) << c.what;
    // The request handed to the answerer is checked as well: it should carry the proposed index 1,
    // the request's depth and both filters, with JPEG's depths in their given order.
    const DialogRequest &sent = answers.last();
    EXPECT_EQ(sent.kind, DialogKind::ImageSave);
    EXPECT_EQ(sent.filterIndex, 1);
    EXPECT_EQ(sent.bitsPerPixel, 8);
    EXPECT_EQ(sent.filters.size(), 2);
    EXPECT_EQ(sent.saveFormats[0].bitsPerPixel, (QList<int>{24, 8}));
  }
  // No answer is pushed here, and the call is expected to give no choice. It should also give none
  // when the request offers no formats at all.
  ScriptedAnswerer cancelled;
  ImageSaveDialogRequest r;
  r.formats = formats();
  EXPECT_FALSE(imageSaveDialog(r));
  r.formats.clear();
  EXPECT_FALSE(imageSaveDialog(r));
}

TEST(ImageSaveDialog, RealDialogOffersTheDepthsOfTheChosenType) {
  // RealDialogs leaves no answerer installed, so imageSaveDialog opens the real QFileDialog. The
  // assertion on the next line confirms that.
  testutil::RealDialogs real;
  ASSERT_FALSE(hasAnswerer());
  QTemporaryDir dir;
  QStringList depthsOfJpeg, depthsOfPng;
  bool qualityForPng = true;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no file dialog";
      return;
    }
    const QList<QComboBox *> combos = dialog->findChildren<QComboBox *>();
    QComboBox *bits = nullptr;
    // The depth list is found as the combo box whose items carry int data, which sets it apart
    // from the dialog's own combos.
    for (QComboBox *c : combos)
      if (c->count() > 0 && c->itemData(0).isValid() && c->itemData(0).typeId() == QMetaType::Int) bits = c;
    if (!bits) {
      ADD_FAILURE() << "no depth list";
      dialog->reject();
      return;
    }
    for (int i = 0; i < bits->count(); ++i) depthsOfJpeg << bits->itemData(i).toString();
    // selectNameFilter alone is not relied on here. filterSelected is also emitted by hand, so the
    // dialog reacts as if the user had picked PNG, and the depth list is then read again.
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    Q_EMIT dialog->filterSelected(dialog->nameFilters().at(1));
    for (int i = 0; i < bits->count(); ++i) depthsOfPng << bits->itemData(i).toString();
    bits->setCurrentIndex(bits->findData(8));
    for (QSpinBox *s : dialog->findChildren<QSpinBox *>())
      if (s->maximum() == 100) qualityForPng = s->isEnabled();
    // No ending is typed, so the accepted name is expected to gain PNG's suffix: chosen.png.
    dialog->selectFile(dir.filePath(QStringLiteral("chosen")));
    static_cast<QDialog *>(dialog)->accept();
  });
  ImageSaveDialogRequest r;
  r.folder = dir.path();
  r.fileName = QStringLiteral("a.jpg");
  r.formats = formats();
  r.bitsPerPixel = 24;
  const std::optional<ImageSaveChoice> choice = imageSaveDialog(r);
  EXPECT_EQ(depthsOfJpeg, (QStringList{"24", "8"}));
  EXPECT_EQ(depthsOfPng, (QStringList{"1", "8", "24", "32"}));
  EXPECT_FALSE(qualityForPng);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->formatIndex, 1);
  EXPECT_EQ(choice->bitsPerPixel, 8);
  EXPECT_EQ(choice->fileName, dir.filePath(QStringLiteral("chosen.png")));
}

// The Save As dialogs' details (the plain one and the one with the image choices): the size, type
// and date of each file are read whole, without scrolling sideways (Qt's own dialog opens too
// narrow for its columns: the dates lay beyond the right edge).
TEST(ImageSaveDialog, RealDialogsShowSizesTypesAndDatesWhole) {
  testutil::RealDialogs real;
  QTemporaryDir dir;
  // Two sparse files give the Size column one long value and one short value to fit. No data is
  // written.
  for (const auto &[name, bytes] : {std::pair{"large.jpg", 129456789LL}, {"small.jpg", 999LL}}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(bytes));  // sparse: the size is what is listed
  }
  const auto check = [&](const char *which, const std::function<void()> &open) {
    QStringList cut;
    bool listed = false;
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      // The detail list is looked up by its object name, treeView.
      auto *tree = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
      if (!tree) {
        ADD_FAILURE() << "no detail view";
        if (dialog) dialog->reject();
        return;
      }
      dialog->setViewMode(QFileDialog::Detail);
      QElapsedTimer wait;
      wait.start();
      while (tree->model()->rowCount(tree->rootIndex()) < 2 && wait.elapsed() < 5000) QTest::qWait(20);
      listed = tree->model()->rowCount(tree->rootIndex()) == 2;
      const auto *view = static_cast<QAbstractItemView *>(tree);
      // Columns 0 to 3 are checked. Each must be at least as wide as its widest content, and the
      // header must fit the viewport, so nothing scrolls sideways.
      for (int column = 0; column < 4; ++column)
        if (tree->header()->sectionSize(column) < view->sizeHintForColumn(column))
          cut << QStringLiteral("%1: %2 < %3").arg(column).arg(tree->header()->sectionSize(column)).arg(view->sizeHintForColumn(column));
      if (tree->header()->length() > tree->viewport()->width())
        cut << QStringLiteral("columns %1 wide in a view of %2").arg(tree->header()->length()).arg(tree->viewport()->width());
      // Rejecting the dialog makes each open call return no choice, which is what the EXPECT_FALSE
      // inside it checks.
      dialog->reject();
    });
    open();
    EXPECT_TRUE(listed) << which;
    EXPECT_TRUE(cut.isEmpty()) << which << ": " << cut.join(", ").toStdString();
  };
  check("image save", [&] {
    ImageSaveDialogRequest r;
    r.folder = dir.path();
    r.fileName = QStringLiteral("a.jpg");
    r.formats = formats();
    EXPECT_FALSE(imageSaveDialog(r));
  });
  check("save", [&] {
    FileDialogRequest r;
    r.folder = dir.path();
    r.fileName = QStringLiteral("a.jpg");
    // The plain Save As gets only the JPEG filter. The same width checks apply to it.
    r.filters = {formats().front().filter};
    EXPECT_FALSE(saveFileDialog(r));
  });
}
