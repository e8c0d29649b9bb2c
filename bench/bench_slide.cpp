// Slide view speed: runs a show over the pictures of DIR and counts the ticks that showed a
// complete new picture on time — decoded whole (not only the rows shown first) and painted before
// the next tick was due. A tick the timer never delivered (the program was busy) counts as late.
//
//   bench_slide DIR [--interval-index I ...] [--ticks N] [--normal-window] [--random]
//
// Interval indices are those of the settings dialog (0 = 0.1 s, 2 = 0.5 s); the default measures
// 2 and then 0. The show runs full screen unless --normal-window is given, in normal order unless
// --random is (a random pick that shows the same picture again counts as not new). Run it on a display the
// size of a real screen, e.g. xvfb-run -s '-screen 0 1920x1080x24' bench_slide DIR.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "app/frmimageviewer.h"
#include "app/mdlmain.h"
#include "app/slideview.h"
#include "filedata/filerecords.h"
#include "picbox/ctlpicbox.h"
#include "platform/rasterview/pageprefetch.h"
#include "platform/rasterview/rasterview.h"
#include "thumbs/filejob.h"

using namespace ombrix;

namespace {

// Records when the picture window paints.
class PaintClock : public QObject {
 public:
  explicit PaintClock(const QElapsedTimer &clock) : clock_(clock) {}
  qint64 lastPaint = -1;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) lastPaint = clock_.nsecsElapsed();
    return false;
  }

 private:
  const QElapsedTimer &clock_;
};

struct Step {
  qint64 started = 0;   // ns since the show started
  qint64 complete = -1;  // whole picture decoded and painted
  int32_t item = 0;
};

void measure(frmImageViewer &v, int16_t intervalIndex, int16_t sequence, int ticks) {
  const int32_t interval = slideIntervalMilliseconds(intervalIndex);
  const qint64 intervalNs = qint64(interval) * 1000000;
  QElapsedTimer clock;
  PaintClock paints(clock);
  RasterView *view = v.pb1()->LEAD1();
  view->installEventFilter(&paints);

  std::vector<Step> steps;
  bool waiting = false;
  // A step has ended: the picture is complete once its background decode is done and a paint
  // came after that.
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (steps.empty() || steps.back().complete >= 0) return;
    if (!view->decodePending() && !waiting) {
      waiting = true;
      paints.lastPaint = -1;
      view->update();
    }
    if (waiting && paints.lastPaint >= 0) {
      steps.back().complete = paints.lastPaint;
      waiting = false;
    }
  });
  QObject::connect(&v, &frmImageViewer::AutoShowStepped, &poll, [&](int32_t item, qint64 took) {
    const qint64 now = clock.nsecsElapsed();
    Step s{now - took, -1, item};
    // The step paints its picture before it ends; it is complete unless rows are still decoding.
    if (!view->decodePending() && paints.lastPaint >= s.started) s.complete = paints.lastPaint;
    steps.push_back(s);
    waiting = false;
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
      std::fprintf(stderr, "step %d at %.0f ms took %.0f ms, cache %lld MB, queued %d, rows pending %d\n", item,
                   s.started / 1e6, took / 1e6, (long long)(PagePrefetch::instance().cachedBytes() >> 20),
                   PagePrefetch::instance().pending(), view->decodePending());
  });

  PagePrefetch::instance().clear();
  v.setItemSelected(1);
  clock.start();
  poll.start();
  v.StartAutoShow(intervalIndex, sequence);
  const qint64 end = qint64(ticks + 1) * intervalNs + intervalNs / 2;
  while (clock.nsecsElapsed() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  v.StopAutoShow();
  poll.stop();
  view->removeEventFilter(&paints);

  // Tick j (1..ticks) is due at j × interval; it is on time when a step that began in its slot
  // showed a new picture, complete before tick j + 1 was due.
  std::vector<bool> onTime(size_t(ticks) + 1, false);
  int late = 0, delivered = 0;
  int32_t previous = steps.empty() ? 0 : steps.front().item;
  qint64 worst = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    const Step &s = steps[i];
    const qint64 slot = (s.started + intervalNs / 2) / intervalNs;
    if (slot < 1 || slot > ticks) continue;
    ++delivered;
    const bool fresh = s.item != previous;
    previous = s.item;
    const qint64 deadline = (slot + 1) * intervalNs;
    if (s.complete >= 0) worst = std::max(worst, s.complete - s.started);
    if (fresh && s.complete >= 0 && s.complete <= deadline) onTime[size_t(slot)] = true;
    else ++late;
  }
  int good = 0;
  for (int j = 1; j <= ticks; ++j) good += onTime[size_t(j)] ? 1 : 0;
  std::printf("%s, interval %5d ms: %3d of %d ticks showed a complete new picture on time (%.0f %%); "
              "%d steps delivered, %d late; slowest step to complete picture %.0f ms\n",
              sequence == kSlideRandom ? "random" : "normal", interval, good, ticks, 100.0 * good / ticks, delivered,
              late, worst / 1e6);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir registry;
  qputenv("OMBRIX_REGISTRY", (registry.path() + "/registry.sqlite").toLocal8Bit());
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: bench_slide DIR [--interval-index I ...] [--ticks N] [--normal-window] [--random]\n");
    return 2;
  }
  QList<int16_t> intervals;
  int ticks = 100;
  bool fullScreen = true;
  int16_t sequence = kSlideNormal;
  for (int i = 2; i < args.size(); ++i) {
    if (args[i] == "--interval-index" && i + 1 < args.size()) intervals << int16_t(args[++i].toInt());
    else if (args[i] == "--ticks" && i + 1 < args.size()) ticks = std::max(1, args[++i].toInt());
    else if (args[i] == "--normal-window") fullScreen = false;
    else if (args[i] == "--random") sequence = kSlideRandom;
  }
  if (intervals.isEmpty()) intervals = {2, 0};

  auto list = std::make_shared<clsFileLists>();
  const QDir dir(args[1]);
  for (const QString &name : dir.entryList({"*.jpg", "*.jpeg", "*.JPG"}, QDir::Files, QDir::Name)) {
    QString error;
    if (const auto r = thumbs::recordForFile(dir.filePath(name), 1, &error)) list->Add(*r);
    else std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
  }
  if (list->Count() < 2) {
    std::fprintf(stderr, "bench_slide: %s needs at least two JPEG pictures\n", qPrintable(args[1]));
    return 2;
  }
  const auto first = list->Item(Variant(int32_t(1)));
  std::printf("%d pictures of %dx%d (%.1f MP), %s\n", list->Count(), first->InfoWidth, first->InfoHeight,
              first->InfoWidth * double(first->InfoHeight) / 1e6, fullScreen ? "full screen" : "normal window");

  setQuitOnProgramClosed(false);
  Main({});
  frmImageViewer &v = ImageViewer();
  v.GetFileLists(list);
  v.FileOpenSelected(1);
  if (fullScreen) v.EntireScreen(true);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  for (const int16_t index : intervals) measure(v, index, sequence, ticks);
  resetProgramState();
  return 0;
}
