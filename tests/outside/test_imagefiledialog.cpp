/*
 * Drives clsImageFileDialog through scripted answers instead of real windows: each test queues
 * answers on ui::ScriptedAnswerer, then checks both the outcome and the recorded requests, message
 * boxes included. The fixture writes a 40x30 red BMP, a 12x7 blue PNG and a text file named
 * broken.png into a temporary folder, giving readable files in two formats and one that does not
 * decode. The cases cover loading one file into a clsFileLists, opening several files, saving
 * under a new name and format, and converting, which opens a file and then saves it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "outside/imagefiledialog.h"
#include "platform/raster/rasterengine.h"
#include "platform/ui/dialogs.h"

using namespace ombrix;

namespace {

// answers is declared before dialogs, so it is constructed first and outlives the dialog object.
struct ImageFileDialogTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    bmp = dir.filePath("photo.bmp");
    // The two images differ in size, so a width read back tells which file a record or output came
    // from.
    ASSERT_TRUE(red.save(bmp, "BMP"));
    QImage blue(12, 7, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    png = dir.filePath("small.png");
    ASSERT_TRUE(blue.save(png, "PNG"));
    broken = dir.filePath("broken.png");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain text under an image name: the file exists but does not read as an image.
    f.write("this is not an image");
  }
  QTemporaryDir dir;
  QString bmp, png, broken;
  ui::ScriptedAnswerer answers;
  clsImageFileDialog dialogs;
};

}  // namespace

TEST_F(ImageFileDialogTest, LoadFileListFillsOneRecordOrLeavesTheList) {
  clsFileLists list;
  // One empty record first, to show that a successful load replaces it rather than appending.
  list.Add(clsFileList{});
  ASSERT_TRUE(dialogs.LoadFileList(list, bmp));
  ASSERT_EQ(list.Count(), 1);
  // Records are addressed by a 1-based index wrapped in Variant.
  const auto r = list.Item(Variant(int32_t(1)));
  EXPECT_EQ(r->FileName, bmp);
  // For this BMP the cache name equals the file name, and a single-page file reports one page.
  EXPECT_EQ(r->CacheFileName, bmp);
  EXPECT_EQ(r->InfoWidth, 40);
  EXPECT_EQ(r->InfoHeight, 30);
  EXPECT_EQ(r->InfoTotalPages, 1);

  // An undecodable file, a missing file and an empty path each fail, set LastError and leave the
  // earlier record in place.
  for (const QString &bad : {broken, dir.filePath("missing.png"), QString()}) {
    EXPECT_FALSE(dialogs.LoadFileList(list, bad)) << bad.toStdString();
    EXPECT_FALSE(dialogs.LastError().isEmpty());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(Variant(int32_t(1)))->FileName, bmp);
  }
  // Failures are reported through the return value and LastError alone.
  EXPECT_TRUE(answers.requests().isEmpty());  // no message of its own
}

TEST_F(ImageFileDialogTest, OpenKeepsTheReadableFilesInOrderAndNamesTheOthers) {
  QWidget owner;
  // The dialog returns three names in this order; the middle one does not decode.
  answers.push(ui::DialogAnswer::withFiles({png, broken, bmp}));
  clsFileLists list;
  bool ok = false;
  dialogs.OpenImageFiles(list, windowHandle(&owner), ok);
  EXPECT_TRUE(ok);
  // Readable files are appended in the order chosen, so the list holds png then bmp with no entry
  // for the broken file.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(Variant(int32_t(1)))->FileName, png);
  EXPECT_EQ(list.Item(Variant(int32_t(2)))->FileName, bmp);

  // Two requests: the multi-select open dialog, then one critical message.
  ASSERT_EQ(answers.requests().size(), 2);
  const ui::DialogRequest &open = answers.requests()[0];
  EXPECT_EQ(open.kind, ui::DialogKind::OpenFile);
  EXPECT_TRUE(open.multiSelect);
  EXPECT_EQ(open.owner, &owner);
  // The filter list starts with a combined image filter and ends with the catch-all.
  EXPECT_EQ(open.filters.front().name, "All Image Files");
  EXPECT_TRUE(open.filters.front().patterns.contains("*.png"));
  EXPECT_EQ(open.filters.back().name, "All Files (*.*)");
  const ui::DialogRequest &message = answers.requests()[1];
  EXPECT_EQ(message.kind, ui::DialogKind::MessageBox);
  EXPECT_EQ(message.title, "Notice");
  EXPECT_EQ(message.icon(), ui::mbCritical);
  EXPECT_TRUE(message.text.contains(broken));
  // The message names the file that failed and not the ones that loaded.
  EXPECT_FALSE(message.text.contains(bmp));
}

TEST_F(ImageFileDialogTest, OpenCancelledOrNothingReadableChangesNothing) {
  clsFileLists list;
  list.Add(clsFileList{});
  bool ok = true;
  // The next dialog is answered as cancelled.
  answers.pushCancel();
  dialogs.OpenImageFiles(list, 0, ok);
  // ok is set to false even though it came in true.
  EXPECT_FALSE(ok);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(answers.requests().size(), 1);  // the dialog only

  // When every chosen file is unreadable, ok is false and the list keeps its one record.
  answers.push(ui::DialogAnswer::withFiles({broken}));
  dialogs.OpenImageFiles(list, 0, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(ImageFileDialogTest, SaveAsWritesTheFormatOfTheEnding) {
  QString saved;
  bool ok = false;
  const QString target = dir.filePath("out.png");
  // Filter 0 is chosen, which the comment calls JPEG, while the name ends in .png.
  answers.push(ui::DialogAnswer::withFiles({target}, 0));  // JPEG chosen, but the ending says PNG
  dialogs.SaveImageFileAs(bmp, saved, 0, ok);
  // On failure the assertion prints LastError.
  ASSERT_TRUE(ok) << dialogs.LastError().toStdString();
  EXPECT_EQ(saved, target);
  // raster::fileInfo reads the written file, so the format is checked from its content, not its
  // name.
  const raster::FileInfo info = raster::fileInfo(target);
  EXPECT_EQ(info.formatCode, raster::FormatCode::Png);
  EXPECT_EQ(info.width, 40);

  // The dialog proposes the source's name and format in its folder.
  const ui::DialogRequest &request = answers.requests()[0];
  // The save dialog starts in the source's folder with its file name and selects the filter for
  // its format, here the bitmap filter.
  EXPECT_EQ(request.kind, ui::DialogKind::SaveFile);
  EXPECT_EQ(request.title, "Save As");
  EXPECT_EQ(request.folder, QFileInfo(bmp).absolutePath());
  EXPECT_EQ(request.fileName, "photo.bmp");
  EXPECT_EQ(request.filters[request.filterIndex].name, "Windows Bitmap");

  // A name without an image ending takes the chosen type and its ending.
  answers.push(ui::DialogAnswer::withFiles({dir.filePath("noending")}, 0));
  // With no ending, filter 0 decides both the format and the ".jpg" appended to the name.
  dialogs.SaveImageFileAs(png, saved, 0, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(saved, dir.filePath("noending.jpg"));
  // Any of the three JPEG sampling codes passes.
  EXPECT_TRUE(raster::fileInfo(saved).formatCode == raster::FormatCode::Jpeg444 ||
              raster::fileInfo(saved).formatCode == raster::FormatCode::Jpeg420 ||
              raster::fileInfo(saved).formatCode == raster::FormatCode::Jpeg422);
}

TEST_F(ImageFileDialogTest, SaveAsFailuresAreToldAndChangeNothing) {
  QString saved = "before";
  bool ok = true;
  dialogs.SaveImageFileAs("", saved, 0, ok);  // no source: no dialog at all
  EXPECT_FALSE(ok);
  EXPECT_TRUE(answers.requests().isEmpty());

  dialogs.SaveImageFileAs(broken, saved, 0, ok);  // a source that does not read
  EXPECT_FALSE(ok);
  // The unreadable source is reported in a message and no save dialog opens.
  ASSERT_EQ(answers.requests().size(), 1);
  EXPECT_EQ(answers.last().kind, ui::DialogKind::MessageBox);
  EXPECT_TRUE(answers.last().text.contains(broken));

  // A target inside a folder that does not exist makes the write fail after the dialog.
  answers.push(ui::DialogAnswer::withFiles({dir.filePath("no/such/folder/x.png")}));
  dialogs.SaveImageFileAs(bmp, saved, 0, ok);
  EXPECT_FALSE(ok);
  // saved keeps its old value on failure.
  EXPECT_EQ(saved, "before");
  EXPECT_EQ(answers.last().kind, ui::DialogKind::MessageBox);
  EXPECT_EQ(answers.last().icon(), ui::mbCritical);

  answers.pushCancel();
  // Counted before the call, so the check sees exactly one new request.
  const qsizetype asked = answers.requests().size();
  dialogs.SaveImageFileAs(bmp, saved, 0, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(answers.requests().size(), asked + 1);  // the dialog, no message
}

TEST_F(ImageFileDialogTest, ConvertPicksThenSaves) {
  QString saved;
  bool ok = false;
  // push returns the answerer, so answers chain; the first goes to the open dialog, the second to
  // the save dialog.
  answers.push(ui::DialogAnswer::withFiles({bmp})).push(ui::DialogAnswer::withFiles({dir.filePath("c.tif")}));
  dialogs.ConvertImageFile(saved, 0, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(saved, dir.filePath("c.tif"));
  // The written TIFF holds the 40-pixel-wide bitmap that was opened.
  EXPECT_EQ(raster::fileInfo(saved).width, 40);
  EXPECT_EQ(answers.requests()[0].kind, ui::DialogKind::OpenFile);
  EXPECT_FALSE(answers.requests()[0].multiSelect);
  // The save dialog proposes the name of the file just opened.
  EXPECT_EQ(answers.requests()[1].fileName, "photo.bmp");

  // Open succeeds and save is cancelled: ok is false and saved stays empty.
  answers.push(ui::DialogAnswer::withFiles({bmp})).pushCancel();
  saved.clear();
  dialogs.ConvertImageFile(saved, 0, ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(saved.isEmpty());
}
