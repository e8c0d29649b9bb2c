// The viewer on damaged files: what could be read is shown, and the status bar says what is wrong.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/frmimageviewer.h"
#include "app/mdlmain.h"
#include "filedata/filerecords.h"
#include "picbox/ctlpicbox.h"
#include "statusbar/ctrstatusbar.h"
#include "thumbs/filejob.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

namespace {

class DamagedFileViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    Main({});
    v = &ImageViewer();
  }
  void TearDown() override { resetProgramState(); }

  // Opens `bytes` saved as `name` in a fresh folder; returns the status bar's main text.
  QString openBytes(const QByteArray &bytes, const QString &name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    auto list = std::make_shared<clsFileLists>();
    QString error;
    const auto rec = thumbs::recordForFile(path, 1, &error);
    EXPECT_TRUE(rec.has_value()) << error.toStdString();
    if (!rec) return {};
    list->Add(*rec);
    v->GetFileLists(list);
    v->FileOpenSelected(1);
    return v->sb()->CaptionMain();
  }

  QTemporaryDir dir;
  frmImageViewer *v = nullptr;
};

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(DamagedFileViewer, TruncatedJpegIsShownAndTheStatusBarSaysItIsDamaged) {
  const QString text = openBytes(fileBytes(testutil::dataFile("bad/truncated_jpeg.jpg")), "cut.jpg");
  EXPECT_TRUE(v->pb1()->IsBitmapLoaded());
  EXPECT_EQ(v->pb1()->GetPicture().size(), QSize(100, 100));
  EXPECT_TRUE(text.startsWith("cut.jpg : 100x100 pixels")) << text.toStdString();
  EXPECT_TRUE(text.contains(" : damaged file, ")) << text.toStdString();

  // A whole file afterwards carries no such note.
  const QString whole = openBytes(fileBytes(testutil::dataFile("good/hopper.jpg")), "whole.jpg");
  EXPECT_FALSE(whole.contains("damaged")) << whole.toStdString();
}

TEST_F(DamagedFileViewer, JpegWithoutPictureDataSaysItCannotBeLoaded) {
  QByteArray bytes = fileBytes(testutil::dataFile("good/hopper.jpg"));
  const qsizetype sos = bytes.indexOf("\xFF\xDA");
  ASSERT_GT(sos, 0);
  bytes.truncate(sos + 2 + ((uint8_t(bytes[sos + 2]) << 8) | uint8_t(bytes[sos + 3])));
  const QString text = openBytes(bytes, "empty.jpg");
  EXPECT_TRUE(text.contains(" : cannot be loaded (")) << text.toStdString();
}
