// Repaint cost of the picture box's raster view at fit, 100 % and 1000 % for large bitmaps.
//
// For each size a 24-bit bitmap (as the raster engine delivers a photo) is shown in a 1600 x 1000
// picture box. For each zoom the first repaint, the time until reduced copies built in the background
// have arrived (0 when none were needed) and the median of further repaints are timed; a repaint is
// a synchronous paint of the whole view window.
//
//   bench_picbox [--repeat N] [--sizes 24,100]     (megapixels)
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "picbox/ctlpicbox.h"
#include "platform/rasterview/rasterview.h"

using namespace ombrix;

namespace {

// A photo-like bitmap: smooth gradients with fine detail, 24 bits per pixel.
QImage makeBitmap(int width, int height) {
  QImage img(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar *line = img.scanLine(y);
    for (int x = 0; x < width; ++x) {
      line[3 * x] = uchar((x * 255) / width);
      line[3 * x + 1] = uchar((y * 255) / height);
      line[3 * x + 2] = uchar(((x ^ y) & 0x3F) * 4);
    }
  }
  return img;
}

double msSince(const QElapsedTimer &t) { return t.nsecsElapsed() / 1.0e6; }

struct Timing {
  double first = 0;
  double ready = 0;
  double median = 0;
};

Timing timeRepaints(RasterView *view, int repeat) {
  Timing timing;
  QElapsedTimer t;
  t.start();
  view->repaint();
  timing.first = msSince(t);
  if (view->buildingLevels()) {
    while (view->buildingLevels()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timing.ready = msSince(t);
  }
  std::vector<double> runs;
  for (int i = 0; i < repeat; ++i) {
    t.restart();
    view->repaint();
    runs.push_back(msSince(t));
  }
  std::sort(runs.begin(), runs.end());
  timing.median = runs.empty() ? 0 : runs[runs.size() / 2];
  return timing;
}

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  int repeat = 15;
  std::vector<int> sizes = {24, 100};
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--repeat") repeat = std::max(1, args[i + 1].toInt());
    if (args[i] == "--sizes") {
      sizes.clear();
      for (const QString &s : args[i + 1].split(',')) sizes.push_back(s.toInt());
    }
  }

  std::printf("%-8s %-12s %-7s %10s %14s %12s\n", "image", "pixels", "zoom", "first ms", "copies ready", "repaint ms");
  for (int mp : sizes) {
    // 3:2 photo proportions.
    const int width = int(std::lround(std::sqrt(mp * 1.0e6 * 1.5)));
    const int height = int(std::lround(mp * 1.0e6 / width));
    QElapsedTimer make;
    make.start();
    QImage bitmap = makeBitmap(width, height);

    QWidget host;
    host.resize(1600, 1000);
    auto *pb = new ctlPicBox(&host);
    pb->setClientScaleMode(3);
    pb->setGeometry(0, 0, 1600, 1000);
    host.show();
    QCoreApplication::processEvents();
    pb->SetPicture(bitmap);
    bitmap = QImage();  // the view holds the only copy, as after a load
    RasterView *view = pb->LEAD1();

    const auto report = [&](const char *zoom) {
      const Timing t = timeRepaints(view, repeat);
      std::printf("%-8s %5dx%-6d %-7s %10.1f %14.1f %12.2f\n", QString::number(mp).append(" MP").toUtf8().constData(),
                  width, height, zoom, t.first, t.ready, t.median);
      std::fflush(stdout);
    };

    pb->setZoomBestFitToWindow(true);
    report("fit");
    pb->setZoomBestFitToWindow(false);
    pb->ZoomActualSize();
    report("100 %");
    float r = 1000;
    pb->ZoomSetRatio(r);
    report("1000 %");
    // Scrolling at 1000 %: a new destination offset, then a repaint.
    {
      QElapsedTimer t;
      t.start();
      const int steps = repeat;
      for (int i = 0; i < steps; ++i) {
        view->setDstLeft(view->dstRect().left() - 37);
        view->repaint();
      }
      std::printf("%-8s %5dx%-6d %-7s %10s %14s %12.2f\n", QString::number(mp).append(" MP").toUtf8().constData(),
                  width, height, "pan", "-", "-", msSince(t) / steps);
    }
  }
  return 0;
}
