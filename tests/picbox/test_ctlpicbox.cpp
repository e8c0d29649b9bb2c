// The picture box control, driven offscreen through its members, its events and simulated input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <memory>
#include <stdexcept>
#include <vector>

#include "hooks/clsmousewheel.h"
#include "outside/desktoparea.h"
#include "picbox/ctlpicbox.h"
#include "platform/rasterview/painterdc.h"
#include "platform/rasterview/rasterview.h"
#include "platform/runtime/componenterror.h"
#include "platform/win/metrics.h"
#include "tests/common/testutil.h"

using namespace ombrix;

namespace {

// Records the control's events in order.
struct EventLog {
  // Every handled signal's name, in the order Qt delivered them across all kinds of events;
  // count() searches this list.
  std::vector<QString> names;
  // Copies of the three values BeforeFileOpen carried when this log's handler ran, so later edits
  // by other handlers do not show here.
  struct Before {
    bool ok;
    float width, height;
  };
  std::vector<Before> before;
  // Width and height from each AlignSnapWindowAfter, in client units.
  std::vector<std::pair<float, float>> snaps;
  // Button, shift state, x and y from each MouseDown; the tests read x and y as twips.
  std::vector<std::tuple<int, int, float, float>> downs;
  // Key code and shift state from each KeyboardDown.
  std::vector<std::pair<int, int>> keys;
  // Delta from each MouseWheel, where 120 is one notch.
  std::vector<int> wheels;

  // The lambdas capture this, so the log must outlive every emission. Using pb as the context
  // drops the connections when the control is deleted.
  void attach(ctlPicBox *pb) {
    // The handler gets references so that any handler can change the announced values, but this
    // one only reads them.
    QObject::connect(pb, &ctlPicBox::BeforeFileOpen, pb, [this](bool &ok, float &w, float &h) {
      names.push_back("BeforeFileOpen");
      before.push_back({ok, w, h});
    });
    QObject::connect(pb, &ctlPicBox::AlignBestFitToWindowAfter, pb, [this] { names.push_back("BestFit"); });
    QObject::connect(pb, &ctlPicBox::AlignSnapWindowAfter, pb, [this](float &w, float &h) {
      names.push_back("Snap");
      snaps.emplace_back(w, h);
    });
    QObject::connect(pb, &ctlPicBox::ZoomWindowActionAfter, pb, [this] { names.push_back("ZoomWindow"); });
    QObject::connect(pb, &ctlPicBox::MouseDown, pb, [this](int16_t &b, int16_t &s, float &x, float &y) {
      names.push_back("MouseDown");
      downs.emplace_back(b, s, x, y);
    });
    QObject::connect(pb, &ctlPicBox::MouseDblClick, pb, [this] { names.push_back("DblClick"); });
    QObject::connect(pb, &ctlPicBox::MouseClick, pb, [this] { names.push_back("Click"); });
    QObject::connect(pb, &ctlPicBox::KeyboardDown, pb, [this](int16_t k, int16_t s) {
      names.push_back("Key");
      keys.emplace_back(k, s);
    });
    QObject::connect(pb, &ctlPicBox::MouseWheel, pb, [this](int32_t &d) {
      names.push_back("Wheel");
      wheels.push_back(d);
    });
  }
  // Counts exact matches, so "BestFit" and "Snap" are counted separately even when they arrive
  // together.
  int count(const QString &name) const { return int(std::count(names.begin(), names.end(), name)); }
};

// Each test gets a 1000 x 500 pixel control at the origin of a larger shown host. The log is
// already attached when the test body starts.
class PicBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // t converts horizontal pixels to twips and most expectations are written with it; the default
    // of 15 on the field only holds until SetUp runs.
    t = twipsPerPixelX();
    host = std::make_unique<QWidget>();
    // The host is larger than the control, which leaves room for tests that resize it, such as the
    // snap and resize checks.
    host->resize(1600, 1000);
    pb = new ctlPicBox(host.get());
    pb->setGeometry(0, 0, 1000, 500);
    // Showing the host gives the control and its view real windows, which the hwnd and wheel-hook
    // checks compare against.
    host->show();
    // Attached after construction, so nothing raised while the control is built is logged;
    // SilentLoadsAndClipboard relies on the log starting empty.
    log.attach(pb);
  }

  // A PNG fixture: left half red, right half blue.
  QString image(int w, int h, const QString &name = QString()) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The temporary painter ends with the statement, so the red half is drawn before save. For a
    // 400-pixel width, columns 0 to 199 are red.
    QPainter(&img).fillRect(0, 0, w / 2, h, Qt::red);
    // The default name encodes the size, so two calls with the same size write the same file, for
    // example img400x300.png.
    const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("img%1x%2.png").arg(w).arg(h) : name);
    // The save result is not checked; a failed save would only show up as a failed load.
    img.save(path);
    return path;
  }

  // The viewer's way: the BeforeFileOpen handler clears and completes the load, ignoring errors.
  void open(const QString &path, int32_t page = 1) {
    // Connected after the log's handler, so Qt runs it second and the log records the announced
    // values before the load replaces them. The load itself happens inside the BeforeFileOpen
    // emission.
    auto c = QObject::connect(pb, &ctlPicBox::BeforeFileOpen, pb, [this](bool &, float &, float &) {
      // Clearing first means a failing load leaves an empty view, as
      // FailedLoadKeepsTheEarlierState shows.
      pb->BitmapClear();
      try {
        // Errors are swallowed so missing-file tests carry on; the outcome is read back through
        // IsBitmapLoaded.
        pb->FileOpenAction();
      } catch (const ComponentError &) {
      }
    });
    // FileOpenWithPage takes a non-const reference, so a local copy is passed.
    QString p = path;
    pb->FileOpenWithPage(p, page);
    // Disconnecting keeps later direct FileOpen calls two-phase; TwoPhaseLoad calls FileOpenAction
    // by hand.
    QObject::disconnect(c);
  }

  QRectF clientSize() {
    float l, tp, w, h;
    // Fills the view's left, top, width and height in client units, which are twips under the
    // default scale mode.
    pb->GetClientSize(l, tp, w, h);
    return {l, tp, w, h};
  }

  double t = 15;
  // Declared before host, so the directory is removed only after the control has been destroyed
  // with its host.
  QTemporaryDir dir;
  std::unique_ptr<QWidget> host;
  // Owned by host through Qt parenting and deleted with it. BestFitAndModeFlags points it at a
  // second child control.
  ctlPicBox *pb = nullptr;
  EventLog log;
};

void sendWheel(QWidget *w, int delta) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  // There is no pixel delta, only a vertical angle delta, so 120 is one notch and 240 is two.
  QWheelEvent ev(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  // Marked spontaneous so the event is handled like one from the window system. sendEvent delivers
  // synchronously, so the log is up to date when it returns.
  QSpontaneKeyEvent::setSpontaneous(&ev);
  QApplication::sendEvent(w, &ev);
}

}  // namespace

TEST_F(PicBox, FreshControlStartValues) {
  EXPECT_FLOAT_EQ(pb->ZoomRatio(), 100);
  EXPECT_FALSE(pb->IsBitmapLoaded());
  EXPECT_EQ(pb->ImageColorBit(), 24);
  EXPECT_TRUE(pb->GetInfoBeforeLoad());
  EXPECT_FLOAT_EQ(pb->ImageSizeWidth(), 500);
  EXPECT_FLOAT_EQ(pb->ImageSizeHeight(), 500);
  EXPECT_EQ(pb->ClientScaleMode(), 1);
  // Scale mode 1 on the control pairs with a view working in twips.
  EXPECT_EQ(pb->LEAD1()->scaleMode(), RasterView::kScaleTwips);
  EXPECT_FLOAT_EQ(pb->ZoomIncrement(), 0);
  EXPECT_FALSE(pb->ZoomBestFitToWindow() || pb->ZoomStretchToWindow() || pb->SnapWindowToBitmap() ||
               pb->MagnifyGlass() || pb->WindowFullToDTA() || pb->ZoomWindowArmed());
  // hwnd is the control's own window, not the raster view's.
  EXPECT_EQ(pb->hwnd(), windowHandle(pb));
  EXPECT_NE(pb->hwnd(), windowHandle(pb->LEAD1()));
  // The view waits outside the visible area; the three hooks sit on their windows.
  EXPECT_NEAR(clientSize().left(), 50000, t);
  EXPECT_NEAR(clientSize().top(), 50000, t);
  // The hooks are indexed 1 to 3: the view, the background and the control itself.
  EXPECT_EQ(pb->mobjMouseWheel(1)->hookedWindow(), windowHandle(pb->LEAD1()));
  EXPECT_EQ(pb->mobjMouseWheel(2)->hookedWindow(), windowHandle(pb->picBackground()));
  EXPECT_EQ(pb->mobjMouseWheel(3)->hookedWindow(), windowHandle(pb));
  // The work area comes from the desktop area service, in twips.
  clsDesktopArea area;
  int32_t l = 0, tp = 0, w = 0;
  // Returns the height and fills left, top and width, all in pixels. Each axis is converted with
  // its own factor; for example, 1920 pixels at t = 15 is 28800 twips.
  const int32_t h = area.GetDesktopArea(l, tp, w);
  EXPECT_FLOAT_EQ(pb->WorkArea().width, float(w * t));
  EXPECT_FLOAT_EQ(pb->WorkArea().height, float(h * twipsPerPixelY()));
  // The control is 1000 pixels wide, so at t = 15 this is 15000 twips.
  EXPECT_FLOAT_EQ(pb->ScaleWidth(), float(1000 * t));
}

TEST_F(PicBox, PersistedPropertiesRoundTrip) {
  PropertyBag defaults;
  pb->WriteProperties(defaults);
  // A bag written from default values holds no entries at all.
  EXPECT_EQ(defaults.count(), 0);  // every value equals its default
  // Built on the stack with host as parent; its destructor unparents it at the end of the test.
  ctlPicBox fresh(host.get());
  fresh.ReadProperties(defaults);
  EXPECT_EQ(fresh.ImageColorBit(), 24);
  EXPECT_TRUE(fresh.GetInfoBeforeLoad());
  EXPECT_FLOAT_EQ(fresh.ImageSizeWidth(), 500);
  EXPECT_FLOAT_EQ(fresh.ImageSizeHeight(), 500);

  pb->setImageColorBit(8);
  pb->setGetInfoBeforeLoad(false);
  pb->setImageSizeWidth(1234.5f);
  pb->setImageSizeHeight(700);
  PropertyBag bag;
  pb->WriteProperties(bag);
  // Only changed values are written, in this order; here all four differ from their defaults.
  EXPECT_EQ(bag.names(), QStringList({"ImageColorBit", "GetInfoBeforeLoad", "ImageSizeWidth", "ImageSizeHeight"}));
  // Going through save and load tests the serialised form, not just the in-memory bag.
  const PropertyBag reloaded = PropertyBag::load(bag.save());
  fresh.ReadProperties(reloaded);
  EXPECT_EQ(fresh.ImageColorBit(), 8);
  EXPECT_FALSE(fresh.GetInfoBeforeLoad());
  EXPECT_FLOAT_EQ(fresh.ImageSizeWidth(), 1234.5f);
  EXPECT_FLOAT_EQ(fresh.ImageSizeHeight(), 700);
}

TEST_F(PicBox, MissingFileRaisesOneFailedBeforeFileOpen) {
  open(dir.filePath("missing.png"), 2);
  ASSERT_EQ(log.before.size(), 1u);
  // A missing file gives exactly one BeforeFileOpen with ok false and a 0 x 0 size. The name and
  // page are still stored, and the other properties keep their defaults.
  EXPECT_FALSE(log.before[0].ok);
  EXPECT_EQ(log.before[0].width, 0);
  EXPECT_EQ(log.before[0].height, 0);
  EXPECT_FALSE(pb->IsBitmapLoaded());
  EXPECT_EQ(pb->CurrentFileName(), dir.filePath("missing.png"));
  EXPECT_EQ(pb->PageNumber(), 2);
  EXPECT_EQ(pb->ImageColorBit(), 24);
  EXPECT_FLOAT_EQ(pb->ImageSizeWidth(), 500);
}

TEST_F(PicBox, WithoutInfoTheStoredSizeIsAnnounced) {
  pb->setGetInfoBeforeLoad(false);
  QString name = dir.filePath("not-there.png");
  pb->FileOpen(name);
  ASSERT_EQ(log.before.size(), 1u);
  // With information reading off, the file is never touched: ok is true and the stored 500 x 500
  // is announced even though the file is absent.
  EXPECT_TRUE(log.before[0].ok);
  EXPECT_FLOAT_EQ(log.before[0].width, 500);
  EXPECT_FLOAT_EQ(log.before[0].height, 500);
}

TEST_F(PicBox, TwoPhaseLoad) {
  const QString path = image(400, 300);
  // The handler changes the announced width: the stored value follows until the load replaces it.
  auto c = QObject::connect(pb, &ctlPicBox::BeforeFileOpen, pb, [](bool &, float &w, float &) { w = 1000; });
  QString p = path;
  pb->FileOpen(p);
  QObject::disconnect(c);
  ASSERT_EQ(log.before.size(), 1u);
  EXPECT_TRUE(log.before[0].ok);
  EXPECT_FLOAT_EQ(log.before[0].width, float(400 * t));
  // The handler's value of 1000 is stored as the width, while the height keeps the file's 4500
  // twips until FileOpenAction loads the image.
  EXPECT_FLOAT_EQ(pb->ImageSizeWidth(), 1000);
  EXPECT_FLOAT_EQ(pb->ImageSizeHeight(), float(300 * t));
  EXPECT_FALSE(pb->IsBitmapLoaded());

  pb->FileOpenAction();
  EXPECT_TRUE(pb->IsBitmapLoaded());
  EXPECT_FLOAT_EQ(pb->ImageSizeWidth(), float(400 * t));
  EXPECT_FLOAT_EQ(pb->DisplayedWidth(), float(400 * t));
  EXPECT_FLOAT_EQ(pb->DisplayedHeight(), float(300 * t));
  // 160 divided by the shorter natural side, times 100: 160 / 4500 * 100 ≈ 3.56 % at t = 15.
  EXPECT_NEAR(pb->ZoomRatioMinLimit(), 160.0 / (300 * t) * 100, 1e-4);
  EXPECT_TRUE(pb->ClientVisible());
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), float(400 * t));
  float bw = 0, bh = 0;
  pb->GetClientBitmapSize(bw, bh);
  EXPECT_FLOAT_EQ(bw, float(400 * t));
  // The view was placed for the expected width (1000 twips) and centred in the control.
  EXPECT_NEAR(clientSize().width(), 1000, t);
  // The view was sized to the announced 1000 twips and centred: (15000 - 1000) / 2 = 7000 at t =
  // 15.
  EXPECT_NEAR(clientSize().left(), (1000 * t - 1000) / 2, t);
}

TEST_F(PicBox, OpenWithPageReadsPageOneInformationAndLoadsTheAskedPage) {
  const QString path = testutil::dataFile("good/multipage.tiff");  // pages of 10x10, 10x10, 20x20
  open(path, 3);
  ASSERT_EQ(log.before.size(), 1u);
  // The announced size comes from page one (10 pixels is 150 twips), while the bitmap loaded is
  // page 3 at 20 x 20.
  EXPECT_FLOAT_EQ(log.before[0].width, float(10 * t));
  ASSERT_TRUE(pb->IsBitmapLoaded());
  EXPECT_EQ(pb->LEAD1()->bitmap().size(), QSize(20, 20));
  EXPECT_EQ(pb->PageNumber(), 3);
}

TEST_F(PicBox, BitsPerPixelFollowTheInformation) {
  const QString path = testutil::dataFile("good/hopper_g4.tif");
  open(path);
  EXPECT_EQ(pb->ImageColorBit(), 1);
  EXPECT_EQ(pb->LEAD1()->bitmap().format(), QImage::Format_Mono);
  pb->setGetInfoBeforeLoad(false);
  // With information off, the bits per pixel are not re-read, so the 1 stored by the previous load
  // stays.
  open(path);
  EXPECT_EQ(pb->ImageColorBit(), 1);  // the host's value is kept: still 1 from before
  pb->setImageColorBit(24);
  open(path);
  // With information off, the stored 24 bits pick the load format, turning the 1-bit file into
  // RGB888.
  EXPECT_EQ(pb->LEAD1()->bitmap().format(), QImage::Format_RGB888);
}

TEST_F(PicBox, SilentLoadsAndClipboard) {
  const QString path = image(64, 32);
  // A silent load returns 0 on success. It shows nothing, stores no file name and raises no event,
  // yet it updates ImageSizeWidth (64 pixels is 960 twips at t = 15).
  EXPECT_EQ(pb->FileOpenSilent(path), 0);
  EXPECT_FALSE(pb->IsBitmapLoaded());
  EXPECT_FALSE(pb->ClientVisible());
  EXPECT_TRUE(pb->CurrentFileName().isEmpty());
  EXPECT_FLOAT_EQ(pb->ImageSizeWidth(), float(64 * t));
  EXPECT_TRUE(log.names.empty());
  pb->CopyToClipboard();
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(64, 32));
  // Pixel (2,2) lies in the red left half, so the clipboard holds the silently loaded image.
  EXPECT_EQ(QColor(copied.pixel(2, 2)), QColor(Qt::red));

  EXPECT_EQ(pb->FileOpenSilent(dir.filePath("missing.png")), 1);
  QFile junk(dir.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not an image at all");
  junk.close();
  // Unreadable content and a page past the end of a one-page file both return 1.
  EXPECT_EQ(pb->FileOpenSilentWithPage(junk.fileName(), 1), 1);
  EXPECT_EQ(pb->FileOpenSilentWithPage(path, 5), 1);  // no such page
}

TEST_F(PicBox, FileSaveWritesNothing) {
  const QString path = image(16, 16);
  open(path);
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);
  // The bytes are read before the two save calls so that any change to the file would show.
  const QByteArray bytes = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  pb->FileSave(dir.filePath("new.png"));
  pb->SavePictureToFile(path);
  // Neither save call creates a file or changes the existing one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(PicBox, FailedLoadKeepsTheEarlierState) {
  open(image(40, 20));
  ASSERT_TRUE(pb->IsBitmapLoaded());
  QString missing = dir.filePath("missing.png");
  // Information reading fails, so only the name is stored. Because this is a direct FileOpen
  // rather than open(), no load runs inside the handler.
  pb->FileOpen(missing);  // information fails: nothing stored but the name
  pb->BitmapClear();
  EXPECT_THROW(pb->FileOpenAction(), ComponentError);
  // After the failed load the control still reports the old image as loaded, visible and 40 pixels
  // wide, though the view holds no bitmap.
  EXPECT_TRUE(pb->IsBitmapLoaded());
  EXPECT_FLOAT_EQ(pb->ImageSizeWidth(), float(40 * t));
  EXPECT_TRUE(pb->ClientVisible());
  EXPECT_FALSE(pb->LEAD1()->hasBitmap());
  // Zoom and fit keep working on the empty view without dividing by its zero size.
  pb->setZoomIncrement(0.2f);
  pb->ZoomIn();
  pb->setZoomBestFitToWindow(true);
  pb->ZoomActualSize();
  float r = 200;
  pb->ZoomSetRatio(r);
}

TEST_F(PicBox, BestFitAndModeFlags) {
  // Without an image: best fit and stretch stay off, snap can be switched on but not off.
  pb->setZoomBestFitToWindow(true);
  pb->setZoomStretchToWindow(true);
  EXPECT_FALSE(pb->ZoomBestFitToWindow());
  EXPECT_FALSE(pb->ZoomStretchToWindow());
  pb->setSnapWindowToBitmap(true);
  EXPECT_TRUE(pb->SnapWindowToBitmap());
  pb->setSnapWindowToBitmap(false);
  // Without an image, snap can be switched on but switching it off is ignored.
  EXPECT_TRUE(pb->SnapWindowToBitmap());
  EXPECT_TRUE(log.names.empty());

  // A 1000 x 1000 control with its own log. Pointing pb at it makes open() and clientSize() act on
  // it, while the first control stays in place.
  ctlPicBox *box = new ctlPicBox(host.get());
  box->setGeometry(0, 0, 1000, 1000);
  EventLog events;
  events.attach(box);
  pb = box;
  open(image(2000, 1000));
  box->setZoomBestFitToWindow(true);
  // Best fit takes the smaller of 1000/2000 and 1000/1000, which is 0.5, so 50 %. The 1000 x 500
  // pixel window is centred vertically at top (1000 - 500) / 2 = 250 pixels.
  EXPECT_EQ(events.count("BestFit"), 1);
  EXPECT_NEAR(clientSize().left(), 0, 1e-3);
  EXPECT_NEAR(clientSize().top(), 250 * t, 1e-3);
  EXPECT_NEAR(clientSize().width(), 1000 * t, 1e-3);
  EXPECT_NEAR(clientSize().height(), 500 * t, 1e-3);
  EXPECT_FLOAT_EQ(box->ZoomRatio(), 50);
  EXPECT_TRUE(box->ZoomBestFitToWindow());
  // Zoom steps leave the mode flags alone.
  box->setZoomIncrement(0.2f);
  // A step multiplies the current size by 1 + increment: 50 × 1.2 = 60.
  box->ZoomIn();
  EXPECT_FLOAT_EQ(box->ZoomRatio(), 60);
  EXPECT_TRUE(box->ZoomBestFitToWindow());
  // Stretch fills the control and keeps the ratio.
  box->setZoomStretchToWindow(true);
  EXPECT_FALSE(box->ZoomBestFitToWindow());
  // Stretch fills all 1000 x 1000 pixels (15000 twips each at t = 15), while the reported ratio
  // stays 60.
  EXPECT_NEAR(box->ImageDSTWidth(), 1000 * t, 1e-3);
  EXPECT_NEAR(box->ImageDSTHeight(), 1000 * t, 1e-3);
  EXPECT_FLOAT_EQ(box->ZoomRatio(), 60);
  // Snap on while stretching: the stretch becomes a best fit first, then the snap.
  events.names.clear();
  box->setSnapWindowToBitmap(true);
  // Exactly two events arrive in this order, and both fit flags end off.
  EXPECT_EQ(events.names, (std::vector<QString>{"BestFit", "Snap"}));
  EXPECT_TRUE(box->SnapWindowToBitmap());
  EXPECT_FALSE(box->ZoomBestFitToWindow() || box->ZoomStretchToWindow());
  // A resize does not re-apply a mode; a zero-width control leaves the view where it was.
  const QRectF place = clientSize();
  box->resize(0, 500);
  // A zero-width control leaves the view's placement as it was.
  EXPECT_EQ(clientSize(), place);
}

TEST_F(PicBox, ZoomStepsRatiosAndLimits) {
  // Scale mode 3 puts client units in pixels, so sizes compare directly with pixel counts. The
  // minimum ratio is 160 / 300 × 100 ≈ 53.33 %.
  pb->setClientScaleMode(3);  // pixels: natural size 400 x 300 client units
  pb->setGeometry(0, 0, 800, 800);
  open(image(400, 300));
  EXPECT_NEAR(pb->ZoomRatioMinLimit(), 53.3333, 1e-3);
  // An increment of 0 gives a factor of 1, so the size stays the same.
  pb->ZoomIn();  // no increment yet: the size stays
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), 400);
  pb->setZoomIncrement(0.2f);
  pb->ZoomIn();
  EXPECT_FLOAT_EQ(pb->ZoomRatio(), 120);
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), 480);

  struct Case {
    float ratio;
    float expected;
  };
  // 20 is under 25, 1000.5 is over 1000 and 50 is under the 53.33 minimum, so each is refused and
  // the ratio stays at 120. 1000 and 900 are accepted.
  for (Case c : {Case{20, 120}, Case{1000.5f, 120}, Case{50, 120}, Case{1000, 1000}, Case{900, 900}}) {
    pb->ZoomSetRatio(c.ratio);
    EXPECT_FLOAT_EQ(pb->ZoomRatio(), c.expected) << c.ratio;
  }
  // 900 % of 400 pixels is 3600.
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), 3600);
  // 900 × 1.2 = 1080, which is over 1000, so the step is refused.
  pb->ZoomIn();  // 1080 % is refused
  EXPECT_FLOAT_EQ(pb->ZoomRatio(), 900);
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), 3600);
  float same = 900;
  pb->ZoomSetRatio(same);
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), 3600);

  float sixty = 60;
  pb->ZoomSetRatio(sixty);
  // Zooming out multiplies by 1 - increment: 60 × 0.8 = 48.
  pb->ZoomOut();  // 48 % is under the minimum of 53.33
  EXPECT_FLOAT_EQ(pb->ZoomRatio(), 60);
  pb->ZoomActualSize();
  EXPECT_FLOAT_EQ(pb->ZoomRatio(), 100);
  EXPECT_FLOAT_EQ(pb->ImageDSTWidth(), 400);
  EXPECT_FLOAT_EQ(pb->ImageDSTHeight(), 300);
  // Fits: the view is the image's size, centred, on the control's black surface.
  EXPECT_EQ(clientSize(), QRectF(200, 250, 400, 300));
  const QImage shot = pb->grab().toImage();
  // Grab pixel (205,260) is image pixel (5,10), in the red half; (595,540) is image pixel
  // (395,290), in the blue half; (100,100) lies outside the view.
  EXPECT_EQ(QColor(shot.pixel(205, 260)), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(595, 540)), QColor(Qt::blue));
  EXPECT_EQ(QColor(shot.pixel(100, 100)), QColor(Qt::black));
}

TEST_F(PicBox, SnapTakesTheImageSizeWithinTheWorkArea) {
  const double aw = pb->WorkArea().width, ah = pb->WorkArea().height;
  open(image(200, 100));
  pb->setSnapWindowMarginWidth(1500);
  pb->setSnapWindowMarginHeight(900);
  pb->setSnapWindowToBitmap(true);
  // The image fits the work area, so the control takes its 200 x 100 pixel size and the margins
  // are not applied.
  EXPECT_EQ(pb->width(), 200);
  EXPECT_EQ(pb->height(), 100);
  EXPECT_FALSE(pb->WindowFullToDTA());
  ASSERT_EQ(log.snaps.size(), 1u);
  EXPECT_FLOAT_EQ(log.snaps[0].first, float(200 * t));

  // An image larger than the work area both ways: the control is the work area less the margins.
  const int big = int(std::max(aw, ah) / t) + 400;
  open(image(big, big));
  // Toggling off and on makes the snap run again for the new image.
  pb->setSnapWindowToBitmap(false);
  pb->setSnapWindowToBitmap(true);
  EXPECT_TRUE(pb->WindowFullToDTA());
  // The control becomes the work area less the margins, within one pixel.
  EXPECT_NEAR(pb->width() * t, aw - 1500, t);
  EXPECT_NEAR(pb->height() * twipsPerPixelY(), ah - 900, t);
  EXPECT_FLOAT_EQ(log.snaps.back().first, float(pb->width() * t));
  const QRectF d = pb->LEAD1()->dstRect();
  EXPECT_LE(d.left(), 0);
  // The view's left edge stays between the overflow and 0, so neither end shows a gap.
  EXPECT_GE(d.left(), -(d.width() - (aw - 1500)) - 1e-3);
  // Zooming in snap mode snaps again.
  const size_t snaps = log.snaps.size();
  pb->setZoomIncrement(0.2f);
  pb->ZoomOut();
  // A zoom step in snap mode raises exactly one more Snap.
  EXPECT_EQ(log.snaps.size(), snaps + 1);
}

TEST_F(PicBox, RubberBandZoomByMouse) {
  // 2000 x 1000 image at 100 % in a 1000 x 500 control, dragged (100,100)-(300,300) in pixels.
  open(image(2000, 1000));
  // At 100 % the 2000 x 1000 image overflows the control both ways, so the view fills the control
  // at its origin.
  ASSERT_EQ(clientSize(), QRectF(0, 0, 1000 * t, 500 * t));
  RasterView *view = pb->LEAD1();
  // Press, two moves and a release build the band in view pixels.
  const auto drag = [view](QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
  };

  pb->ZoomWindow();
  EXPECT_TRUE(pb->ZoomWindowArmed());
  drag({100, 100}, {300, 300});
  EXPECT_EQ(log.count("ZoomWindow"), 1);
  // The 200 x 200 band fills the control at the smaller of 1000/200 and 500/200, which is 2.5, so
  // 250 %. The band's top, 100 × 2.5 = 250, goes to 0, giving a top of -250 pixels. The band's
  // left, 250, is already centred: 250 - (1000 - 500) / 2 = 0.
  EXPECT_FLOAT_EQ(pb->ZoomRatio(), 250);
  const QRectF d = view->dstRect();
  EXPECT_NEAR(d.left(), 0, 1e-3);
  EXPECT_NEAR(d.top(), -250 * t, 1e-3);
  EXPECT_NEAR(d.width(), 5000 * t, 1e-3);
  EXPECT_NEAR(d.height(), 2500 * t, 1e-3);
  EXPECT_FALSE(pb->ZoomWindowArmed());
  EXPECT_FALSE(view->rubberBand());
  // After the zoom, arming, the band and the pointer are all reset.
  EXPECT_EQ(view->mousePointer(), 0);

  // Dragged from bottom-right to top-left: the same zoom.
  open(image(2000, 1000));
  pb->ZoomWindow();
  drag({300, 300}, {100, 100});
  EXPECT_EQ(log.count("ZoomWindow"), 2);
  EXPECT_NEAR(view->dstRect().top(), -250 * t, 1e-3);

  // A click while armed (a band of no area) and a band needing more than 1000 % change nothing.
  open(image(2000, 1000));
  const QRectF shown = view->dstRect();
  // (100,100) gives a band of no area. A 10 x 10 band would need min(1000/10, 500/10) = 50 times,
  // which is 5000 %, over 1000. Either way the view is unchanged and the arming is dropped.
  for (QPoint end : {QPoint(100, 100), QPoint(110, 110)}) {
    pb->ZoomWindow();
    drag({100, 100}, end);
    EXPECT_FALSE(pb->ZoomWindowArmed());
    EXPECT_EQ(view->dstRect(), shown);
  }
  EXPECT_EQ(log.count("ZoomWindow"), 2);
  EXPECT_TRUE(view->painting());
}

TEST_F(PicBox, ZoomWindowNeedsAnImage) {
  pb->ZoomWindow();
  // Without an image ZoomWindow does not arm, and even on a visible view a press starts no band.
  EXPECT_FALSE(pb->ZoomWindowArmed());
  pb->setClientVisible(true);
  QTest::mousePress(pb->LEAD1(), Qt::LeftButton, Qt::NoModifier, {5, 5});
  EXPECT_FALSE(pb->LEAD1()->rubberBand());
  QTest::mouseRelease(pb->LEAD1(), Qt::LeftButton, Qt::NoModifier, {20, 20});
  EXPECT_EQ(log.count("ZoomWindow"), 0);
}

TEST_F(PicBox, MagnifierStartsOnceAndStopsOnce) {
  pb->setMagnifyGlassWidth(float(200 * t));
  pb->setMagnifyGlassHeight(float(100 * t));
  pb->setMagnifyGlassZoom(250.5f);
  pb->setMagnifyGlass(false);  // off while off: nothing
  EXPECT_FALSE(pb->LEAD1()->magnifierActive());
  pb->setMagnifyGlass(true);
  ASSERT_TRUE(pb->LEAD1()->magnifierActive());
  // 250.5 becomes 250.
  EXPECT_EQ(pb->LEAD1()->magnifier().zoom, 250);  // rounded half to even
  EXPECT_EQ(pb->LEAD1()->magnifier().borderColor, 0x0000FFu);
  // An active magnifier turns off the view's default mouse tracking; stopping it turns tracking
  // back on.
  EXPECT_FALSE(pb->LEAD1()->defaultMouseTracking());
  pb->setMagnifyGlassWidth(float(50 * t));
  pb->setMagnifyGlass(true);  // already on: not restarted, the old size stays
  // Setting true while already on does not restart the magnifier, so the new 50-pixel width is not
  // applied.
  EXPECT_DOUBLE_EQ(pb->LEAD1()->magnifier().width, 200 * t);
  pb->setMagnifyGlass(false);
  EXPECT_FALSE(pb->LEAD1()->magnifierActive());
  EXPECT_TRUE(pb->LEAD1()->defaultMouseTracking());
  EXPECT_FALSE(pb->MagnifyGlass());
}

TEST_F(PicBox, OneWheelEventPerTurnOverEachHookedWindow) {
  int hostWheels = 0;
  struct Counter : QObject {
    int *n;
    explicit Counter(int *c) : n(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Wheel) ++*n;
      return false;
    }
  } counter(&hostWheels);
  host->installEventFilter(&counter);
  open(image(100, 100));
  sendWheel(pb->LEAD1(), 120);
  EXPECT_EQ(log.wheels, std::vector<int>({120}));
  sendWheel(pb, -120);
  EXPECT_EQ(log.wheels, std::vector<int>({120, -120}));
  sendWheel(pb->picBackground(), 240);
  EXPECT_EQ(log.wheels, std::vector<int>({120, -120, 240}));
  // Each hooked window yields exactly one MouseWheel with the delta as sent, and none of these
  // reach the host.
  EXPECT_EQ(hostWheels, 0);
}

TEST_F(PicBox, InputBecomesEvents) {
  open(image(200, 100));
  RasterView *view = pb->LEAD1();
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, {10, 20});
  // BeforeFileOpen comes from open(). A click gives MouseDown then Click.
  EXPECT_EQ(log.names, (std::vector<QString>{"BeforeFileOpen", "MouseDown", "Click"}));
  ASSERT_EQ(log.downs.size(), 1u);
  EXPECT_EQ(std::get<0>(log.downs[0]), 1);
  // Button 1 is left and shift value 1 is Shift; the coordinates are view pixels in twips, 150 and
  // 300 at t = 15.
  EXPECT_EQ(std::get<1>(log.downs[0]), 1);
  EXPECT_FLOAT_EQ(std::get<2>(log.downs[0]), float(10 * t));  // the view's coordinates
  EXPECT_FLOAT_EQ(std::get<3>(log.downs[0]), float(20 * t));

  log.names.clear();
  QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, {10, 20});
  EXPECT_EQ(log.count("DblClick"), 1);
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(pb, Qt::Key_Escape, Qt::ControlModifier);
  // Ctrl itself is a key down too (17), then Escape with the Ctrl bit.
  EXPECT_EQ(log.keys, (std::vector<std::pair<int, int>>{{39, 0}, {17, 2}, {27, 2}}));

  // On the control's own surface: the control's coordinates, in twips.
  log.downs.clear();
  QTest::mousePress(pb, Qt::RightButton, Qt::NoModifier, {3, 4});
  ASSERT_EQ(log.downs.size(), 1u);
  // The right button is 2, and the control's own pixel 3 becomes 3 × t.
  EXPECT_EQ(std::get<0>(log.downs[0]), 2);
  EXPECT_FLOAT_EQ(std::get<2>(log.downs[0]), float(3 * t));
}

TEST_F(PicBox, BackgroundSettings) {
  pb->setUseBackgroundPicture(true);
  // With the background picture on, the view's back colour is white and the lattice shows through
  // the control.
  EXPECT_EQ(pb->LEAD1()->backColor(), 0xFFFFFFu);
  QImage shot = pb->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(192, 192, 192));
  EXPECT_EQ(QColor(shot.pixel(1, 0)), QColor(Qt::white));
  pb->setBackgroundColor(0x123456);
  pb->setUseBackgroundPicture(false);
  // Switching the picture off sets the view to 255 until LoadBackgroundParameter applies the
  // stored colour.
  EXPECT_EQ(pb->LEAD1()->backColor(), 255u);
  pb->LoadBackgroundParameter();
  EXPECT_EQ(pb->LEAD1()->backColor(), 0x123456u);
  shot = pb->grab().toImage();
  // The stored value's low byte becomes red: 0x123456 shows as red 0x56, green 0x34, blue 0x12.
  EXPECT_EQ(QColor(shot.pixel(1, 0)), QColor(0x56, 0x34, 0x12));

  // The lattice: one-pixel diagonals both ways, repeating every 8 pixels.
  const QImage lattice = ctlPicBox::backgroundPicture();
  EXPECT_EQ(lattice.size(), QSize(1700, 1300));
  EXPECT_LE(lattice.colorCount(), 16);
  const QRgb grey = qRgb(192, 192, 192);
  // Grey wherever x - y or x + y is a multiple of 8. For example (3,11) gives a difference of 8,
  // and (1699,1299) gives 3 and 3 modulo 8.
  for (QPoint p : {QPoint(0, 0), QPoint(8, 0), QPoint(1, 7), QPoint(4, 4), QPoint(3, 11), QPoint(1699, 1299)})
    EXPECT_EQ(lattice.pixel(p), grey) << p.x() << "," << p.y();
  // For each of these points, both x - y and x + y leave a remainder modulo 8, so they are white.
  for (QPoint p : {QPoint(1, 0), QPoint(2, 0), QPoint(4, 5), QPoint(7, 0)})
    EXPECT_EQ(lattice.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

TEST_F(PicBox, PictureInvertRenderAndPointConversion) {
  float bx = -1, by = -1;
  // With no image the outputs are left untouched.
  pb->ClientToBitmap(10, 10, bx, by);  // no image: untouched
  EXPECT_EQ(bx, -1);

  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  pb->SetPicture(picture);
  EXPECT_TRUE(pb->IsBitmapLoaded());
  EXPECT_FLOAT_EQ(pb->DisplayedWidth(), float(40 * t));
  // A picture set directly reports a minimum ratio of 0, unlike a loaded file.
  EXPECT_EQ(pb->ZoomRatioMinLimit(), 0);
  EXPECT_EQ(pb->GetPicture().size(), QSize(40, 20));

  pb->ImageInvert();
  // Inverting red (255,0,0) gives (0,255,255), which is cyan.
  EXPECT_EQ(QColor(pb->GetPicture().pixel(0, 0)), QColor(Qt::cyan));

  QImage page(100, 100, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    PainterDC dc(painter);
    DeviceContext h = dc.handle();
    float l = 10, tp = 10, w = 40, hh = 20;
    // Returns 0 on success; the target is page pixels 10 to 50 across and 10 to 30 down.
    EXPECT_EQ(pb->Render(h, l, tp, w, hh), 0);
  }
  EXPECT_EQ(QColor(page.pixel(30, 20)), QColor(Qt::cyan));
  EXPECT_EQ(QColor(page.pixel(60, 20)), QColor(Qt::white));
  DeviceContext none = 12345;
  float z = 0, w = 10;
  // An unknown handle makes Render return a non-zero value.
  EXPECT_NE(pb->Render(none, z, z, w, w), 0);

  // At 200 % client point (2t·x) is bitmap point (t·x).
  pb->setZoomIncrement(1.0f);
  pb->ZoomIn();
  ASSERT_FLOAT_EQ(pb->ZoomRatio(), 200);
  const QRectF d = pb->LEAD1()->dstRect();
  // A client offset of 20t from the destination corner at 200 % is bitmap point 10t;
  // BitmapToClient maps it back.
  pb->ClientToBitmap(float(d.left() + 20 * t), float(d.top() + 10 * t), bx, by);
  EXPECT_NEAR(bx, 10 * t, 1e-3);
  EXPECT_NEAR(by, 5 * t, 1e-3);
  float cx = 0, cy = 0;
  pb->BitmapToClient(bx, by, cx, cy);
  EXPECT_NEAR(cx, d.left() + 20 * t, 1e-3);
}

TEST_F(PicBox, VectorSettingsPassToTheView) {
  int16_t dpi = 435;
  pb->setWMFResolution(dpi);
  EXPECT_EQ(pb->WMFResolution(), 435);
  EXPECT_EQ(pb->LEAD1()->wmfResolution(), 435);
  pb->setRasterizeViewMode(0);
  pb->setRasterizeViewportWidth(1500);
  pb->setRasterizeViewportHeight(1500);
  EXPECT_EQ(pb->RasterizeViewportWidth(), 1500);
  EXPECT_EQ(pb->LEAD1()->rasterizeViewportHeight(), 1500);
  pb->LEAD1()->setWmfResolution(40000);
  // 40000 does not fit the control's int16_t getter, whose maximum is 32767, so reading it throws.
  EXPECT_THROW(pb->WMFResolution(), std::overflow_error);
  pb->setMinControlSizeWidth(3000);
  EXPECT_FLOAT_EQ(pb->MinControlSizeWidth(), 3000);
  // The minimum width is stored without resizing the control, which stays 1000 pixels wide.
  EXPECT_EQ(pb->width(), 1000);
}
