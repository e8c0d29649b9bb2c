// clsFolderTree: the explorer's folder pane. A non-folder top node ("Computer") holds the user's
// home folder, the file system root and the mounted volumes; folders below are listed when a node
// is first opened (or selected through SelectFolder), sorted by name without regard to case,
// hidden folders left out unless selected by path. A folder that cannot be read shows no children
// and no message.
//
// FolderTreeNodeSelect(strPath) is raised whenever a node becomes selected, by the user or by
// SelectFolder, with the folder's full path ("/" for the root, no trailing "/" otherwise), or the
// empty text for the top node. While the tree is not ready (SetTreeReady(false)) it raises
// nothing, so no second browse can start inside a running one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "platform/win/window.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ombrix {

class clsFolderTree : public QObject {
  Q_OBJECT
 public:
  explicit clsFolderTree(QObject *parent = nullptr);
  ~clsFolderTree() override;

  // The tree's window, for hosting in a pane (its widget is TreeWidget()).
  WindowHandle TreeWindowHandle();
  QWidget *TreeWidget() const;

  void SetTreeVisible(bool blnVisible);
  void SetTreeEnabled(bool blnEnabled);
  // Mouse pointer over the tree: 0 default, 11 hourglass; also 1 arrow, 2 cross, 3 I-beam,
  // 12 no-drop, 13 arrow and hourglass, 14 arrow and question mark, 15 size all. Others: default.
  void SetTreePointer(int16_t intPointer);
  void SetTreeReady(bool blnReady);
  bool TreeReady() const { return mblnReady; }

  // Selects the node of a folder (opening the nodes above it) and raises FolderTreeNodeSelect for
  // it. An empty path selects the top node. A path that is not an existing folder changes nothing.
  void SelectFolder(const QString &strPath);
  // Re-reads the folders shown: new ones appear, removed ones go. When the selected folder is
  // gone, its nearest remaining parent becomes selected (and is reported).
  void RefreshTree();

  // Path of the selected node ("" for the top node or no selection).
  QString SelectedFolder() const;

 Q_SIGNALS:
  void FolderTreeNodeSelect(const QString &strPath);

 private:
  void buildRoots();
  void loadChildren(QTreeWidgetItem *item);
  void refreshItem(QTreeWidgetItem *item);
  QTreeWidgetItem *nodeFor(const QString &path);
  void selectQuietly(QTreeWidgetItem *node);
  QTreeWidgetItem *childFor(QTreeWidgetItem *parent, const QString &path);
  void report(QTreeWidgetItem *item);

  QPointer<QTreeWidget> mtvw;
  QTreeWidgetItem *mtop = nullptr;
  bool mblnReady = true;
  bool mblnSelecting = false;
};

}  // namespace ombrix
