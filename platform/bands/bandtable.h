// Band tables: a window's menus, toolbars and popup menus written down as data.
//
// A table lists the tools once (name, caption, tooltip, kind, icon, the band a tool opens, a
// combo's list) and the bands (name, caption, kind, and their tools in order as text, with "|"
// between groups). The band control builds its menus and toolbars from it. validateTable() checks
// that every name resolves before anything is built.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

#include "platform/runtime/componenterror.h"

namespace ombrix::bands {

// Errors of the band control: kBandsErrorBase + one of the offsets below, source "ombrix.bands".
inline constexpr int32_t kBandsErrorBase = errNumber(0x80045200u);
inline constexpr int32_t kErrBadTable = kBandsErrorBase + 1;     // the table does not resolve
inline constexpr int32_t kErrNoSuchBand = kBandsErrorBase + 2;   // no band of that name
inline constexpr int32_t kErrNoSuchTool = kBandsErrorBase + 3;   // the band has no such tool
inline constexpr int32_t kErrLayoutFile = kBandsErrorBase + 4;   // layout file unreadable or invalid
inline constexpr int32_t kErrNotACombo = kBandsErrorBase + 5;    // combo call on another tool kind
inline constexpr const char *kBandsErrorSource = "ombrix.bands";

enum class BandKind {
  MenuBar,  // a row of menu titles along the top
  Menu,     // a drop-down menu opened from the menu bar
  SubMenu,  // a menu opened from a tool of another band
  Toolbar,  // a row of buttons along the top
  Popup,    // a context menu opened at the pointer
};

enum class ToolKind {
  Button,     // clickable; can carry a check mark; opens its sub-band when it has one
  Separator,  // a named separator
  Combo,      // a list with an index and a text, editable or not
  Label,      // shows its caption only
};

struct ToolDef {
  QString name;
  QString caption;
  QString tooltip;  // empty: the caption
  ToolKind kind = ToolKind::Button;
  QString icon;     // icon name of the desktop theme; a bundled icon of that name is the fallback
  QString subBand;  // the band this tool opens (menu titles, submenus, drop-down buttons)
  QStringList items;  // combo list
  QString text;       // combo text at start
  bool editable = false;  // combo: the user can type a text
  int width = 0;          // combo width in pixels; 0 = as wide as its items

  ToolDef() = default;
  ToolDef(QString name, QString caption, QString tooltip = {}, QString icon = {})
      : name(std::move(name)), caption(std::move(caption)), tooltip(std::move(tooltip)), icon(std::move(icon)) {}
};

// Shorthands for writing tables.
ToolDef button(const QString &name, const QString &caption, const QString &tooltip = {}, const QString &icon = {});
// A tool that opens another band (a menu title, a submenu entry, a drop-down toolbar button).
ToolDef opener(const QString &name, const QString &caption, const QString &subBand, const QString &icon = {},
               const QString &tooltip = {});
ToolDef combo(const QString &name, const QString &caption, const QString &tooltip, const QStringList &items,
              const QString &text, bool editable = false, int width = 0);
ToolDef label(const QString &name, const QString &caption, const QString &tooltip = {});
ToolDef separatorTool(const QString &name);

// A caption or tooltip that one band shows for a tool instead of the tool's own.
struct ToolOverride {
  QString tool;
  QString caption;  // empty: the tool's caption
  QString tooltip;  // empty: the tool's tooltip

  ToolOverride() = default;
  ToolOverride(QString tool, QString caption, QString tooltip = {})
      : tool(std::move(tool)), caption(std::move(caption)), tooltip(std::move(tooltip)) {}
};

struct BandDef {
  QString name;
  QString caption;
  BandKind kind = BandKind::Toolbar;
  // Tool names in order, separated by commas or blanks; "|" puts a separator between groups.
  QString tools;
  QList<ToolOverride> overrides;

  BandDef() = default;
  BandDef(QString name, QString caption, BandKind kind, QString tools, QList<ToolOverride> overrides = {})
      : name(std::move(name)), caption(std::move(caption)), kind(kind), tools(std::move(tools)),
        overrides(std::move(overrides)) {}
};

struct BandTable {
  QList<ToolDef> tools;
  QList<BandDef> bands;
};

// One place in a band: the tool, and whether a group separator stands before it.
struct BandEntry {
  QString tool;
  bool separatorBefore = false;
  bool operator==(const BandEntry &) const = default;
};

// Splits a band's tool text into its entries. Leading, trailing and doubled "|" are dropped.
QList<BandEntry> parseToolList(const QString &tools);

// A tool may stand more than once in a band; each place is an instance of its own.
// Checks a table: names present and unique (tools among tools, bands among bands), every tool of
// a band defined, every sub-band defined and of a menu kind, a band opening nothing that leads
// back to itself, overrides naming tools of their band, a combo's start text or list sane.
// Throws ComponentError kErrBadTable naming the first problem.
void validateTable(const BandTable &table);

// Names of the icons the program bundles (the fallback of the desktop theme).
QStringList bundledIconNames();
// The sizes the bundled icons are rendered at when the program is built (other sizes are scaled
// from the nearest); platform/bands/CMakeLists.txt renders the same list.
inline constexpr int kBundledIconSizes[] = {16, 24, 32, 48};
// A bundled icon, from its PNG renderings (null when no icon has that name).
QIcon bundledIcon(const QString &name);
// A PNG file of the program's resources, read without asking Qt's image plugins.
QPixmap readBundledPng(const QString &path);
// Registers the bundled icons (once; the band control does it before building).
void ensureBundledIcons();

}  // namespace ombrix::bands
