// Band control: a window's menu bar, toolbars, menus, submenus and popup menus, built from a band
// table (bandtable.h) and reached by name.
//
// Every place of a tool in a band is its own Tool object (a band instance): caption, tooltip,
// enabled, checked and visible belong to that instance, so disabling "toolPrint" in "bandToolbar"
// leaves the "toolPrint" of "bandFile" as it is. A combo tool's list, list index and text are one
// value shared by all instances of that tool name, so every band shows the current value.
//
// Notifications, each raised once per user action, on the UI thread:
//   ToolClick(tool)      a button was clicked or a menu item chosen (the instance clicked);
//                        a check mark is never flipped by the control itself: the handler sets it.
//   ComboListOpen(tool)  the user opens a combo's list; a change made without the list (keys, wheel)
//                        is preceded by this notification too, so that it always announces a
//                        change by the user.
//   ComboChange(tool)    the user chose another item or typed another text (Enter or leaving the
//                        box). Changes made through the API raise nothing.
//   BandOpen(band)       a menu, submenu or popup band is about to open (its state can still be
//                        changed in the handler).
//
// Geometry is reported in twips: band heights, and a tool's rectangle relative to the band control
// (and in screen coordinates). A tool of a menu has a rectangle only while its menu is open.
//
// The user can hide tools of a toolbar and switch text labels on through the toolbar's context
// menu; saveLayout()/loadLayout() keep that arrangement in a file.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/bands/bandtable.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QVBoxLayout;

namespace ombrix::bands {

class Band;
class BandControl;
struct ComboState;

class Tool : public QObject {
  Q_OBJECT
 public:
  const QString &name() const { return def_.name; }
  ToolKind kind() const { return def_.kind; }
  Band *band() const { return band_; }
  BandControl *control() const;
  // The band this tool opens; nullptr when it opens none.
  Band *subBand() const;

  QString caption() const { return caption_; }
  void setCaption(const QString &caption);
  QString tooltip() const { return tooltip_; }
  void setTooltip(const QString &tooltip);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool checked() const { return checked_; }
  void setChecked(bool checked);
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  // Hidden by the user's toolbar arrangement (kept apart from the program's visible flag).
  bool hiddenByUser() const { return userHidden_; }
  void setHiddenByUser(bool hidden);

  // Combo tools (others throw kErrNotACombo).
  int listCount() const;
  QString listItem(int index) const;
  QStringList list() const;
  void setList(const QStringList &items);
  void addItem(const QString &item);
  void clearList();
  int listIndex() const;  // -1: the text matches no item
  void setListIndex(int index);  // out of range: -1, the text stays
  QString text() const;
  void setText(const QString &text);  // the list index follows the text

  // Rectangle in twips relative to the band control; empty when the tool is not on the screen.
  QRect rectTwips() const;
  QRect screenRectTwips() const;
  int left() const { return rectTwips().left(); }
  int top() const { return rectTwips().top(); }
  int width() const { return rectTwips().width(); }
  int height() const { return rectTwips().height(); }

  // The widget showing this instance (toolbar button or combo), for tests and focus; nullptr in
  // menus and while not built.
  QWidget *widget() const;
  QAction *action() const { return action_; }

 private:
  friend class Band;
  friend class BandControl;
  Tool(Band *band, const ToolDef &def, const ToolOverride *override);
  ComboState &combo() const;
  void apply();
  QRect rectPixels() const;  // in the band control's coordinates

  Band *band_;
  ToolDef def_;
  QString caption_;
  QString tooltip_;
  bool enabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  bool userHidden_ = false;
  QAction *action_ = nullptr;
  QPointer<QWidget> comboWidget_;  // the QComboBox of a combo instance
  QPointer<QWidget> labelWidget_;  // the QLabel of a label instance
};

class Band : public QObject {
  Q_OBJECT
 public:
  const QString &name() const { return def_.name; }
  QString caption() const { return caption_; }
  void setCaption(const QString &caption);
  BandKind kind() const { return def_.kind; }
  BandControl *control() const { return control_; }

  // The band's instance of a tool (the first, when the tool stands in the band more than once);
  // throws kErrNoSuchTool when the band has none.
  Tool *tool(const QString &name) const;
  // Every instance of a tool in this band, in order.
  QList<Tool *> instancesOf(const QString &name) const;
  bool hasTool(const QString &name) const { return byName_.contains(name); }
  const QList<Tool *> &tools() const { return tools_; }

  // Menu bars and toolbars: shown or hidden. Menus: not shown until opened.
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  // Toolbars: captions beside the icons (user arrangement).
  bool textLabels() const { return textLabels_; }
  void setTextLabels(bool on);

  // Height in twips: of the bar as laid out (as it would be laid out when hidden), of a menu as
  // it opens.
  int heightTwips() const;

  // Menus: opens the band at a screen point (pixels) or at the pointer; returns at once, the
  // choice arrives as ToolClick.
  void popup(const QPoint &globalPixels);
  void popupAtPointer();
  bool isOpen() const;

  QWidget *widget() const;  // QMenuBar, QToolBar or QMenu
  QMenu *menu() const { return menu_; }

 private:
  friend class BandControl;
  friend class Tool;
  Band(BandControl *control, const BandDef &def);
  void build();
  void rebuildToolbarStyle();
  void showArrangementMenu(const QPoint &globalPixels);

  BandControl *control_;
  BandDef def_;
  QString caption_;
  bool visible_ = true;
  bool textLabels_ = false;
  QList<Tool *> tools_;
  QList<bool> separatorBefore_;
  QHash<QString, Tool *> byName_;
  QMenu *menu_ = nullptr;
  QMenuBar *menuBar_ = nullptr;
  QToolBar *toolBar_ = nullptr;
};

class BandControl : public QWidget {
  Q_OBJECT
 public:
  explicit BandControl(QWidget *parent = nullptr);
  ~BandControl() override;

  // Builds the bands of a table, replacing any built before. Throws kErrBadTable (nothing built)
  // when the table does not resolve.
  void loadTable(const BandTable &table);

  Band *band(const QString &name) const;  // throws kErrNoSuchBand
  bool hasBand(const QString &name) const { return bands_.contains(name); }
  QList<Band *> bands() const { return order_; }
  // A band's instance of a tool; throws kErrNoSuchBand / kErrNoSuchTool.
  Tool *tool(const QString &band, const QString &tool) const;
  // Every instance of a tool name, in band order.
  QList<Tool *> instances(const QString &tool) const;
  const ToolDef *toolDef(const QString &tool) const;

  int bandHeightTwips(const QString &band) const { return this->band(band)->heightTwips(); }

  // Re-lays-out the bars after changes of state (sizes and tool rectangles follow).
  void recalcLayout();
  // Repaints every bar.
  void refresh();

  // The widget below the bars that takes the remaining space (nullptr: none). Owned by the
  // control afterwards.
  void setClientArea(QWidget *client);
  QWidget *clientArea() const { return client_; }

  // The user's arrangement of the toolbars: tools hidden by the user and text labels, per
  // toolbar band. save writes the file whole or leaves the old one; load applies a file only when
  // it reads completely (bands and tools it does not know are skipped). Both throw
  // kErrLayoutFile.
  void saveLayout(const QString &path) const;
  void loadLayout(const QString &path);
  // Back to the table's arrangement.
  void resetLayout();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void ToolClick(ombrix::bands::Tool *tool);
  void ComboListOpen(ombrix::bands::Tool *tool);
  void ComboChange(ombrix::bands::Tool *tool);
  void BandOpen(ombrix::bands::Band *band);

 private:
  friend class Band;
  friend class Tool;
  void clear();
  void syncCombo(const QString &tool);
  void userOpensList(Tool *tool);
  void userChanged(Tool *tool, ComboState &state);
  void userChoseItem(Tool *tool, int index);
  void userTyped(Tool *tool, const QString &text);

  QVBoxLayout *layout_;
  QWidget *client_ = nullptr;
  QHash<QString, Band *> bands_;
  QList<Band *> order_;
  QHash<QString, ToolDef> defs_;
  QHash<QString, std::shared_ptr<ComboState>> combos_;
};

}  // namespace ombrix::bands
