/*
 * Tests the band table layer from four sides: how a tool-list string becomes a list of entries,
 * which whole tables validation rejects, whether each bundled icon draws, and where a loaded
 * control takes a tool's icon from. The parsing and validation tests are table-driven, and each
 * case carries its input text or a reason so that a failure names the case. The icon-source test
 * writes small icon themes into a temporary folder and points Qt's process-wide theme search path
 * and theme name at them before it loads a BandControl.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "platform/bands/bandcontrol.h"
#include "platform/bands/bandtable.h"

using namespace ombrix::bands;

TEST(BandTable, ParsesToolListsWithGroups) {
  struct Case {
    const char *text;
    QList<BandEntry> expected;
  };
  // The bool is true only for the first tool after a group bar. Commas and blanks both separate
  // tools. A leading bar marks nothing, a double bar marks the next tool once, and a trailing bar
  // is dropped: "| toolA || toolB |" gives toolA unmarked and toolB marked. A string of blanks
  // gives no entries.
  const Case cases[] = {
      {"toolA, toolB | toolC", {{"toolA", false}, {"toolB", false}, {"toolC", true}}},
      {"toolA toolB|toolC,toolD", {{"toolA", false}, {"toolB", false}, {"toolC", true}, {"toolD", false}}},
      {"| toolA || toolB |", {{"toolA", false}, {"toolB", true}}},
      {"  ", {}},
  };
  // Streaming the input text makes a failure report which string was parsed wrongly.
  for (const Case &c : cases) EXPECT_EQ(parseToolList(c.text), c.expected) << c.text;
}

// Every rejected table must throw ComponentError with number kErrBadTable and a description
// starting "Band table: ", so each reason shares one error code and prefix.
TEST(BandTable, RejectsTablesThatDoNotResolve) {
  const ToolDef a{"toolA", "A"};
  // As the cases below read it, this tool opens the band "bandSub", so it is only valid when
  // bandSub exists, is a menu kind, and does not hold this tool itself.
  const ToolDef toOpen = opener("toolOpen", "Open", "bandSub");
  ToolDef listButton("toolL", "L");
  // The "list on a button" case expects a plain button that is given list items to be rejected.
  listButton.items = {"1"};
  struct Case {
    const char *why;
    BandTable table;
  };
  // Each case breaks exactly one rule: an unresolved tool name, a duplicate tool or band, a
  // sub-band that is missing or is a toolbar, a menu that holds its own opener, an override of a
  // tool the band does not list, a list on a button, or a blank inside a name.
  const Case cases[] = {
      {"unknown tool", {{a}, {{"bandT", "T", BandKind::Toolbar, "toolA, toolB"}}}},
      {"tool defined twice", {{a, a}, {}}},
      {"band defined twice", {{a}, {{"bandT", "T", BandKind::Toolbar, "toolA"}, {"bandT", "T", BandKind::Menu, ""}}}},
      {"sub-band missing", {{toOpen}, {{"bandT", "T", BandKind::Toolbar, "toolOpen"}}}},
      {"sub-band is a toolbar", {{toOpen}, {{"bandT", "T", BandKind::Toolbar, "toolOpen"}, {"bandSub", "S", BandKind::Toolbar, ""}}}},
      {"menu opens itself", {{toOpen}, {{"bandSub", "S", BandKind::SubMenu, "toolOpen"}}}},
      {"override of a tool not in the band", {{a}, {{"bandT", "T", BandKind::Toolbar, "", {{"toolA", "x"}}}}}},
      {"list on a button", {{listButton}, {}}},
      {"name with a blank", {{ToolDef("tool L", "L")}, {}}},
  };
  for (const Case &c : cases) {
    try {
      validateTable(c.table);
      // Reached only when validateTable returned without throwing, so the table was wrongly
      // accepted.
      ADD_FAILURE() << "accepted: " << c.why;
    } catch (const ombrix::ComponentError &e) {
      EXPECT_EQ(e.number(), kErrBadTable) << c.why;
      EXPECT_TRUE(e.description().startsWith("Band table: ")) << c.why;
    }
  }
  // A longer cycle through two menus is found as well.
  BandTable loop{{opener("toolToB", "B", "bandB"), opener("toolToA", "A", "bandA")},
                 {{"bandA", "A", BandKind::Menu, "toolToB"}, {"bandB", "B", BandKind::SubMenu, "toolToA"}}};
  // bandA holds toolToB, which opens bandB, and bandB holds toolToA, which opens bandA again. This
  // is a two-step cycle that no single band shows on its own.
  EXPECT_THROW(validateTable(loop), ombrix::ComponentError);
}

// Needs at least 30 bundled icon names. Each must give a non-null 24x24 pixmap with at least one
// pixel whose alpha is above zero, so an icon that loads but draws nothing still fails.
TEST(BandTable, BundledIconsRender) {
  const QStringList names = bundledIconNames();
  ASSERT_GE(names.size(), 30);
  for (const QString &n : names) {
    const QPixmap p = bundledIcon(n).pixmap(24, 24);
    ASSERT_FALSE(p.isNull()) << n.toStdString();
    // Something is drawn: not every pixel transparent.
    const QImage img = p.toImage();
    bool drawn = false;
    // The scan stops at the first non-transparent pixel, because one such pixel is enough.
    for (int y = 0; y < img.height() && !drawn; ++y)
      for (int x = 0; x < img.width() && !drawn; ++x) drawn = qAlpha(img.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << n.toStdString();
  }
}

// The desktop's icon theme comes first; the bundled icon stands in where the theme has none.
TEST(BandIcons, ThemeIconsBeforeBundledOnes) {
  // Builds a minimal theme "probe" on disk: an index.theme declaring one fixed-size 16px actions
  // folder, and a solid green document-open.png inside it.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("probe/16x16/actions"));
  QFile index(dir.filePath("probe/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write("[Icon Theme]\nName=probe\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
  index.close();
  QImage green(16, 16, QImage::Format_ARGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(dir.filePath("probe/16x16/actions/document-open.png")));
  // These calls change global Qt state, so every icon lookup after them in this process searches
  // this folder and this theme.
  QIcon::setThemeSearchPaths({dir.path()});
  QIcon::setThemeName("probe");

  BandControl ab;
  // The theme has document-open but not document-save-as, so toolOpen should draw from the theme
  // and toolSave should fall back to the bundled icon.
  ab.loadTable({{button("toolOpen", "Open", {}, "document-open"), button("toolSave", "Save", {}, "document-save-as")},
                {BandDef("bandToolbar", "T", BandKind::Toolbar, "toolOpen toolSave")}});
  const QImage fromTheme = ab.tool("bandToolbar", "toolOpen")->action()->icon().pixmap(16, 16).toImage();
  // Only the probe theme's icon is solid green, so a green centre pixel at (8,8) shows the theme
  // icon won.
  EXPECT_EQ(fromTheme.pixelColor(8, 8), QColor(Qt::green));
  const QImage bundled = ab.tool("bandToolbar", "toolSave")->action()->icon().pixmap(16, 16).toImage();
  const QImage expected = QImage(":/ombrix/bands/png/document-save-as-16.png");
  // Both images are converted to ARGB32 first, so a difference in pixel format alone cannot fail
  // the comparison.
  EXPECT_EQ(bundled.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));

  // No desktop theme: Qt's fallback theme, hicolor, is not searched for tool icons, even when a
  // program put one of their names there.
  ASSERT_TRUE(QDir(dir.path()).mkpath("hicolor/16x16/actions"));
  // hicolor gets the same index and the same green document-open, yet the expected result below is
  // the bundled icon. Tool icons therefore ignore a hicolor theme even when it has the name.
  ASSERT_TRUE(QFile::copy(dir.filePath("probe/index.theme"), dir.filePath("hicolor/index.theme")));
  ASSERT_TRUE(green.save(dir.filePath("hicolor/16x16/actions/document-open.png")));
  QIcon::setThemeName("hicolor");
  BandControl plain;
  plain.loadTable({{button("toolOpen", "Open", {}, "document-open")},
                   {BandDef("bandToolbar", "T", BandKind::Toolbar, "toolOpen")}});
  const QImage open = plain.tool("bandToolbar", "toolOpen")->action()->icon().pixmap(16, 16).toImage();
  const QImage bundledOpen = QImage(":/ombrix/bands/png/document-open-16.png");
  EXPECT_EQ(open.convertToFormat(QImage::Format_ARGB32), bundledOpen.convertToFormat(QImage::Format_ARGB32));
}
