/*
 * Exercises clsFolderTree against a temporary folder tree built fresh for each test, reading the
 * view back through the QTreeWidget it exposes. Nodes are found by their tooltip, which the tests
 * expect to hold each folder's cleaned absolute path, and a QSignalSpy counts FolderTreeNodeSelect
 * reports. The tests cover selection by path and by the user, lazy listing on expansion, refresh
 * after folders change, the enable, cursor and readiness switches, an unreadable folder, and
 * destruction order when a host widget owns the view.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <unistd.h>

#include "outside/foldertree.h"
#include "platform/ui/dialogs.h"

using ombrix::clsFolderTree;

namespace {

// Members are built in declaration order and destroyed in reverse, so the tree goes before root
// and the temporary folder is removed last.
struct FolderTreeTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // cleanPath strips a trailing separator or doubled slashes, so root compares equal to the
    // paths the tree reports.
    root = QDir::cleanPath(dir.path());
    // mkpath creates intermediate folders, so "b/c" also makes b; the empty file created next must
    // never become a node.
    for (const char *p : {"b/c", "A", "b/.hidden", "d"}) ASSERT_TRUE(QDir(root).mkpath(p));
    QFile file(root + "/b/file.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Yields null if the widget behind TreeWidget is not a QTreeWidget.
  QTreeWidget *view() { return qobject_cast<QTreeWidget *>(tree.TreeWidget()); }
  // Walks every node built so far and matches its tooltip; returns null for a folder whose parent
  // has not been opened, since its node does not exist yet.
  QTreeWidgetItem *itemOf(const QString &path) {
    QTreeWidgetItemIterator it(view());
    for (; *it; ++it) {
      if ((*it)->toolTip(0) == path) return *it;
    }
    return nullptr;
  }
  QStringList childNames(const QString &path) {
    QStringList out;
    QTreeWidgetItem *item = itemOf(path);
    // The item check in the loop condition turns a missing node into an empty list.
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  }
  QTemporaryDir dir;
  QString root;
  clsFolderTree tree;
};

}  // namespace

TEST_F(FolderTreeTest, SelectFolderSelectsTheNodeAndReportsItOnce) {
  QSignalSpy selects(&tree, &clsFolderTree::FolderTreeNodeSelect);
  tree.SelectFolder(root + "/b/c/");  // a trailing "/" names the same folder
  ASSERT_EQ(selects.size(), 1);
  // The spy's first argument is the reported path, without the trailing slash given to
  // SelectFolder.
  EXPECT_EQ(selects[0][0].toString(), root + "/b/c");
  EXPECT_EQ(tree.SelectedFolder(), root + "/b/c");
  EXPECT_EQ(view()->currentItem()->text(0), "c");
  // Selecting a deep folder opens its ancestors.
  EXPECT_TRUE(itemOf(root + "/b")->isExpanded());

  // Selecting the node that is already selected reports it again, as asked.
  tree.SelectFolder(root + "/b/c");
  EXPECT_EQ(selects.size(), 2);

  // Not a folder: nothing changes.
  tree.SelectFolder(root + "/b/file.png");
  // A file and a missing path each leave the selection as it was and emit nothing.
  tree.SelectFolder(root + "/missing");
  EXPECT_EQ(selects.size(), 2);
  EXPECT_EQ(tree.SelectedFolder(), root + "/b/c");

  // The top node is not a folder: its path is empty.
  tree.SelectFolder("");
  // The empty path selects the top node and is reported as an empty string.
  ASSERT_EQ(selects.size(), 3);
  EXPECT_EQ(selects[2][0].toString(), "");
}

TEST_F(FolderTreeTest, UserSelectionIsReported) {
  tree.SelectFolder(root);
  itemOf(root)->setExpanded(true);
  // The spy is attached after the setup selection, so only the user-driven changes are counted.
  QSignalSpy selects(&tree, &clsFolderTree::FolderTreeNodeSelect);
  view()->setCurrentItem(itemOf(root + "/d"));
  ASSERT_EQ(selects.size(), 1);
  EXPECT_EQ(selects[0][0].toString(), root + "/d");
  // Choosing the top node by hand reports the same empty path as SelectFolder("").
  view()->setCurrentItem(view()->topLevelItem(0));  // "Computer"
  ASSERT_EQ(selects.size(), 2);
  EXPECT_EQ(selects[1][0].toString(), "");
}

TEST_F(FolderTreeTest, FoldersAreListedWhenOpenedSortedWithoutFilesOrHiddenOnes) {
  tree.SelectFolder(root);
  EXPECT_EQ(itemOf(root)->childCount(), 0);  // not read until opened
  itemOf(root)->setExpanded(true);
  QTreeWidgetItem *b = itemOf(root + "/b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->childCount(), 0);  // not read until opened
  EXPECT_EQ(childNames(root), (QStringList{"A", "b", "d"}));
  b->setExpanded(true);
  // b's list leaves out both file.png and the hidden folder.
  EXPECT_EQ(childNames(root + "/b"), QStringList{"c"});
  // A hidden folder gets its node when selected by path.
  tree.SelectFolder(root + "/b/.hidden");
  EXPECT_EQ(tree.SelectedFolder(), root + "/b/.hidden");
}

TEST_F(FolderTreeTest, RefreshShowsNewFoldersAndMovesOffRemovedOnes) {
  tree.SelectFolder(root + "/b/c");
  QSignalSpy selects(&tree, &clsFolderTree::FolderTreeNodeSelect);
  ASSERT_TRUE(QDir(root).mkdir("e"));
  tree.RefreshTree();
  EXPECT_EQ(childNames(root), (QStringList{"A", "b", "d", "e"}));
  EXPECT_EQ(tree.SelectedFolder(), root + "/b/c");
  EXPECT_EQ(selects.size(), 0);  // the selection stayed: nothing to report
  EXPECT_TRUE(itemOf(root + "/b")->isExpanded());

  // Removing the selected folder makes the next refresh move the selection to its parent b and
  // report that once.
  ASSERT_TRUE(QDir(root + "/b/c").removeRecursively());
  tree.RefreshTree();
  EXPECT_EQ(tree.SelectedFolder(), root + "/b");
  ASSERT_EQ(selects.size(), 1);
  EXPECT_EQ(selects[0][0].toString(), root + "/b");
}

TEST_F(FolderTreeTest, SwitchesAndReadiness) {
  tree.SetTreeEnabled(false);
  EXPECT_FALSE(view()->isEnabled());
  tree.SetTreeEnabled(true);
  EXPECT_TRUE(view()->isEnabled());
  // A non-zero value, 11 here, puts the wait cursor on the viewport; 0 brings back the arrow.
  tree.SetTreePointer(11);
  EXPECT_EQ(view()->viewport()->cursor().shape(), Qt::WaitCursor);
  tree.SetTreePointer(0);
  EXPECT_EQ(view()->viewport()->cursor().shape(), Qt::ArrowCursor);

  QSignalSpy selects(&tree, &clsFolderTree::FolderTreeNodeSelect);
  // While not ready, SelectFolder still moves the selection but emits nothing; reports resume
  // after SetTreeReady(true).
  tree.SetTreeReady(false);
  tree.SelectFolder(root + "/d");
  EXPECT_EQ(selects.size(), 0);
  EXPECT_EQ(tree.SelectedFolder(), root + "/d");
  tree.SetTreeReady(true);
  tree.SelectFolder(root + "/A");
  EXPECT_EQ(selects.size(), 1);

  // The handle round-trips through widgetFromHandle back to the same widget.
  const ombrix::WindowHandle h = tree.TreeWindowHandle();
  EXPECT_NE(h, 0);
  EXPECT_EQ(ombrix::widgetFromHandle(h), tree.TreeWidget());
  tree.SetTreeVisible(true);
  EXPECT_TRUE(tree.TreeWidget()->isVisible());
  tree.SetTreeVisible(false);
  EXPECT_FALSE(tree.TreeWidget()->isVisible());
}

TEST_F(FolderTreeTest, UnreadableFolderShowsNoChildrenAndNoMessage) {
  // The root user can read any folder, so no unreadable folder could be made.
  if (geteuid() == 0) GTEST_SKIP() << "every folder is readable for root";
  // Records each dialog request while alive, so an empty record shows no message box was raised.
  ombrix::ui::ScriptedAnswerer answers;
  ASSERT_TRUE(QDir(root).mkpath("locked/inner"));
  // Owner write only: without read and execute permission the folder cannot be listed.
  ASSERT_TRUE(QFile::setPermissions(root + "/locked", QFileDevice::WriteOwner));
  tree.SelectFolder(root + "/locked");
  itemOf(root + "/locked")->setExpanded(true);
  EXPECT_TRUE(childNames(root + "/locked").isEmpty());
  EXPECT_TRUE(answers.requests().isEmpty());
  // Permissions are restored so the temporary folder can delete its contents on destruction.
  QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Reparenting hands the widget to the host; destroying the host first must leave the tree object
// able to run its destructor without deleting the widget a second time.
TEST(FolderTree, HostedTreeMayBeDestroyedByItsHost) {
  auto *host = new QWidget;
  {
    clsFolderTree tree;
    tree.TreeWidget()->setParent(host);
    delete host;  // the pane goes first
  }  // and the tree object after it: no double delete
  // Reaching this point without a crash is the pass.
  SUCCEED();
}
