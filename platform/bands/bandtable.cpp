/*
 * Builds and checks band tables and supplies the bundled icons. The shorthand functions fill a
 * ToolDef for each tool kind. parseToolList turns a band's tool text into entries, and
 * validateTable runs it over every band to check names, sub-bands, overrides and menu cycles,
 * throwing on the first problem. The icon helpers register the bundled resource once through
 * ensureBundledIcons, then read its PNG renderings, one per size in kBundledIconSizes.
 */
#include "platform/bands/bandtable.h"

#include <QDir>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <functional>

// The bundled icons live in this static library; naming the resource here keeps the linker from
// dropping it.
static void initBandIcons() { Q_INIT_RESOURCE(bandicons); }

namespace ombrix::bands {

void ensureBundledIcons() {
  // A function-local static is initialized only once, even with concurrent callers, so the
  // resource is registered on the first call alone.
  static const bool done = (initBandIcons(), true);
  (void)done;
}

namespace {

// Marked noreturn, so the checks below can use a pointer right after testing it for null and
// calling this.
[[noreturn]] void bad(const QString &what) {
  throw ComponentError(kErrBadTable, QString::fromLatin1(kBandsErrorSource), QStringLiteral("Band table: ") + what);
}

bool opensMenu(BandKind kind) {
  return kind == BandKind::Menu || kind == BandKind::SubMenu || kind == BandKind::Popup;
}

}  // namespace

ToolDef button(const QString &name, const QString &caption, const QString &tooltip, const QString &icon) {
  return ToolDef(name, caption, tooltip, icon);
}

ToolDef opener(const QString &name, const QString &caption, const QString &subBand, const QString &icon,
               const QString &tooltip) {
  ToolDef t(name, caption, tooltip, icon);
  t.subBand = subBand;
  return t;
}

ToolDef combo(const QString &name, const QString &caption, const QString &tooltip, const QStringList &items,
              const QString &text, bool editable, int width) {
  ToolDef t(name, caption, tooltip);
  t.kind = ToolKind::Combo;
  t.items = items;
  t.text = text;
  t.editable = editable;
  t.width = width;
  return t;
}

ToolDef label(const QString &name, const QString &caption, const QString &tooltip) {
  ToolDef t(name, caption, tooltip);
  t.kind = ToolKind::Label;
  return t;
}

ToolDef separatorTool(const QString &name) {
  ToolDef t(name, {});
  t.kind = ToolKind::Separator;
  return t;
}

QList<BandEntry> parseToolList(const QString &tools) {
  // Each match is either a single bar or a run of characters that are neither blank, comma nor
  // bar, so commas and blanks act only as separators.
  static const QRegularExpression token(QStringLiteral("\\||[^\\s,|]+"));
  QList<BandEntry> out;
  bool pendingSeparator = false;
  for (auto it = token.globalMatch(tools); it.hasNext();) {
    const QString t = it.next().captured(0);
    if (t == QStringLiteral("|")) {
      // A bar only marks the next entry, and with nothing appended yet it is dropped. Example: "|
      // a, b | | c |" gives a and b unmarked, then c with separatorBefore set; the trailing bar
      // sets the flag but no entry takes it.
      pendingSeparator = !out.isEmpty();
      continue;
    }
    out.append({t, pendingSeparator});
    pendingSeparator = false;
  }
  return out;
}

void validateTable(const BandTable &table) {
  QHash<QString, const ToolDef *> tools;
  for (const ToolDef &t : table.tools) {
    if (t.name.trimmed().isEmpty() || t.name.contains(QRegularExpression(QStringLiteral("[\\s,|]"))))
      bad(QStringLiteral("tool name \"%1\" is empty or holds a blank, comma or bar").arg(t.name));
    if (tools.contains(t.name)) bad(QStringLiteral("tool \"%1\" is defined twice").arg(t.name));
    tools.insert(t.name, &t);
    // Only combos may carry a list or the editable flag, and a combo may not open a band.
    if (t.kind == ToolKind::Combo) {
      if (!t.subBand.isEmpty()) bad(QStringLiteral("combo \"%1\" cannot open a band").arg(t.name));
    } else if (!t.items.isEmpty() || t.editable) {
      bad(QStringLiteral("tool \"%1\" has a list but is not a combo").arg(t.name));
    }
    if (t.kind == ToolKind::Separator && !t.subBand.isEmpty())
      bad(QStringLiteral("separator \"%1\" cannot open a band").arg(t.name));
  }
  QHash<QString, const BandDef *> bands;
  for (const BandDef &b : table.bands) {
    if (b.name.trimmed().isEmpty()) bad(QStringLiteral("a band has no name"));
    if (bands.contains(b.name)) bad(QStringLiteral("band \"%1\" is defined twice").arg(b.name));
    bands.insert(b.name, &b);
  }
  // Runs after every band name is in the hash, so a tool may open a band defined later in the
  // table.
  for (const BandDef &b : table.bands) {
    const QList<BandEntry> entries = parseToolList(b.tools);
    QSet<QString> seen;
    for (const BandEntry &e : entries) {
      const ToolDef *t = tools.value(e.tool);
      if (!t) bad(QStringLiteral("band \"%1\" lists unknown tool \"%2\"").arg(b.name, e.tool));
      // Collected so the overrides can be checked against the tools this band actually lists.
      seen.insert(e.tool);
      if (!t->subBand.isEmpty()) {
        const BandDef *sub = bands.value(t->subBand);
        if (!sub) bad(QStringLiteral("tool \"%1\" opens unknown band \"%2\"").arg(t->name, t->subBand));
        if (!opensMenu(sub->kind))
          bad(QStringLiteral("tool \"%1\" opens band \"%2\", which is not a menu").arg(t->name, t->subBand));
      }
    }
    for (const ToolOverride &o : b.overrides) {
      if (!seen.contains(o.tool))
        bad(QStringLiteral("band \"%1\" overrides \"%2\", which it does not hold").arg(b.name, o.tool));
    }
  }
  // A menu that (through its tools' sub-bands) opens itself again would nest without end.
  QHash<QString, int> state;  // 0 unvisited, 1 on the path, 2 done
  // Depth-first walk over sub-band links: reaching a band still marked 1 means the path has come
  // back to it. Example: band A lists x, which opens B, and B lists y, which opens A; visiting A
  // marks it 1, descends into B, finds A at 1 and throws. The passes above already resolved every
  // tool and sub-band, so these lookups are not null.
  std::function<void(const QString &)> visit = [&](const QString &band) {
    state[band] = 1;
    for (const BandEntry &e : parseToolList(bands.value(band)->tools)) {
      const QString sub = tools.value(e.tool)->subBand;
      if (sub.isEmpty()) continue;
      if (state.value(sub) == 1) bad(QStringLiteral("band \"%1\" opens itself through \"%2\"").arg(sub, e.tool));
      if (state.value(sub) == 0) visit(sub);
    }
    state[band] = 2;
  };
  for (const BandDef &b : table.bands) {
    if (state.value(b.name) == 0) visit(b.name);
  }
}

QStringList bundledIconNames() {
  ensureBundledIcons();
  QStringList names;
  // Only files of the first size are listed, and cutting the suffix gives the name, so
  // "save-16.png" yields "save".
  const QString suffix = QStringLiteral("-%1.png").arg(kBundledIconSizes[0]);
  const QStringList files = QDir(QStringLiteral(":/ombrix/bands/png")).entryList({QLatin1Char('*') + suffix});
  for (const QString &f : files) names << f.chopped(suffix.size());
  return names;
}

QPixmap readBundledPng(const QString &path) {
  // Read as PNG outright: a reader left to find the format of a resource file first loads every
  // image plugin there is (Qt Svg among them) to ask each.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

QIcon bundledIcon(const QString &name) {
  ensureBundledIcons();
  QIcon icon;
  // A size missing from the resource gives a null pixmap and is skipped; when no size exists the
  // icon stays null.
  for (const int size : kBundledIconSizes) {
    const QPixmap pixmap = readBundledPng(QStringLiteral(":/ombrix/bands/png/%1-%2.png").arg(name).arg(size));
    if (!pixmap.isNull()) icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace ombrix::bands
