/*
 * Exercises a band control that builds a toolbar, a menu bar, menus, a submenu and a popup from a
 * table. The table holds tool definitions and band definitions that list tools by name, with "|"
 * between groups and "," within one. A fixture loads a small explorer-like table into a shown
 * window and lays it out. The tests then look up tools per band, click and trigger them, open the
 * submenu and the popup, and drive combos by program and by keys. They also measure geometry in
 * twips and save and load the user's arrangement. Three tests without the fixture cover a rejected
 * table, a reload and the client area below the bars.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <memory>

#include "platform/bands/bandcontrol.h"
#include "platform/win/metrics.h"

using namespace ombrix::bands;

namespace {

// A cut-down explorer: a toolbar, a menu bar with two menus, a submenu opened from the toolbar
// and from a menu, a popup, and combos of which one sits in two bands.
BandTable explorerTable() {
  // The third size is the combo's starting value, so its list index starts at 2.
  const QStringList sizes{"60x60 pixel", "80x80 pixel", "120x120 pixel", "160x160 pixel"};
  // "100" is the fourth ratio, which gives the zoom combo's starting index of 3.
  const QStringList ratios{"25", "50", "75", "100", "150", "200"};
  // The first list defines each tool once; the second lists bands, each naming its tools and
  // optionally overriding a caption for that band. Openers name the band they open.
  // toolOpenImageFile sits in three bands and toolZoomRatio in two, which the instance tests rely
  // on.
  return BandTable{
      {button("toolOpenImageFile", "Open Image File", {}, "document-open"),
       button("toolOpenFolderDialog", "Open Folder Dialog", {}, "folder-open"),
       button("toolViewFolder", "Folder Pane", {}, "folder"),
       opener("toolPrint", "Print Image", "bandPrint", "document-print"),
       button("toolPrintFirstPage", "Print First Page"), button("toolPrintAllPages", "Print All Pages"),
       combo("toolThumbSizeCombo", "Thumb Size ", "Thumbnail Size", sizes, "120x120 pixel"),
       combo("toolZoomRatio", "Zoom Ratio", {}, ratios, "100", true, 60),
       label("toolPageNumber", "", "Page Number"), separatorTool("toolSeparator01"),
       button("toolHelpContents", "Contents", "Help Contents", "help-contents"),
       button("toolExit", "Exit", {}, "application-exit"), opener("mnuFile", "File", "bandFile"),
       opener("mnuView", "View", "bandView")},
      {BandDef("bandToolbar", "Toolbar", BandKind::Toolbar,
               "toolOpenImageFile | toolOpenFolderDialog, toolViewFolder | toolPrint | toolThumbSizeCombo, "
               "toolZoomRatio, toolPageNumber, toolSeparator01 | toolHelpContents",
               {{"toolViewFolder", "View Folder"}}),
       BandDef("bandMenubar", "Menubar", BandKind::MenuBar, "mnuFile, mnuView"),
       BandDef("bandFile", "Band3", BandKind::Menu,
               "toolOpenImageFile | toolOpenFolderDialog, toolViewFolder | toolPrint | toolExit"),
       BandDef("bandView", "View", BandKind::Menu, "toolViewFolder"),
       BandDef("bandPrint", "Print", BandKind::SubMenu, "toolPrintFirstPage, toolPrintAllPages"),
       BandDef("bandPopup", "Popup Menu", BandKind::Popup, "toolOpenImageFile | toolZoomRatio | toolHelpContents")}};
}

struct BandControlTest : ::testing::Test {
  void SetUp() override {
    window = std::make_unique<QWidget>();
    // The window is the control's Qt parent, so freeing the window at the end of each test frees
    // the control too.
    ab1 = new BandControl(window.get());
    ab1->loadTable(explorerTable());
    window->resize(900, 300);
    ab1->resize(900, 120);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Layout is recalculated only once the window is exposed, so sizes and positions read later
    // are real ones.
    ab1->recalcLayout();
  }
  // Null for an instance whose widget is not a tool button, such as a combo or a label.
  QToolButton *buttonOf(const char *band, const char *tool) {
    return qobject_cast<QToolButton *>(ab1->tool(band, tool)->widget());
  }
  std::unique_ptr<QWidget> window;
  BandControl *ab1 = nullptr;
};

}  // namespace

TEST_F(BandControlTest, BuildsMenusAndToolbarsFromTheTable) {
  auto *bar = qobject_cast<QToolBar *>(ab1->band("bandToolbar")->widget());
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  auto *menuBar = qobject_cast<QMenuBar *>(ab1->band("bandMenubar")->widget());
  ASSERT_TRUE(menuBar);
  QStringList titles;
  for (QAction *a : menuBar->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"File", "View"}));
  // The File entry of the menu bar opens the very menu object of bandFile.
  EXPECT_EQ(menuBar->actions()[0]->menu(), ab1->band("bandFile")->menu());

  // Menu entries in order, with group separators; overrides give one band its own caption.
  QStringList items;
  for (QAction *a : ab1->band("bandFile")->menu()->actions()) items << (a->isSeparator() ? "|" : a->text());
  EXPECT_EQ(items, (QStringList{"Open Image File", "|", "Open Folder Dialog", "Folder Pane", "|", "Print Image",
                                "|", "Exit"}));
  EXPECT_EQ(ab1->tool("bandToolbar", "toolViewFolder")->caption(), "View Folder");
  EXPECT_EQ(ab1->tool("bandFile", "toolViewFolder")->caption(), "Folder Pane");
  // The toolbar, the File menu and the popup each list this tool, giving three instances.
  EXPECT_EQ(ab1->instances("toolOpenImageFile").size(), 3);
  EXPECT_FALSE(ab1->tool("bandToolbar", "toolOpenImageFile")->action()->icon().isNull());
  // Toolbar buttons start icon-only; the layout test shows text labels changing this.
  EXPECT_EQ(buttonOf("bandToolbar", "toolOpenImageFile")->toolButtonStyle(), Qt::ToolButtonIconOnly);

  // An unknown band throws. A tool the band does not list throws kErrNoSuchTool instead of giving
  // null.
  EXPECT_THROW(ab1->band("bandNothing"), ombrix::ComponentError);
  try {
    ab1->tool("bandView", "toolExit");
    ADD_FAILURE();
  } catch (const ombrix::ComponentError &e) {
    EXPECT_EQ(e.number(), kErrNoSuchTool);
  }
  // listIndex belongs to combo tools; asking a button for it throws.
  EXPECT_THROW(ab1->tool("bandToolbar", "toolExit")->listIndex(), ombrix::ComponentError);
}

TEST_F(BandControlTest, ClickGivesOneNotificationWithTheInstanceClicked) {
  QSignalSpy clicks(ab1, &BandControl::ToolClick);
  QTest::mouseClick(buttonOf("bandToolbar", "toolOpenImageFile"), Qt::LeftButton);
  ASSERT_EQ(clicks.size(), 1);
  // The notification names the instance in the band that was clicked.
  EXPECT_EQ(clicks[0][0].value<Tool *>(), ab1->tool("bandToolbar", "toolOpenImageFile"));

  // Triggering a menu action counts as a click too, and the instance it names belongs to the menu
  // band.
  ab1->tool("bandFile", "toolExit")->action()->trigger();
  ASSERT_EQ(clicks.size(), 2);
  Tool *exit = clicks[1][0].value<Tool *>();
  EXPECT_EQ(exit->name(), "toolExit");
  EXPECT_EQ(exit->band()->name(), "bandFile");

  // A disabled tool gives nothing.
  ab1->tool("bandToolbar", "toolOpenImageFile")->setEnabled(false);
  QTest::mouseClick(buttonOf("bandToolbar", "toolOpenImageFile"), Qt::LeftButton);
  EXPECT_EQ(clicks.size(), 2);
}

TEST_F(BandControlTest, CheckMarkIsTheHandlersToSet) {
  Tool *folder = ab1->tool("bandToolbar", "toolViewFolder");
  folder->setChecked(true);
  QSignalSpy clicks(ab1, &BandControl::ToolClick);
  QTest::mouseClick(buttonOf("bandToolbar", "toolViewFolder"), Qt::LeftButton);
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_TRUE(folder->checked());
  // With no handler connected yet, the click leaves the mark on both the tool and its action.
  EXPECT_TRUE(folder->action()->isChecked());

  // The usual handler flips the mark of the instance clicked; the other instances keep theirs.
  QObject::connect(ab1, &BandControl::ToolClick, [](Tool *t) { t->setChecked(!t->checked()); });
  QTest::mouseClick(buttonOf("bandToolbar", "toolViewFolder"), Qt::LeftButton);
  EXPECT_FALSE(folder->checked());
  EXPECT_FALSE(folder->action()->isChecked());
  ab1->tool("bandView", "toolViewFolder")->action()->trigger();
  EXPECT_TRUE(ab1->tool("bandView", "toolViewFolder")->checked());
  EXPECT_FALSE(folder->checked());
}

// State set on one instance stays on it and does not reach the same tool in other bands.
TEST_F(BandControlTest, EnabledAndCheckedArePerBandInstance) {
  ab1->tool("bandToolbar", "toolOpenFolderDialog")->setEnabled(false);
  ab1->tool("bandView", "toolViewFolder")->setChecked(true);
  EXPECT_FALSE(ab1->tool("bandToolbar", "toolOpenFolderDialog")->action()->isEnabled());
  EXPECT_FALSE(buttonOf("bandToolbar", "toolOpenFolderDialog")->isEnabled());
  EXPECT_TRUE(ab1->tool("bandFile", "toolOpenFolderDialog")->enabled());
  EXPECT_TRUE(ab1->tool("bandFile", "toolOpenFolderDialog")->action()->isEnabled());
  EXPECT_TRUE(ab1->tool("bandView", "toolViewFolder")->action()->isChecked());
  EXPECT_FALSE(ab1->tool("bandFile", "toolViewFolder")->checked());
  // The File menu instance, never checked, is not checkable either.
  EXPECT_FALSE(ab1->tool("bandFile", "toolViewFolder")->action()->isCheckable());

  Tool *page = ab1->tool("bandToolbar", "toolPageNumber");
  // A label tool shows its caption in a QLabel named after the tool, found here by that name.
  page->setCaption("1/12");
  EXPECT_EQ(page->caption(), "1/12");
  EXPECT_EQ(ab1->band("bandToolbar")->widget()->findChild<QLabel *>("toolPageNumber")->text(), "1/12");
}

TEST_F(BandControlTest, SubmenuOpeningGivesOneNotificationWithTheBand) {
  QSignalSpy opens(ab1, &BandControl::BandOpen);
  // The print rules run in the handler, before the menu shows.
  QObject::connect(ab1, &BandControl::BandOpen, [this](Band *b) {
    // Disabling inside the open notification takes effect in the menu that is about to show.
    if (b->name() == "bandPrint") b->tool("toolPrintAllPages")->setEnabled(false);
  });
  QToolButton *print = buttonOf("bandToolbar", "toolPrint");
  // With InstantPopup a click on the opener shows its submenu at once.
  ASSERT_EQ(print->popupMode(), QToolButton::InstantPopup);
  // Queued before the click, so it runs inside the menu's own loop and closes it, letting
  // mouseClick return.
  QTimer::singleShot(0, [this] { ab1->band("bandPrint")->menu()->close(); });
  QTest::mouseClick(print, Qt::LeftButton);  // the menu runs its own loop until closed
  ASSERT_EQ(opens.size(), 1);
  EXPECT_EQ(opens[0][0].value<Band *>()->name(), "bandPrint");
  EXPECT_FALSE(ab1->tool("bandPrint", "toolPrintAllPages")->action()->isEnabled());

  // A popup band opens at a point without blocking; its choice comes as a tool click.
  QSignalSpy clicks(ab1, &BandControl::ToolClick);
  Band *popup = ab1->band("bandPopup");
  // popup returns with the menu open, and the open notification has already come by the next line.
  popup->popup(window->mapToGlobal(QPoint(50, 50)));
  EXPECT_TRUE(popup->isOpen());
  ASSERT_EQ(opens.size(), 2);
  EXPECT_EQ(opens[1][0].value<Band *>(), popup);
  // Geometry of a menu tool exists while the menu is open.
  EXPECT_FALSE(popup->tool("toolHelpContents")->rectTwips().isEmpty());
  popup->tool("toolHelpContents")->action()->trigger();
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0][0].value<Tool *>()->band(), popup);
  popup->menu()->close();
  // Once the menu closes, the tool's rectangle is empty again.
  EXPECT_TRUE(popup->tool("toolHelpContents")->rectTwips().isEmpty());
}

TEST_F(BandControlTest, ComboNotificationsComeFromTheUserOnly) {
  Tool *size = ab1->tool("bandToolbar", "toolThumbSizeCombo");
  EXPECT_EQ(size->listIndex(), 2);
  EXPECT_EQ(size->text(), "120x120 pixel");
  QSignalSpy opened(ab1, &BandControl::ComboListOpen);
  QSignalSpy changed(ab1, &BandControl::ComboChange);

  size->setListIndex(0);  // by the program: no notification
  auto *box = qobject_cast<QComboBox *>(size->widget());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(changed.size(), 0);

  // Opening the list is announced with the combo's instance.
  box->showPopup();
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0][0].value<Tool *>(), size);
  box->hidePopup();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);  // the user chooses the next item
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(opened.size(), 1);  // announced by the opened list
  EXPECT_EQ(changed[0][0].value<Tool *>(), size);
  EXPECT_EQ(size->listIndex(), 1);
  EXPECT_EQ(size->text(), "80x80 pixel");

  // With keys alone, the change is announced as if the list had been opened.
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(opened.size(), 2);
  EXPECT_EQ(changed.size(), 2);
  EXPECT_EQ(size->listIndex(), 2);

  size->setListIndex(9);  // out of range: no item selected, text kept
  // -1 means no item is selected; the text keeps the last chosen item and no change is announced.
  EXPECT_EQ(size->listIndex(), -1);
  EXPECT_EQ(size->text(), "120x120 pixel");
  EXPECT_EQ(changed.size(), 2);
}

TEST_F(BandControlTest, EditableComboSharesItsValueAcrossBands) {
  Tool *onBar = ab1->tool("bandToolbar", "toolZoomRatio");
  Tool *inPopup = ab1->tool("bandPopup", "toolZoomRatio");
  EXPECT_EQ(onBar->listIndex(), 3);
  // Text set through the popup instance shows at once on the toolbar instance, since both share
  // one value. A value not in the list leaves no item selected.
  inPopup->setText("137");
  EXPECT_EQ(onBar->text(), "137");
  EXPECT_EQ(onBar->listIndex(), -1);
  auto *box = qobject_cast<QComboBox *>(onBar->widget());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->currentText(), "137");

  QSignalSpy changed(ab1, &BandControl::ComboChange);
  // Typing a value that is not in the list and pressing Enter: one notification.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "333");
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(onBar->text(), "333");
  // Typing a listed value: one notification, and the index follows.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "200");
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  ASSERT_EQ(changed.size(), 2);
  // "200" is the sixth ratio, so the index becomes 5; it is read here from the popup instance to
  // show the shared value.
  EXPECT_EQ(inPopup->listIndex(), 5);
  EXPECT_EQ(inPopup->text(), "200");
  // Enter again without a change gives nothing.
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(changed.size(), 2);
}

TEST_F(BandControlTest, GeometryIsReportedInTwips) {
  // Pixel-to-twip factors for each axis; the twips values below are pixel values times these,
  // rounded.
  const double tx = ombrix::twipsPerPixelX();
  const double ty = ombrix::twipsPerPixelY();
  QWidget *bar = ab1->band("bandToolbar")->widget();
  // The band height in twips is the toolbar widget's pixel height times the vertical factor,
  // rounded.
  EXPECT_EQ(ab1->bandHeightTwips("bandToolbar"), qRound(bar->height() * ty));
  EXPECT_GT(ab1->bandHeightTwips("bandMenubar"), 0);

  Tool *print = ab1->tool("bandToolbar", "toolPrint");
  Tool *help = ab1->tool("bandToolbar", "toolHelpContents");
  QWidget *w = print->widget();
  // rectTwips is measured from the control's own origin, not from the toolbar's.
  const QPoint at = w->mapTo(ab1, QPoint(0, 0));
  EXPECT_EQ(print->rectTwips(), QRect(qRound(at.x() * tx), qRound(at.y() * ty), qRound(w->width() * tx),
                                      qRound(w->height() * ty)));
  EXPECT_GT(help->left(), print->left());
  // The screen rectangle converts the global position of that same point.
  EXPECT_EQ(print->screenRectTwips().topLeft(),
            QPoint(qRound(ab1->mapToGlobal(at).x() * tx), qRound(ab1->mapToGlobal(at).y() * ty)));

  // Hiding a tool takes it off the bar and moves the ones after it.
  const int helpLeft = help->left();
  ab1->tool("bandToolbar", "toolThumbSizeCombo")->setVisible(false);
  // Geometry is read only after the layout is recalculated.
  ab1->recalcLayout();
  EXPECT_TRUE(ab1->tool("bandToolbar", "toolThumbSizeCombo")->rectTwips().isEmpty());
  // The tools after the hidden combo move left.
  EXPECT_LT(help->left(), helpLeft);

  // A hidden band keeps the height it has when shown; its tools have no place on the screen.
  const int height = ab1->bandHeightTwips("bandToolbar");
  ab1->band("bandToolbar")->setVisible(false);
  ab1->recalcLayout();
  EXPECT_EQ(ab1->bandHeightTwips("bandToolbar"), height);
  EXPECT_TRUE(help->rectTwips().isEmpty());
  // With the toolbar hidden, the control's preferred height is the menu bar's alone.
  EXPECT_EQ(ab1->sizeHint().height(), ab1->band("bandMenubar")->widget()->sizeHint().height());
}

TEST_F(BandControlTest, UserArrangementIsSavedAndLoaded) {
  QTemporaryDir dir;
  const QString path = dir.filePath("layout.tly");
  // The user's hidden tools and text labels make up the arrangement the layout file records.
  ab1->tool("bandToolbar", "toolHelpContents")->setHiddenByUser(true);
  ab1->band("bandToolbar")->setTextLabels(true);
  ab1->saveLayout(path);

  // Reset clears the user's choices, so the load below is what brings them back.
  ab1->resetLayout();
  EXPECT_FALSE(ab1->tool("bandToolbar", "toolHelpContents")->hiddenByUser());
  ab1->loadLayout(path);
  EXPECT_TRUE(ab1->tool("bandToolbar", "toolHelpContents")->hiddenByUser());
  EXPECT_FALSE(ab1->tool("bandToolbar", "toolHelpContents")->action()->isVisible());
  EXPECT_TRUE(ab1->band("bandToolbar")->textLabels());
  // Text labels turn the toolbar's buttons to text beside the icon.
  EXPECT_EQ(buttonOf("bandToolbar", "toolOpenImageFile")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  // The program's own visible flag is a separate thing.
  EXPECT_TRUE(ab1->tool("bandToolbar", "toolHelpContents")->visible());

  // Files that are not a layout change nothing.
  ab1->resetLayout();
  // Three rejected files: text that is not JSON, another format name, and the right format with a
  // band entry that is not an object. Each one throws kErrLayoutFile and leaves the reset
  // arrangement as it was.
  for (const QByteArray &junk : {QByteArray("not json"), QByteArray("{\"format\":\"other\",\"version\":1,\"bands\":{}}"),
                                 QByteArray("{\"format\":\"ombrix-bands-layout\",\"version\":1,\"bands\":{\"bandToolbar\":3}}")}) {
    QFile f(dir.filePath("junk.tly"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(junk);
    f.close();
    try {
      ab1->loadLayout(f.fileName());
      ADD_FAILURE() << junk.constData();
    } catch (const ombrix::ComponentError &e) {
      EXPECT_EQ(e.number(), kErrLayoutFile);
    }
    EXPECT_FALSE(ab1->band("bandToolbar")->textLabels());
  }
  // A file that does not exist throws as well.
  EXPECT_THROW(ab1->loadLayout(dir.filePath("missing.tly")), ombrix::ComponentError);
  // A layout naming bands and tools this window does not have still loads.
  QFile other(dir.filePath("other.tly"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  // The unknown band and tool are passed over, while the known toolPrint entry still applies.
  other.write(R"({"format":"ombrix-bands-layout","version":1,"bands":{"bandGone":{"hidden":["x"]},
               "bandToolbar":{"textLabels":false,"hidden":["toolGone","toolPrint"]}}})");
  other.close();
  ab1->loadLayout(other.fileName());
  EXPECT_TRUE(ab1->tool("bandToolbar", "toolPrint")->hiddenByUser());
  // Saving where no file can be written fails and names the reason.
  EXPECT_THROW(ab1->saveLayout(dir.filePath("no/such/folder/layout.tly")), ombrix::ComponentError);
}

TEST_F(BandControlTest, UserArrangesTheToolbarThroughItsContextMenu) {
  auto *bar = qobject_cast<QToolBar *>(ab1->band("bandToolbar")->widget());
  // Emitting the signal opens the context menu as a right click would; the visible QMenu child
  // found after it is that menu.
  Q_EMIT bar->customContextMenuRequested(QPoint(5, 5));
  QMenu *menu = nullptr;
  for (QMenu *m : bar->findChildren<QMenu *>()) {
    if (m->isVisible()) menu = m;
  }
  ASSERT_TRUE(menu);
  QStringList entries;
  for (QAction *a : menu->actions()) entries << (a->isSeparator() ? "|" : a->text());
  EXPECT_EQ(entries.front(), "Show Text Labels");
  EXPECT_TRUE(entries.contains("View Folder"));
  // The entry may carry either of the tool's two texts, so either one is accepted.
  EXPECT_TRUE(entries.contains("Help Contents") || entries.contains("Contents"));
  EXPECT_EQ(entries.back(), "Reset Toolbar");
  for (QAction *a : menu->actions()) {
    if (a->text() == "View Folder") a->trigger();  // unchecks: the user hides the tool
  }
  EXPECT_TRUE(ab1->tool("bandToolbar", "toolViewFolder")->hiddenByUser());
  EXPECT_TRUE(ab1->tool("bandToolbar", "toolViewFolder")->rectTwips().isEmpty());
  menu->actions().back()->trigger();  // Reset Toolbar
  EXPECT_FALSE(ab1->tool("bandToolbar", "toolViewFolder")->hiddenByUser());
  menu->close();
}

TEST(BandControl, RejectedTableLeavesTheBandsAsTheyWere) {
  BandControl ab;
  ab.loadTable(explorerTable());
  BandTable bad = explorerTable();
  // Appending an undefined tool name makes the table invalid. The load throws and the first
  // table's bands and tools can still be looked up.
  bad.bands[0].tools += ", toolMissing";
  EXPECT_THROW(ab.loadTable(bad), ombrix::ComponentError);
  EXPECT_TRUE(ab.hasBand("bandToolbar"));
  EXPECT_EQ(ab.tool("bandToolbar", "toolPrint")->name(), "toolPrint");
}

TEST(BandControl, ReloadingATableReplacesTheBands) {
  QWidget window;
  auto *ab = new BandControl(&window);
  ab->loadTable(explorerTable());
  window.show();
  // A one-tool table; loading it removes the earlier toolbar, menus and popup, as the counts below
  // check.
  BandTable small{{button("toolOne", "One")}, {BandDef("bandToolbar", "T", BandKind::Toolbar, "toolOne")}};
  ab->loadTable(small);
  EXPECT_FALSE(ab->hasBand("bandPrint"));
  EXPECT_EQ(ab->findChildren<QToolBar *>().size(), 1);
  // Band menus carry object names starting with "band", so none of them is left.
  EXPECT_TRUE(ab->findChildren<QMenu *>(QRegularExpression("^band")).isEmpty());
  QSignalSpy clicks(ab, &BandControl::ToolClick);
  ab->tool("bandToolbar", "toolOne")->action()->trigger();
  EXPECT_EQ(clicks.size(), 1);
  // Loading the full table again links the opener to its submenu band once more.
  ab->loadTable(explorerTable());
  EXPECT_EQ(ab->tool("bandToolbar", "toolPrint")->subBand(), ab->band("bandPrint"));
}

TEST(BandControl, ClientAreaTakesTheRoomBelowTheBars) {
  QWidget window;
  auto *ab = new BandControl(&window);
  ab->loadTable(explorerTable());
  auto *client = new QWidget;
  ab->setClientArea(client);
  ab->resize(600, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ab->recalcLayout();
  // The client widget lies under both bars, across the full width, and takes the rest of the
  // height. With a 600x400 control and bars of h pixels in all, it gets QRect(0, h, 600, 400 - h).
  const int bars = ab->band("bandMenubar")->widget()->height() + ab->band("bandToolbar")->widget()->height();
  EXPECT_EQ(client->geometry(), QRect(0, bars, 600, 400 - bars));
}
