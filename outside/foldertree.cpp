#include "outside/foldertree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <functional>

#include "platform/runtime/filenames.h"

namespace ombrix {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;

QString pathOf(const QTreeWidgetItem *item) { return item ? item->data(0, kPathRole).toString() : QString(); }

// "/a/b/" → "/a/b"; "" stays ""; the root stays "/".
QString normalised(const QString &path) {
  if (path.trimmed().isEmpty()) return {};
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool within(const QString &path, const QString &folder) {
  if (folder == QStringLiteral("/")) return path.startsWith(u'/');
  return path == folder || path.startsWith(folder + u'/');
}

QStringList subfolders(const QString &path) {
  // Unreadable folders simply list nothing.
  QStringList names = listFolderNames(path, ListKind::Folders);
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

QString joined(const QString &folder, const QString &name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QTreeWidgetItem *newFolderItem(const QString &caption, const QString &path, const QIcon &icon) {
  auto *item = new QTreeWidgetItem(QStringList{caption});
  item->setData(0, kPathRole, path);
  item->setData(0, kLoadedRole, false);
  item->setIcon(0, icon);
  item->setToolTip(0, path);
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

// Mounted volumes worth showing: real devices and removable media, not the root or pseudo file
// systems.
QList<QStorageInfo> userVolumes() {
  QList<QStorageInfo> out;
  for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady() || v.isRoot()) continue;
    const QString root = v.rootPath();
    const bool device = v.device().startsWith("/dev/") && !root.startsWith(QStringLiteral("/boot")) &&
                        !root.startsWith(QStringLiteral("/snap"));
    const bool media = root.startsWith(QStringLiteral("/media/")) || root.startsWith(QStringLiteral("/mnt/")) ||
                       root.startsWith(QStringLiteral("/run/media/"));
    if (device || media) out.append(v);
  }
  return out;
}

}  // namespace

clsFolderTree::clsFolderTree(QObject *parent) : QObject(parent), mtvw(new QTreeWidget) {
  mtvw->setObjectName(QStringLiteral("FolderTree"));
  mtvw->setHeaderHidden(true);
  mtvw->setColumnCount(1);
  mtvw->setUniformRowHeights(true);
  mtvw->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  mtvw->header()->setStretchLastSection(false);
  connect(mtvw, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { loadChildren(item); });
  connect(mtvw, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
    if (!mblnSelecting && current) report(current);
  });
  buildRoots();
}

clsFolderTree::~clsFolderTree() { delete mtvw.data(); }

WindowHandle clsFolderTree::TreeWindowHandle() { return windowHandle(mtvw); }

QWidget *clsFolderTree::TreeWidget() const { return mtvw; }

void clsFolderTree::SetTreeVisible(bool blnVisible) {
  if (mtvw) mtvw->setVisible(blnVisible);
}

void clsFolderTree::SetTreeEnabled(bool blnEnabled) {
  if (mtvw) mtvw->setEnabled(blnEnabled);
}

void clsFolderTree::SetTreePointer(int16_t intPointer) {
  if (!mtvw) return;
  static const QHash<int, Qt::CursorShape> shapes{
      {1, Qt::ArrowCursor},  {2, Qt::CrossCursor},     {3, Qt::IBeamCursor},     {11, Qt::WaitCursor},
      {12, Qt::ForbiddenCursor}, {13, Qt::BusyCursor}, {14, Qt::WhatsThisCursor}, {15, Qt::SizeAllCursor}};
  auto it = shapes.constFind(intPointer);
  if (it == shapes.cend()) {
    mtvw->unsetCursor();
    mtvw->viewport()->unsetCursor();
  } else {
    mtvw->setCursor(it.value());
    mtvw->viewport()->setCursor(it.value());
  }
}

void clsFolderTree::SetTreeReady(bool blnReady) { mblnReady = blnReady; }

void clsFolderTree::buildRoots() {
  QFileIconProvider icons;
  mtop = new QTreeWidgetItem(QStringList{QStringLiteral("Computer")});
  mtop->setIcon(0, icons.icon(QFileIconProvider::Computer));
  mtop->setData(0, kPathRole, QString());
  mtop->setData(0, kLoadedRole, true);
  mtvw->addTopLevelItem(mtop);

  const QString home = normalised(QDir::homePath());
  if (!home.isEmpty() && home != QStringLiteral("/"))
    mtop->addChild(newFolderItem(QStringLiteral("Home"), home, icons.icon(QFileIconProvider::Folder)));
  mtop->addChild(newFolderItem(QStringLiteral("File System"), QStringLiteral("/"),
                               icons.icon(QFileIconProvider::Drive)));
  for (const QStorageInfo &v : userVolumes()) {
    const QString name = v.name().isEmpty() ? v.rootPath() : v.name() + QStringLiteral(" (") + v.rootPath() + u')';
    mtop->addChild(newFolderItem(name, normalised(v.rootPath()), icons.icon(QFileIconProvider::Drive)));
  }
  mtop->setExpanded(true);
}

void clsFolderTree::loadChildren(QTreeWidgetItem *item) {
  if (!item || item->data(0, kLoadedRole).toBool()) return;
  item->setData(0, kLoadedRole, true);
  QFileIconProvider icons;
  const QString path = pathOf(item);
  for (const QString &name : subfolders(path))
    item->addChild(newFolderItem(name, joined(path, name), icons.icon(QFileIconProvider::Folder)));
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem *clsFolderTree::childFor(QTreeWidgetItem *parent, const QString &path) {
  loadChildren(parent);
  for (int i = 0; i < parent->childCount(); ++i) {
    if (pathOf(parent->child(i)) == path) return parent->child(i);
  }
  // A folder the listing leaves out (hidden) gets its node when asked for by path.
  auto *item = newFolderItem(QFileInfo(path).fileName(), path, QFileIconProvider().icon(QFileIconProvider::Folder));
  parent->addChild(item);
  return item;
}

QTreeWidgetItem *clsFolderTree::nodeFor(const QString &path) {
  if (path.isEmpty()) return mtop;
  if (!QFileInfo(path).isDir()) return nullptr;
  // Start at the root node that holds the path most closely (home, a volume, or "/").
  QTreeWidgetItem *start = nullptr;
  for (int i = 0; i < mtop->childCount(); ++i) {
    QTreeWidgetItem *root = mtop->child(i);
    if (within(path, pathOf(root)) && (!start || pathOf(root).size() > pathOf(start).size())) start = root;
  }
  if (!start) return nullptr;
  QTreeWidgetItem *node = start;
  QString at = pathOf(start);
  const QStringList parts = path.mid(at.size()).split(u'/', Qt::SkipEmptyParts);
  for (const QString &part : parts) {
    at = joined(at, part);
    node = childFor(node, at);
  }
  return node;
}

void clsFolderTree::selectQuietly(QTreeWidgetItem *node) {
  const bool was = mblnSelecting;
  mblnSelecting = true;
  for (QTreeWidgetItem *up = node->parent(); up; up = up->parent()) up->setExpanded(true);
  mtvw->setCurrentItem(node);
  mtvw->scrollToItem(node);
  mblnSelecting = was;
}

void clsFolderTree::SelectFolder(const QString &strPath) {
  if (!mtvw) return;
  QTreeWidgetItem *node = nodeFor(normalised(strPath));
  if (!node) return;
  selectQuietly(node);
  report(node);
}

void clsFolderTree::refreshItem(QTreeWidgetItem *item) {
  if (!item->data(0, kLoadedRole).toBool()) return;
  const QString path = pathOf(item);
  QFileIconProvider icons;
  QHash<QString, QTreeWidgetItem *> existing;
  const QList<QTreeWidgetItem *> old = item->takeChildren();
  for (QTreeWidgetItem *c : old) existing.insert(pathOf(c), c);
  QList<QTreeWidgetItem *> now;
  for (const QString &name : subfolders(path)) {
    const QString child = joined(path, name);
    QTreeWidgetItem *c = existing.take(child);
    now.append(c ? c : newFolderItem(name, child, icons.icon(QFileIconProvider::Folder)));
  }
  // Nodes added by path for hidden folders stay while their folder exists.
  for (QTreeWidgetItem *c : old) {
    if (existing.contains(pathOf(c)) && QFileInfo(pathOf(c)).isDir()) now.append(existing.take(pathOf(c)));
  }
  qDeleteAll(existing);
  item->addChildren(now);
  for (QTreeWidgetItem *c : now) {
    refreshItem(c);
  }
}

void clsFolderTree::RefreshTree() {
  if (!mtvw) return;
  const QString selected = SelectedFolder();
  const bool topSelected = mtvw->currentItem() == mtop;
  QList<QString> expanded;
  std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *item) {
    if (item->isExpanded()) expanded << pathOf(item);
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i));
  };
  collect(mtop);

  mblnSelecting = true;
  for (int i = 0; i < mtop->childCount(); ++i) refreshItem(mtop->child(i));
  std::function<void(QTreeWidgetItem *)> reopen = [&](QTreeWidgetItem *item) {
    if (item != mtop && expanded.contains(pathOf(item))) item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) reopen(item->child(i));
  };
  reopen(mtop);
  mblnSelecting = false;

  if (topSelected || selected.isEmpty()) {
    if (topSelected) selectQuietly(mtop);
    return;
  }
  // Find the selected folder again; when it is gone, its nearest remaining parent is selected.
  QString want = selected;
  while (!want.isEmpty() && !QFileInfo(want).isDir()) {
    const QString up = QFileInfo(want).path();
    want = up == want ? QString() : up;
  }
  if (want == selected) {
    if (QTreeWidgetItem *node = nodeFor(selected)) selectQuietly(node);  // same folder: nothing to report
    return;
  }
  SelectFolder(want);
}

QString clsFolderTree::SelectedFolder() const { return mtvw ? pathOf(mtvw->currentItem()) : QString(); }

void clsFolderTree::report(QTreeWidgetItem *item) {
  if (!mblnReady || mblnSelecting) return;
  Q_EMIT FolderTreeNodeSelect(pathOf(item));
}

}  // namespace ombrix
