// ombrix-gallery: the splitter, the status bar and the progress bar together in one window, for a
// person to look at (and drag). `--screenshot FILE` saves the window as PNG after it has settled
// and exits; `--seconds N` closes the window after N seconds.
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "hooks/clsformresizelimit.h"
#include "platform/win/metrics.h"
#include "splitter/ctlsplitter.h"
#include "statusbar/ctlprogressbar.h"
#include "statusbar/ctrstatusbar.h"

using namespace ombrix;

namespace {

// A row of progress bars in their styles: blocks, smooth, vertical, each border style.
QWidget *progressShowcase(QWidget *parent) {
  auto *box = new QWidget(parent);
  box->setObjectName("showcase");
  struct Look {
    const char *caption;
    bool smooth;
    int32_t orientation, border;
    ColorRef fore;
    int32_t position;
  };
  const Look looks[] = {
      {"blocks, single edge", false, epbHorizontal, epbBorderStyleSingle, 0x8000000D, 35},
      {"smooth, 3D edge", true, epbHorizontal, epdBorderStyle3d, 0x00208020, 60},
      {"smooth, no edge, red", true, epbHorizontal, epbBorderStyleNone, 0x000000C0, 85},
      {"vertical blocks", false, epbVertical, epbBorderStyleSingle, 0x8000000D, 70},
  };
  // Rows are stacked down the box: a horizontal row takes 32 pixels (a 20-pixel bar plus a gap)
  // and a vertical row takes 100 (a 90-pixel bar plus a gap). With the four looks, y runs 8, 40,
  // 72, then 104 for the vertical bar, which reaches down to 194.
  int y = 8;
  for (const Look &look : looks) {
    auto *label = new QLabel(QString::fromLatin1(look.caption), box);
    auto *bar = new ctlProgressBar(box);
    if (look.orientation == epbVertical) {
      label->setGeometry(8, y, 150, 20);
      bar->setGeometry(170, y, 22, 90);
      y += 100;
    } else {
      label->setGeometry(8, y, 150, 20);
      bar->setGeometry(170, y, 220, 20);
      y += 32;
    }
    // The range, style and colours are set only after InitProperties. With min 0 and max 100, each
    // position is the filled share in percent; for example, 35 fills about a third of the bar.
    bar->InitProperties();
    bar->setMin(0);
    bar->setMax(100);
    bar->setSmooth(look.smooth);
    bar->setOrientation(look.orientation);
    bar->setBorderStyle(look.border);
    bar->setForeColor(look.fore);
    bar->setBackColor(0x8000000F);
    bar->setPosition(look.position);
  }
  return box;
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption shot("screenshot", "Save the window as a PNG file and exit.", "file");
  QCommandLineOption seconds("seconds", "Close after this many seconds.", "n");
  parser.addOption(shot);
  parser.addOption(seconds);
  parser.process(app);

  QWidget window;
  window.setWindowTitle("Ombrix controls");
  window.resize(720, 420);

  auto *sp = new ctlSplitter(&window);
  auto *folders = new QListWidget(sp);
  folders->addItems({"Pictures", "Pictures/2024", "Pictures/Scans", "Downloads", "Desktop"});
  auto *right = progressShowcase(sp);
  sp->setSplitterSizeOld(60);
  sp->setSplitterPosOld(30);
  sp->setSplitterSize(60);
  sp->setLeftOrTopCtl(folders);
  sp->setRightOrBottomCtl(right);
  sp->setRightOrBottomPaneVisible(true);
  // The limits 10 and 90 are set before the position, and the 30 set below lies inside them.
  sp->setSplitterPosMin(10);
  sp->setSplitterPosMax(90);
  sp->setSplitterColor(0x00A06030);  // the bar's colour while it is dragged
  sp->setSplitterPos(30);

  auto *sb = new ctrStatusbar(&window);
  sb->InitProperties();
  sb->setCaptionMain("Pictures/2024  —  12 files");
  sb->setCaptionSub("58%");
  sb->setPrgbarVisible(true);
  sb->setPrgbarPosition(58);

  // Splitter above, status bar 285 twips high docked at the bottom.
  auto layout = [&] {
    // Twips become pixels on the vertical axis and are rounded to the nearest whole pixel. At 15
    // twips per pixel, 285 gives 19 pixels, and the splitter gets the rest of the height.
    const int barHeight = static_cast<int>(std::lround(285 / twipsPerPixelY()));
    sp->setGeometry(0, 0, window.width(), window.height() - barHeight);
    sb->setGeometry(0, window.height() - barHeight, window.width(), barHeight);
  };
  // Watches the window's events and reruns the layout on each resize. It returns false, so the
  // window still handles every event itself.
  struct Resizer : QObject {
    std::function<void()> fn;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Resize) fn();
      return false;
    }
  } resizer;
  resizer.fn = layout;
  window.installEventFilter(&resizer);
  // The window was resized before the filter was installed, so the children are placed once here
  // for the current size.
  layout();

  clsFormResizeLimit limit;
  qint32 minX = 420, minY = 260, maxX = 20000, maxY = 20000;
  // The values passed are a 420×260 minimum and a 20000×20000 maximum.
  limit.GetFormMinMaxLimit(minX, minY, maxX, maxY);
  window.show();
  // The hook starts only after show() and takes the window's native handle.
  limit.StartHook(ombrix::windowHandle(&window));
  window.activateWindow();

  if (parser.isSet(shot)) {
    const QString file = parser.value(shot);
    // After 400 ms the window is grabbed into a pixmap and saved. The exit code is 0 if the save
    // worked and 1 if it failed.
    QTimer::singleShot(400, &window, [&] {
      const bool ok = window.grab().save(file);
      app.exit(ok ? 0 : 1);
    });
  } else if (parser.isSet(seconds)) {
    // The value is read as a double, so "2.5" closes after 2500 ms. Text that does not parse gives
    // 0 ms, so the window quits as soon as the event loop starts.
    QTimer::singleShot(static_cast<int>(parser.value(seconds).toDouble() * 1000), &app, &QApplication::quit);
  }
  const int rc = app.exec();
  // The hook is removed once the event loop has returned, before the exit code is passed on.
  limit.UnHook();
  return rc;
}
