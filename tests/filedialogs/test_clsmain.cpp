// The image file dialog service with the dialogs answered by a script and real files written and
// read back through the raster engine.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "filedialogs/bitmaphandle.h"
#include "filedialogs/clsmain.h"
#include "filedialogs/cmdlgformats.h"
#include "platform/raster/rasterengine.h"
#include "platform/ui/dialogs.h"
#include "testutil.h"

using namespace ombrix;
using ui::DialogAnswer;
using ui::DialogKind;
using ui::ScriptedAnswerer;

// Lets gtest print QString values in failure messages as quoted text.
void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// A colour test picture: four quadrants and a gradient, no transparency.
QImage picture(int w = 64, int h = 48) {
  // Red grows with x and green with y. Blue is 200 in the top-left and bottom-right quadrants and
  // 30 elsewhere. At 64x48, pixel (40,30) is red 40*255/64 = 159, green 30*255/48 = 159, and blue
  // 200, since both coordinates lie in the lower halves.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x < w / 2) == (y < h / 2) ? 200 : 30));
  return image;
}

QByteArray contents(const QString &path) {
  QFile f(path);
  // Gives an empty array when the file cannot be opened, so a missing target compares unequal to
  // any content.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Finds where the save format with this code sits in cmdlg::saveFormats(), or returns -1. That
// position becomes the answer's filter index.
int indexOfCode(int code) {
  const auto &formats = cmdlg::saveFormats();
  for (int i = 0; i < formats.size(); ++i)
    if (formats[i].formatCode == code) return i;
  return -1;
}

// Builds a confirmed save answer for one file, choosing the format by its code. A zero for bits,
// quality or page is passed through as given.
DialogAnswer saveAnswer(const QString &file, int formatCode, int bits = 0, int quality = 0, int page = 0) {
  DialogAnswer a = DialogAnswer::withFiles({file}, indexOfCode(formatCode));
  a.bitsPerPixel = bits;
  a.quality = quality;
  a.page = page;
  return a;
}

}  // namespace

TEST(ClsMainOpen, SeventyOneTypesInOrderWithTheirPatterns) {
  const QList<ui::FileFilter> filters = cmdlg::openFilters();
  // The open dialog offers 71 types: "All Files" first, and the rest in name order ending with
  // ZSoft PCX. Names are compared character for character, misspellings included.
  ASSERT_EQ(filters.size(), 71);
  EXPECT_EQ(filters.front().name, QStringLiteral("All Files (*.*)"));
  EXPECT_EQ(filters.front().patterns, QStringList{QStringLiteral("*.*")});
  EXPECT_EQ(filters.back().name, QStringLiteral("ZSoft PCX (*.PCX)"));
  struct Case {
    const char *name;
    const char *pattern;
  };
  for (const Case &c :
       {Case{"CALS (*.CAL,*.CALS,*.CG4,*.ODA,*.MIL)", "*.CAL;*.CALS;*.CG4;*.ODA;*.MIL"},
        Case{"Portable Pixelmap (*.PPM,*.PNM)", "*.PPM;*.PNM"}, Case{"AFP, IBM Doc Imaging (*.AFP)", "*.AFP"},
        Case{"Computer Ggraphics Metafile (*.CGM)", "*.CGM"},
        Case{"Scitex Continuouse Tone (*.SCT)", "*.SCT"}}) {
    const QString name = QString::fromLatin1(c.name);
    EXPECT_TRUE(cmdlg::openFilterNames().contains(name)) << c.name;
    // A pattern is the name's comma-separated endings, joined with semicolons.
    EXPECT_EQ(cmdlg::patternOfName(name), QString::fromLatin1(c.pattern));
  }
  const QString text = cmdlg::openFilterString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("All Files (*.*)|*.*|AFP, IBM Doc Imaging (*.AFP)|*.AFP|")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("ZSoft Multi-page PCX (*.DCX)|*.DCX|ZSoft PCX (*.PCX)|*.PCX|")));
  // The filter string holds "name|pattern|" for each of the 71 types, which gives 71 * 2 = 142
  // bars.
  EXPECT_EQ(text.count(u'|'), 142);
}

TEST(ClsMainOpen, ConfirmedGivesTheFileAndCancelLeavesTheNameAlone) {
  clsMain service;
  ScriptedAnswerer answers;
  // Answers are used in the order queued: the first call gets the file, and the second gets a
  // cancel.
  answers.push(DialogAnswer::withFiles({QStringLiteral("/photos/a.tif")})).pushCancel();
  bool ok = false;
  QString name = QStringLiteral("before");
  service.FileOpenAction(ok, name);
  EXPECT_TRUE(ok);
  EXPECT_EQ(name, QStringLiteral("/photos/a.tif"));
  const ui::DialogRequest &request = answers.last();
  EXPECT_EQ(request.kind, DialogKind::OpenFile);
  EXPECT_EQ(request.title, QStringLiteral("Open"));
  EXPECT_EQ(request.filters.size(), 71);
  // Filter index 0 preselects "All Files".
  EXPECT_EQ(request.filterIndex, 0);
  EXPECT_FALSE(request.multiSelect);

  service.setTitleOpenDialog(QStringLiteral("Pick an image"));
  // The new title reaches the next request. The cancel clears ok but leaves the caller's name as
  // it was.
  service.FileOpenAction(ok, name);
  EXPECT_FALSE(ok);
  EXPECT_EQ(name, QStringLiteral("/photos/a.tif"));
  EXPECT_EQ(answers.last().title, QStringLiteral("Pick an image"));
}

TEST(ClsMainSaveFromFile, EmptySourceReturnsFalseWithoutADialog) {
  clsMain service;
  ScriptedAnswerer answers;
  bool ok = true;
  QString source, target = QStringLiteral("x");
  // An empty source fails before any dialog is asked for.
  service.FileSaveActionFromFile(ok, source, target);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(answers.requests().isEmpty());
}

TEST(ClsMainSaveFromFile, ProposesTheSourceNameAsJpegAndCancelConvertsNothing) {
  QTemporaryDir dir;
  QString source = dir.filePath(QStringLiteral("photo.bmp"));
  raster::save(picture(), source, {raster::SaveFormat::Bmp});
  clsMain service;
  ScriptedAnswerer answers;
  bool ok = true;
  QString target = QStringLiteral("stale");
  // With no answer queued, the test expects the save to fail and the target to be emptied, which
  // differs from the open dialog's cancel.
  service.FileSaveActionFromFile(ok, source, target);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(target.isEmpty());
  ASSERT_EQ(answers.requests().size(), 1);
  const ui::DialogRequest &request = answers.last();
  EXPECT_EQ(request.kind, DialogKind::ImageSave);
  EXPECT_EQ(request.title, QStringLiteral("Save As"));
  // The proposal keeps the source's base name with a .jpg ending, the source's folder, JPEG 4:2:0
  // and 24 bits.
  EXPECT_EQ(request.fileName, QStringLiteral("photo.jpg"));
  EXPECT_EQ(request.folder, dir.path());
  EXPECT_EQ(request.saveFormats[request.filterIndex].formatCode, raster::FormatCode::Jpeg420);
  EXPECT_EQ(request.bitsPerPixel, 24);
  // No file was written, and no bitmap remains held for conversion.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("photo.bmp")});
  EXPECT_FALSE(clsMain::HoldsConversionBitmap());
}

TEST(ClsMainSaveFromFile, ConversionRoundTripAndEndingAdded) {
  QTemporaryDir dir;
  QString source = dir.filePath(QStringLiteral("photo.bmp"));
  const QImage original = picture();
  raster::save(original, source, {raster::SaveFormat::Bmp});
  clsMain service;
  ScriptedAnswerer answers;
  // One answer is queued for each of the two saves below.
  answers.push(saveAnswer(dir.filePath(QStringLiteral("photo.png")), raster::FormatCode::Png, 24))
      .push(saveAnswer(dir.filePath(QStringLiteral("grey")), raster::FormatCode::Jpeg420, 8, 90));
  bool ok = false;
  QString target;
  service.FileSaveActionFromFile(ok, source, target);
  ASSERT_TRUE(ok) << service.LastError().toStdString();
  EXPECT_EQ(target, dir.filePath(QStringLiteral("photo.png")));
  const raster::FileInfo png = raster::fileInfo(target);
  EXPECT_EQ(png.formatCode, raster::FormatCode::Png);
  EXPECT_EQ(png.bitsPerPixel, 24);
  // PNG at 24 bits is lossless, so after converting to RGB32 the pixels must equal the original
  // exactly.
  EXPECT_EQ(raster::loadPage(target).convertToFormat(QImage::Format_RGB32), original);

  // A name without an ending gets the type's; 8-bit JPEG is grey.
  service.FileSaveActionFromFile(ok, source, target);
  ASSERT_TRUE(ok) << service.LastError().toStdString();
  EXPECT_EQ(target, dir.filePath(QStringLiteral("grey.jpg")));
  const raster::FileInfo jpeg = raster::fileInfo(target);
  EXPECT_EQ(jpeg.bitsPerPixel, 8);
  EXPECT_EQ(QSize(jpeg.width, jpeg.height), original.size());
  EXPECT_TRUE(raster::loadPage(target).allGray());
}

TEST(ClsMainSaveFromFile, ThePageChosenIsConverted) {
  const QString source = testutil::dataFile(QStringLiteral("good/multipage.tiff"));
  const raster::FileInfo info = raster::fileInfo(source);
  ASSERT_TRUE(info.ok()) << info.error.toStdString();
  ASSERT_GE(info.pageCount, 2);
  QTemporaryDir dir;
  clsMain service;
  ScriptedAnswerer answers;
  // The answer picks page 2 of the multi-page source.
  answers.push(saveAnswer(dir.filePath(QStringLiteral("p2.png")), raster::FormatCode::Png, 24, 0, 2));
  bool ok = false;
  QString src = source, target;
  service.FileSaveActionFromFile(ok, src, target);
  ASSERT_TRUE(ok) << service.LastError().toStdString();
  // The dialog request was told how many pages the source has.
  EXPECT_EQ(answers.last().pageCount, info.pageCount);
  EXPECT_EQ(raster::loadPage(target).convertToFormat(QImage::Format_RGB32),
            raster::loadPage(source, 2).convertToFormat(QImage::Format_RGB32));
}

TEST(ClsMainSaveFromFile, AFailedConversionKeepsTheExistingTarget) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("keep.png"));
  write(target, "the file that was there");
  // A damaged sample, a source that is no image, and one that is not there.
  const QString damaged = testutil::dataFile(QStringLiteral("bad/bmp_b_badbitcount.bmp"));
  QString text = dir.filePath(QStringLiteral("notes.bmp"));
  write(text, "no picture here");

  clsMain service;
  // A damaged file, a text file with an image ending, and a missing file each fail. The chosen
  // target name is still returned, an error text is set, the old target is untouched and no
  // conversion bitmap stays held.
  for (QString source : {damaged, text, dir.filePath(QStringLiteral("missing.bmp"))}) {
    ScriptedAnswerer answers;
    answers.push(saveAnswer(target, raster::FormatCode::Png, 24));
    bool ok = true;
    QString saved;
    service.FileSaveActionFromFile(ok, source, saved);
    EXPECT_FALSE(ok) << source.toStdString();
    EXPECT_EQ(saved, target);
    EXPECT_FALSE(service.LastError().isEmpty());
    EXPECT_EQ(contents(target), QByteArray("the file that was there"));
    EXPECT_FALSE(clsMain::HoldsConversionBitmap());
  }
  // Only keep.png and notes.bmp remain.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left behind
}

TEST(ClsMainSaveFromBitmap, EveryTypeAndDepthOfferedIsWritten) {
  QTemporaryDir dir;
  QImage image = picture();
  image = image.convertToFormat(QImage::Format_ARGB32);
  // A semi-transparent pixel gives the 32-bit choices an alpha channel to write.
  image.setPixelColor(0, 0, QColor(10, 20, 30, 100));  // some transparency for the 32-bit choices
  BitmapHandle handle = CreateBitmapHandle(image);
  clsMain service;
  int n = 0;
  for (const ui::ImageSaveFormat &format : cmdlg::saveFormats()) {
    for (int bits : format.bitsPerPixel) {
      // Each format and depth pair writes its own numbered file, such as out0 with the format's
      // ending.
      const QString file = dir.filePath(QStringLiteral("out%1.%2").arg(n++).arg(format.suffix));
      ScriptedAnswerer answers;
      answers.push(saveAnswer(file, format.formatCode, bits, 80));
      bool ok = false;
      QString saved;
      service.FileSaveActionFromBitmap(ok, handle, saved);
      const std::string what = format.filter.name.toStdString() + " at " + std::to_string(bits);
      ASSERT_TRUE(ok) << what << ": " << service.LastError().toStdString();
      EXPECT_EQ(saved, file);
      const raster::FileInfo info = raster::fileInfo(file);
      ASSERT_TRUE(info.ok()) << what;
      EXPECT_EQ(QSize(info.width, info.height), image.size()) << what;
      // The read-back code and the chosen code are compared through their save options. The check
      // is on container and TIFF compression, not on the exact code.
      const auto written = raster::saveOptionsForFormatCode(info.formatCode);
      ASSERT_TRUE(written) << what << " read back as format " << info.formatCode;
      const auto chosen = raster::saveOptionsForFormatCode(format.formatCode);
      EXPECT_EQ(written->format, chosen->format) << what;
      EXPECT_EQ(written->tiffCompression, chosen->tiffCompression) << what;
      // The depth read back must be the one chosen.
      EXPECT_EQ(info.bitsPerPixel, bits) << what;
    }
  }
  DeleteBitmapHandle(handle);
}

TEST(ClsMainSaveFromBitmap, TheDialogLetsGoOfTheHandleAfterSaveCancelAndFailure) {
  QTemporaryDir dir;
  int32_t handle = CreateBitmapHandle(picture());
  clsMain service;
  service.setTitleSaveDialog(QStringLiteral("Save Picture"));
  int32_t heldDuringDialog = 0;
  ui::Answerer script = [&](const ui::DialogRequest &) {
    // Records which bitmap handle the service exposes while the dialog is open.
    heldDuringDialog = clsMain::DialogBitmapHandle();
    return saveAnswer(dir.filePath(QStringLiteral("a.bmp")), raster::FormatCode::BmpRaw, 8);
  };
  struct Cases {
    const char *what;
    ui::Answerer answer;
    bool saved;
  } cases[] = {
      {"saved", script, true},
      {"cancelled",
       [&](const ui::DialogRequest &r) {
         heldDuringDialog = clsMain::DialogBitmapHandle();
         return DialogAnswer::cancel();
       },
       false},
      {"failed",
       [&](const ui::DialogRequest &r) {
         heldDuringDialog = clsMain::DialogBitmapHandle();
         // A folder that does not exist makes the save itself fail after the dialog was confirmed.
         return saveAnswer(dir.filePath(QStringLiteral("no/such/folder/a.png")), raster::FormatCode::Png);
       },
       false},
  };
  for (const Cases &c : cases) {
    // setAnswerer returns the answerer it replaces, which is put back straight after the call.
    ui::Answerer previous = ui::setAnswerer(c.answer);
    heldDuringDialog = 0;
    // ok starts opposite to the expected result, so an ok left unset would fail the check.
    bool ok = !c.saved;
    QString saved;
    service.FileSaveActionFromBitmap(ok, handle, saved);
    ui::setAnswerer(previous);
    EXPECT_EQ(ok, c.saved) << c.what;
    // In all three outcomes the dialog saw the caller's handle, and none remained exposed
    // afterwards. The caller's bitmap stays usable, and the test frees it at the end.
    EXPECT_EQ(heldDuringDialog, handle) << c.what;
    EXPECT_EQ(clsMain::DialogBitmapHandle(), 0) << c.what;
    EXPECT_EQ(handle != 0 && !BitmapFromHandle(handle).isNull(), true)
        << "the caller's bitmap stays the caller's";
  }
  // Only the "saved" case wrote a.bmp, and it wrote it at the 8 bits chosen.
  EXPECT_EQ(raster::fileInfo(dir.filePath(QStringLiteral("a.bmp"))).bitsPerPixel, 8);

  // A number that is no bitmap: no dialog.
  ScriptedAnswerer answers;
  // This number was never returned by CreateBitmapHandle. The service fails without asking for a
  // dialog.
  int32_t notABitmap = 12345;
  bool ok = true;
  QString saved;
  service.FileSaveActionFromBitmap(ok, notABitmap, saved);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(answers.requests().isEmpty());
  DeleteBitmapHandle(handle);
}

TEST(ClsMainSaveFromBitmap, RequestOffersTheWritableFormatsWithTheirChoices) {
  // A 1-bit picture: JPEG, the first type, has no 1-bit choice, so the request proposes JPEG's
  // default of 24.
  int32_t handle = CreateBitmapHandle(picture().convertToFormat(QImage::Format_Mono));
  clsMain service;
  service.setTitleSaveDialog(QStringLiteral("Save Picture"));
  ScriptedAnswerer answers;
  bool ok = true;
  QString saved;
  service.FileSaveActionFromBitmap(ok, handle, saved);
  ASSERT_EQ(answers.requests().size(), 1);
  const ui::DialogRequest &r = answers.last();
  EXPECT_EQ(r.title, QStringLiteral("Save Picture"));
  EXPECT_EQ(r.saveFormats.size(), cmdlg::saveFormats().size());
  EXPECT_EQ(r.filters.size(), r.saveFormats.size());
  // The first type (JPEG) has no 1-bit choice: its default is proposed.
  EXPECT_EQ(r.bitsPerPixel, 24);
  for (const ui::ImageSaveFormat &f : r.saveFormats) {
    EXPECT_FALSE(f.bitsPerPixel.isEmpty()) << f.filter.name.toStdString();
    EXPECT_TRUE(f.bitsPerPixel.contains(f.defaultBits)) << f.filter.name.toStdString();
    EXPECT_TRUE(raster::saveOptionsForFormatCode(f.formatCode)) << f.filter.name.toStdString();
    // A quality setting is offered only for JPEG 4:2:0, TIFF with JPEG 4:2:0 and WebP.
    EXPECT_EQ(f.quality, f.formatCode == raster::FormatCode::Jpeg420 ||
                             f.formatCode == raster::FormatCode::TiffJpeg420 ||
                             f.formatCode == raster::FormatCode::WebP)
        << f.filter.name.toStdString();
  }
  DeleteBitmapHandle(handle);
}

TEST(ClsMainConvert, OpenThenSaveAndEachCancel) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("scan.png"));
  raster::save(picture(), source, {raster::SaveFormat::Png});
  clsMain service;
  service.setTitleConvertOpenDialog(QStringLiteral("Convert from"));
  service.setTitleConvertSaveDialog(QStringLiteral("Convert to"));
  {
    ScriptedAnswerer answers;
    // The open dialog picks the PNG, and the save dialog writes it as 1-bit TIFF Group 4.
    answers.push(DialogAnswer::withFiles({source}))
        .push(saveAnswer(dir.filePath(QStringLiteral("scan.tif")), raster::FormatCode::TiffG4, 1));
    bool ok = false;
    QString name;
    service.FileConvertAction(ok, name);
    EXPECT_TRUE(ok) << service.LastError().toStdString();
    EXPECT_EQ(name, dir.filePath(QStringLiteral("scan.tif")));
    EXPECT_EQ(raster::fileInfo(name).formatCode, raster::FormatCode::TiffG4);
    ASSERT_EQ(answers.requests().size(), 2);
    EXPECT_EQ(answers.requests()[0].title, QStringLiteral("Convert from"));
    EXPECT_EQ(answers.requests()[1].title, QStringLiteral("Convert to"));
    // As with saving from a file, the save proposal is the source name with a .jpg ending.
    EXPECT_EQ(answers.requests()[1].fileName, QStringLiteral("scan.jpg"));
  }
  {
    ScriptedAnswerer answers;  // open cancelled: nothing else asked, the name stays
    bool ok = true;
    QString name = QStringLiteral("kept");
    service.FileConvertAction(ok, name);
    EXPECT_FALSE(ok);
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_EQ(answers.requests().size(), 1);
  }
  {
    ScriptedAnswerer answers;  // save cancelled: no name
    answers.push(DialogAnswer::withFiles({source}));
    bool ok = true;
    QString name = QStringLiteral("kept");
    service.FileConvertAction(ok, name);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(answers.requests().size(), 2);
  }
}

TEST(ClsMain, ObjectsShareOneFormThatUnloadsWithAnObject) {
  // Settings live in one form shared by all clsMain objects. The second object sees the owner and
  // title set through the first.
  auto first = std::make_unique<clsMain>();
  first->setOwnerHwnd(77);
  first->setTitleOpenDialog(QStringLiteral("Shared"));
  {
    clsMain second;
    EXPECT_EQ(second.OwnerHwnd(), 77);
    EXPECT_EQ(second.TitleOpenDialog(), QStringLiteral("Shared"));
  }
  // The second object unloaded the form: the first finds it afresh.
  EXPECT_EQ(first->OwnerHwnd(), 0);
  EXPECT_TRUE(first->TitleOpenDialog().isEmpty());
}
