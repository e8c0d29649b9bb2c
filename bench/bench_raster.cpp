// Information, full decode and thumbnail per format family of the sample corpus.
//
//   bench_raster [--corpus DIR] [benchmark options]
//
// Each family (the reader that recognises the file: jpeg, png, tiff, pcx, ...) is one benchmark per
// operation; an iteration handles every corpus file of that family once, and the counter
// "per_file" gives the time for one file.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <map>

#include "platform/raster/rasterengine.h"

using namespace ombrix::raster;

namespace {

// Groups the corpus's good files by the part of formatName before the first colon. Files whose
// info is not ok are left out. std::map keeps the families sorted by name, so benchmarks register
// in a stable order.
std::map<QString, QStringList> families(const QString &corpus) {
  std::map<QString, QStringList> out;
  const QDir dir(corpus + "/good");
  for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
    const QString path = dir.filePath(name);
    const FileInfo info = fileInfo(path);
    if (!info.ok()) continue;
    QString family = info.formatName.section(':', 0, 0);
    out[family] << path;
  }
  return out;
}

void runInfo(benchmark::State &state, const QStringList &files) {
  for (auto _ : state)
    for (const QString &f : files) benchmark::DoNotOptimize(fileInfo(f).width);
  // The counter is files.size() per iteration as a rate, then inverted, giving seconds per file;
  // for example, 8 files taking 4 ms per iteration give 0.5 ms per file.
  state.counters["per_file"] = benchmark::Counter(
      double(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runDecode(benchmark::State &state, const QStringList &files) {
  for (auto _ : state)
    for (const QString &f : files) {
      // A file that fails to decode is caught and skipped so the loop goes on; the time spent
      // before the throw still counts.
      try {
        benchmark::DoNotOptimize(loadPage(f).width());
      } catch (const ombrix::ComponentError &) {
      }
    }
  state.counters["per_file"] = benchmark::Counter(
      double(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runThumbnail(benchmark::State &state, const QStringList &files) {
  for (auto _ : state)
    for (const QString &f : files) {
      // Only the path is set; the request's other fields keep their defaults.
      ThumbnailRequest request;
      request.path = f;
      try {
        benchmark::DoNotOptimize(thumbnail(request).width());
      } catch (const ombrix::ComponentError &) {
      }
    }
  state.counters["per_file"] = benchmark::Counter(
      double(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char **argv) {
  // Falls back to the offscreen platform when none is set, so the run needs no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QString corpus = QStringLiteral(OMBRIX_CORPUS_DIR);
  std::vector<char *> rest;
  // --corpus and its value are taken out; every other argument, argv[0] included, goes on to the
  // application object and the benchmark library.
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--corpus" && i + 1 < argc)
      corpus = QString::fromLocal8Bit(argv[++i]);
    else
      rest.push_back(argv[i]);
  }
  int restCount = int(rest.size());
  QGuiApplication app(restCount, rest.data());
  // Built after the application object exists, because fileInfo runs inside it; static storage
  // keeps the table for the whole run.
  static std::map<QString, QStringList> table = families(corpus);
  for (const auto &[family, files] : table) {
    // Names read like "decode/jpeg/12files".
    const std::string tag = family.toStdString() + "/" + std::to_string(files.size()) + "files";
    benchmark::RegisterBenchmark(("info/" + tag).c_str(), runInfo, files)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("decode/" + tag).c_str(), runDecode, files)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("thumbnail/" + tag).c_str(), runThumbnail, files)
        ->Unit(benchmark::kMillisecond);
  }
  // Benchmark flags are parsed only after every benchmark has been registered.
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
