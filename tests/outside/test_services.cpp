/*
 * Covers the services that reach outside the program's own windows: window flags and cursor
 * placement through clsWindowUtil, web addresses through clsWebPage, folder picking through
 * clsFolderDialog and the bundled help pages through clsHelpLauncher. Windows are real QWidgets
 * addressed by WindowHandle values, while dialogs and browser hand-offs go through
 * ui::ScriptedAnswerer, which supplies queued answers and records each request for the checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWindow>
#include <QtTest/QTest>

#include "outside/folderdialog.h"
#include "outside/outsideerrors.h"
#include "outside/helplauncher.h"
#include "outside/webpage.h"
#include "outside/windowutil.h"
#include "platform/ui/dialogs.h"
#include "settings/clsappsettings.h"

using namespace ombrix;

TEST(WindowUtil, TopMostAndTitleBar) {
  QWidget window;
  window.setWindowTitle("Ombrix : a.png");
  window.show();
  const WindowHandle h = windowHandle(&window);
  clsWindowUtil util;
  // Changing window flags hides a shown widget in Qt, so the visibility check shows SetTopMost
  // shows the window again.
  util.SetTopMost(h, true);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.isVisible());
  util.SetTopMost(h, false);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The frameless flag removes the title bar; the window must stay visible here too.
  util.HideTitleBar(h);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.isVisible());
  util.HideTitleBar(h);  // twice is once
  // Setting the title again (even the same text) brings the title bar back.
  window.setWindowTitle("Ombrix : a.png");
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.isVisible());
  // A later title change keeps the frame.
  window.setWindowTitle("Ombrix : b.png");
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

  try {
    // An integer that is no window's handle makes SetTopMost throw ComponentError.
    util.SetTopMost(987654, true);
    // Reached only if nothing was thrown.
    ADD_FAILURE();
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), kObjectErrorBase + 0x5301);
    EXPECT_EQ(e.description(), "Invalid window handle");
  }
}

TEST(WindowUtil, PlaceCursorAndAttach) {
  QWidget window;
  window.resize(300, 200);
  window.move(40, 30);
  window.show();
  // Waits until the window is exposed, so its screen position is settled before the cursor
  // position is mapped back.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  clsWindowUtil util;
  // Coordinates are relative to the window: 25 right and 17 down from its top-left corner, as
  // mapFromGlobal confirms.
  util.PlaceCursor(windowHandle(&window), 25, 17);
  EXPECT_EQ(window.mapFromGlobal(QCursor::pos()), QPoint(25, 17));

  QWidget reference(nullptr, Qt::FramelessWindowHint);
  // The reference window is never shown; attaching makes it the transient parent of the window's
  // native window.
  util.AttachToReferenceWindow(windowHandle(&window), windowHandle(&reference));
  ASSERT_TRUE(window.windowHandle());
  EXPECT_EQ(window.windowHandle()->transientParent(), reference.windowHandle());
}

TEST(WebPage, OnlyWebAddressesAreHandedOver) {
  ui::ScriptedAnswerer answers;
  // Three answers: two browsers accept, the third request is cancelled.
  answers.push(ui::DialogAnswer::opened()).push(ui::DialogAnswer::opened()).pushCancel();
  clsWebPage web;
  EXPECT_TRUE(web.OpenWebPage("https://www.example.com/ombrix"));
  EXPECT_TRUE(web.OpenWebPage(" www.example.com "));
  EXPECT_FALSE(web.OpenWebPage("https://www.example.com/"));  // no browser took it
  // None of these reaches the answerer: empty and blank text and the file, javascript and ftp
  // schemes are refused before any hand-off.
  for (const char *refused : {"", "   ", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x"})
    EXPECT_FALSE(web.OpenWebPage(refused)) << refused;
  // Three requests means only the three accepted addresses were handed over.
  ASSERT_EQ(answers.requests().size(), 3);
  EXPECT_EQ(answers.requests()[1].text, "http://www.example.com");
}

TEST(WebPage, MakerAddressIsASetting) {
  // Empty until a value is stored.
  EXPECT_EQ(clsWebPage::MakerAddress(), "");
  clsAppSettings settings;
  // Init names the settings store; the address is then saved under the Option section.
  settings.Init("Zentrel", "Ombrix 1");
  settings.SaveSetting("Option", "MakerWebPage", Variant(QString("https://maker.example/")));
  EXPECT_EQ(clsWebPage::MakerAddress(), "https://maker.example/");
}

TEST(FolderDialog, ConfirmedFolderOnlyWhenItExists) {
  QTemporaryDir dir;
  ui::ScriptedAnswerer answers;
  // Answers in order: the temporary folder with a trailing slash, a folder that does not exist,
  // then cancel.
  answers.push(ui::DialogAnswer::withFolder(dir.path() + "/"))
      .push(ui::DialogAnswer::withFolder(dir.path() + "/gone"))
      .pushCancel();
  QWidget owner;
  clsFolderDialog picker;
  picker.ShowFolderDialog(dir.path(), windowHandle(&owner), "Select a folder", 1);
  EXPECT_TRUE(picker.FolderDialogOk());
  // The trailing slash of the answer is removed.
  EXPECT_EQ(picker.SelectedFolder(), QDir::cleanPath(dir.path()));
  EXPECT_EQ(answers.last().title, "Select a folder");
  EXPECT_EQ(answers.last().folder, dir.path());
  EXPECT_EQ(answers.last().owner, &owner);

  // The second answer names a missing folder, so the pick is not confirmed.
  picker.ShowFolderDialog("/no/such/start", 0, "Select a folder", 1);
  EXPECT_FALSE(picker.FolderDialogOk());
  EXPECT_EQ(answers.last().folder, QDir::homePath());  // a start that is not a folder: home
  // After the cancel, ok is false and SelectedFolder is empty.
  picker.ShowFolderDialog(dir.path(), 0, "Select a folder", 1);
  EXPECT_FALSE(picker.FolderDialogOk());
  EXPECT_EQ(picker.SelectedFolder(), "");
}

TEST(HelpLauncher, ShowsContentsFromTheHelpFileOwnedByTheWindow) {
  // On the heap so it can be deleted while the launcher still has a help window parented to it.
  auto *owner = new QWidget;
  owner->show();
  {
    clsHelpLauncher help;
    // OMBRIX_HELP_FILE is a compile-time definition giving the bundle's path.
    help.SetHelpFile(OMBRIX_HELP_FILE);
    help.SetHelpOwner(windowHandle(owner));
    // A real bundle is mounted under a resource root starting with this prefix.
    EXPECT_TRUE(help.PageRoot().startsWith(":/ombrix-helpfile-"));
    help.ShowHelpContents();
    ASSERT_TRUE(help.HelpWindow());
    EXPECT_TRUE(help.HelpWindow()->isVisible());
    EXPECT_EQ(help.HelpWindow()->parentWidget(), owner);
    EXPECT_EQ(help.HelpBrowser()->documentTitle(), "Contents");
    EXPECT_TRUE(help.HelpBrowser()->toPlainText().contains("The thumbnail explorer"));
    // Links between pages work.
    help.ShowHelpTopic("viewer");
    EXPECT_EQ(help.HelpBrowser()->documentTitle(), "The image viewer");
    EXPECT_TRUE(help.HelpBrowser()->toPlainText().contains("Zoom Ratio"));
    help.CloseHelp();
    // After CloseHelp the window pointer reads null.
    EXPECT_EQ(help.HelpWindow(), nullptr);
    // Closing with the owner: the help window goes with it.
    help.ShowHelpContents();
    ASSERT_TRUE(help.HelpWindow());
    // Deleting the owner destroys its child help window, and HelpWindow then returns null.
    delete owner;
    EXPECT_EQ(help.HelpWindow(), nullptr);
  }
}

TEST(HelpLauncher, EveryPageAndLinkResolves) {
  QTemporaryDir dir;
  // A file with the bundle's name but not its contents.
  QFile notBundle(dir.filePath("Ombrix.hlp"));
  ASSERT_TRUE(notBundle.open(QIODevice::WriteOnly));
  notBundle.write("not a help bundle");
  notBundle.close();
  clsHelpLauncher help;
  help.SetHelpFile(notBundle.fileName());
  EXPECT_EQ(help.PageRoot(), ":/ombrix/help");  // the pages built into the program
  // Each topic must load topic.html and have a title.
  for (const char *topic : {"index", "explorer", "viewer", "slideview", "property", "printpreview", "files"}) {
    help.ShowHelpTopic(topic);
    QTextBrowser *b = help.HelpBrowser();
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->source().toString().endsWith(QString(topic) + ".html")) << topic;
    EXPECT_FALSE(b->documentTitle().isEmpty()) << topic;
    const QString html = b->toHtml();
    // Every link of the page leads to a page that exists.
    static const QRegularExpression href("href=\"([a-z]+\\.html)\"");
    for (auto it = href.globalMatch(html); it.hasNext();) {
      const QString target = it.next().captured(1);
      // Each link is checked as a file under the same page root.
      EXPECT_TRUE(QFile::exists(help.PageRoot() + "/" + target)) << topic << " -> " << target.toStdString();
    }
  }
  // An unknown topic falls back to the contents page.
  help.ShowHelpTopic("no-such-topic");
  EXPECT_EQ(help.HelpBrowser()->documentTitle(), "Contents");
}
