// ombrix-cli: companion tool for scripts, installers and benchmarks.
#include <QCoreApplication>
#include <QApplication>
#include <QGuiApplication>
#include <memory>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "command.h"
#include "platform/runtime/filenames.h"
#include "platform/runtime/shutdown.h"

namespace ombrix::cli {

static std::vector<Command> &commands() {
  static std::vector<Command> list;
  return list;
}

bool registerCommand(const Command &command) {
  commands().push_back(command);
  return true;
}

}  // namespace ombrix::cli

int main(int argc, char **argv) {
  using namespace ombrix::cli;
  // A GUI application object lets sub-commands use image and clipboard classes; the offscreen
  // platform keeps the tool usable without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt wants a private runtime folder and complains on stderr without one; make it quietly, as Qt
  // itself would, so that stderr carries only the tool's own messages.
  if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
    const QByteArray dir = QByteArray("/tmp/runtime-") + QByteArray::number(getuid());
    if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", dir);
  }
  // Printing runs the print service's window (kept out of sight), which needs the widgets.
  const bool widgets = argc > 1 && std::strcmp(argv[1], "print") == 0;
  std::unique_ptr<QGuiApplication> application =
      widgets ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  auto &list = commands();
  std::sort(list.begin(), list.end(), [](const Command &a, const Command &b) { return std::strcmp(a.name, b.name) < 0; });

  // From argv (which the application object has cleared of Qt's own options): names that are not
  // UTF-8 keep their bytes.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << ombrix::decodeFileName(argv[i]);
  if (args.isEmpty() || args.first() == "--help" || args.first() == "-h" || args == QStringList{"help"}) {
    out << "usage: ombrix-cli COMMAND [ARGS...]\n\ncommands:\n";
    for (const Command &c : list) out << c.usage << "\n";
    return args.isEmpty() ? 2 : 0;
  }
  // "help COMMAND" and "COMMAND --help" show one command's usage.
  if (args.first() == QLatin1String("help") && args.size() == 2)
    args = QStringList{args[1], QStringLiteral("--help")};
  const QString name = args.takeFirst();
  for (const Command &c : list) {
    if (name != QLatin1String(c.name)) continue;
    if (args == QStringList{QStringLiteral("--help")} || args == QStringList{QStringLiteral("-h")}) {
      out << "usage: ombrix-cli\n" << c.usage << "\n";
      return 0;
    }
    const int code = c.run(args, out, err);
    ombrix::shutdownWorkers();  // no worker may outlive the application object
    return code;
  }
  err << "ombrix-cli: unknown command '" << name << "' (try --help)\n";
  return 2;
}
