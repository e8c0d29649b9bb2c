// A folder thumbnail run timed as a whole: every file of DIR is probed and thumbnailed, one file per
// worker thread. With --vips the same files are then given to one `vipsthumbnail` run, so both
// times come from the same machine state.
//
//   bench_folder DIR [--jobs N] [--size N] [--vips] [--repeat N]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/raster/rasterengine.h"

using namespace ombrix::raster;

namespace {

double runEngine(const QStringList &files, int jobs, int size, int &made) {
  std::atomic<int> next{0}, ok{0};
  QElapsedTimer timer;
  timer.start();
  auto worker = [&] {
    for (int i = next++; i < files.size(); i = next++) {
      ThumbnailRequest request;
      request.path = files[i];
      request.cellWidth = size;
      request.cellHeight = size;
      try {
        FileInfo info;
        if (!thumbnail(request, &info).isNull()) ++ok;
      } catch (const ombrix::ComponentError &e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);
  for (auto &t : threads) t.join();
  made = ok;
  return timer.nsecsElapsed() / 1e9;
}

double runVips(const QStringList &files, int size) {
  QTemporaryDir out;
  QStringList args;
  args << "--size" << QString::number(size) << "-o" << out.path() + "/%s.png" << files;
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.start("vipsthumbnail", args);
  if (!p.waitForStarted() || !p.waitForFinished(-1)) return -1;
  return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: bench_folder DIR [--jobs N] [--size N] [--vips] [--repeat N]\n");
    return 2;
  }
  const QString dirPath = args.takeFirst();
  int jobs = int(std::thread::hardware_concurrency());
  int size = 160, repeat = 1;
  bool vips = false;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--jobs" && i + 1 < args.size())
      jobs = args[++i].toInt();
    else if (args[i] == "--size" && i + 1 < args.size())
      size = args[++i].toInt();
    else if (args[i] == "--repeat" && i + 1 < args.size())
      repeat = args[++i].toInt();
    else if (args[i] == "--vips")
      vips = true;
  }
  QStringList files;
  const QDir dir(dirPath);
  for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
  // One untimed probe starts the image libraries the way a running program has them.
  if (!files.isEmpty()) fileInfo(files.first());
  for (int r = 0; r < repeat; ++r) {
    int made = 0;
    const double engine = runEngine(files, std::max(jobs, 1), size, made);
    std::printf("engine: %d files, %d thumbnails, %d jobs, %.3f s, %.1f ms/file\n", int(files.size()), made,
                jobs, engine, files.isEmpty() ? 0.0 : engine * 1000 / files.size());
    if (vips) {
      const double v = runVips(files, size);
      std::printf("vipsthumbnail: %d files, %.3f s, %.1f ms/file, engine/vips = %.2f\n", int(files.size()), v,
                  files.isEmpty() ? 0.0 : v * 1000 / files.size(), v > 0 ? engine / v : 0.0);
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of this process: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
