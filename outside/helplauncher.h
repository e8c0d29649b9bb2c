// clsHelpLauncher: shows the program's help pages in a help window of its own.
//
// The pages come from the help file named by SetHelpFile when that file is a help bundle (the
// build writes one, "Ombrix.hlp", from the pages in outside/help); otherwise from the copy built
// into the program. The help window belongs to the owner window (it stays above it and goes with
// it); CloseHelp and the launcher's destruction close it.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/win/window.h"

class QTextBrowser;
class QWidget;

namespace ombrix {

class clsHelpLauncher {
 public:
  clsHelpLauncher() = default;
  ~clsHelpLauncher();
  clsHelpLauncher(const clsHelpLauncher &) = delete;
  clsHelpLauncher &operator=(const clsHelpLauncher &) = delete;

  void SetHelpFile(const QString &strHelpFile);
  // Help windows opened afterwards belong to this window (0 or a handle that is not a window: none).
  void SetHelpOwner(WindowHandle hwnd);
  void ShowHelpContents();
  // Shows one page: "index", "explorer", "viewer", "slideview", "property", "printpreview", "files".
  void ShowHelpTopic(const QString &strTopic);
  void CloseHelp();

  // The open help window and its page viewer; nullptr when none is open.
  QWidget *HelpWindow() const { return mwndHelp; }
  QTextBrowser *HelpBrowser() const { return mbrowser; }
  // Root of the pages in use: ":/ombrix/help" or the help file's own root.
  QString PageRoot() const;

 private:
  QString mstrHelpFile;
  QString mstrRoot;
  QPointer<QWidget> mowner;
  QPointer<QWidget> mwndHelp;
  QPointer<QTextBrowser> mbrowser;
};

}  // namespace ombrix
