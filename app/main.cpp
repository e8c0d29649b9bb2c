// The ombrix program.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <thread>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "app/installdir.h"
#include "app/mdlmain.h"
#include "platform/rasterview/rasterview.h"
#include "platform/runtime/filenames.h"
#include "platform/runtime/shutdown.h"
#include "thumbs/filejob.h"

namespace {

const char *kUsage =
    "usage: ombrix [FILE]\n"
    "\n"
    "Opens FILE in the image viewer, or the thumbnail explorer when no file is named.\n"
    "Everything after the program name is one file name (surrounding quotes are removed).\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n";

// Asks the kernel to start reading the named file now, while the libraries load and the window is
// built, so that a file not yet in the page cache is there when the decode starts.
void readAheadCommandFile(const QString &file) {
  // Non-blocking, so that naming a FIFO does not stop the start here.
  const int fd = ::open(ombrix::encodeFileName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;  // the viewer reports a file it cannot open
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  ::close(fd);
}

// A picture file under this size decodes long before the window is built (a 6 MP JPEG is 2–3 MB).
constexpr qint64 kFontsBesideDecodeBytes = 4 * 1024 * 1024;

}  // namespace

int main(int argc, char **argv) {
  ombrix::processClock();  // starts the clock of the timing log
  QStringList args;
  for (int i = 1; i < argc; ++i) args << ombrix::decodeFileName(argv[i]);
  // Only a whole command line of one of these is an option; anything else names a file.
  if (args == QStringList{"--version"}) {
    QTextStream(stdout) << "ombrix " << OMBRIX_VERSION << "\n";
    return 0;
  }
  if (args == QStringList{"--help"} || args == QStringList{"-h"}) {
    QTextStream out(stdout);
    out << kUsage;
    // Where Help > Contents reads its pages, so that an installation can be checked from a shell.
    const QString help = ombrix::installDirSetting() + QStringLiteral("/Ombrix.hlp");
    out << "\nhelp file: " << help << (QFileInfo(help).isFile() ? "" : " (not found)") << "\n";
    return 0;
  }
  const QString commandFile = ombrix::parseCommandLine(args.join(QLatin1Char(' '))).file;
  if (!commandFile.isEmpty()) {
    readAheadCommandFile(commandFile);
    // The picture is decoded on a worker while Qt starts and the window is built; the viewer takes
    // the decode over when it opens the file.
    ombrix::RasterView::startEarlyDecode(commandFile, ombrix::thumbs::displayOptionsBySetting);
  }
  // Fontconfig reads its configuration (dozens of XML files) the first time any text is measured,
  // in the middle of building the window; read on a thread of its own meanwhile, it is there when
  // the first toolbar asks, and Qt's own initialisation finds it done. Not beside a large picture:
  // its decode is what the window waits for, and it keeps the second core.
  std::thread fonts;
  if (commandFile.isEmpty() || QFileInfo(commandFile).size() < kFontsBesideDecodeBytes)
    fonts = std::thread([] { FcInit(); });
  QApplication app(argc, argv);
  if (fonts.joinable()) fonts.join();
  QApplication::setApplicationName(QStringLiteral("Ombrix"));
  QApplication::setApplicationVersion(QStringLiteral(OMBRIX_VERSION));
  QApplication::setQuitOnLastWindowClosed(false);
  ombrix::timingMark("application ready");
  ombrix::setQuitOnProgramClosed(true);
  ombrix::Main(args);
  const int code = app.exec();
  // Background work (thumbnails, prefetched pages, page decodes) is cancelled and joined while the
  // windows and the application object still exist.
  ombrix::shutdownWorkers();
  return code;
}
