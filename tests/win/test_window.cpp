/*
 * Tests the window-handle layer that maps widgets to numeric handles. Through that layer it covers
 * named properties, window procedures, style words, device contexts, synthesised keys, twip
 * conversions, colour translation and the text-serialised property bag. Each test builds its own
 * widgets, so handles and properties are checked from creation to deletion. The last test feeds
 * placeTitleBarOnScreen a fixed pair of work areas, so its results do not depend on the real
 * screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "platform/win/colors.h"
#include "platform/win/metrics.h"
#include "platform/win/propertybag.h"
#include "platform/win/window.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;

TEST(WindowHandles, StableUniqueAndGoneWithTheWidget) {
  auto top = std::make_unique<QWidget>();
  auto *child = new QWidget(top.get());
  const WindowHandle ht = windowHandle(top.get());
  const WindowHandle hc = windowHandle(child);
  EXPECT_GT(ht, 0);
  EXPECT_NE(ht, hc);
  EXPECT_EQ(windowHandle(top.get()), ht);
  EXPECT_EQ(windowHandle(nullptr), 0);
  EXPECT_TRUE(IsWindow(ht));
  EXPECT_EQ(widgetFromHandle(hc), child);
  EXPECT_EQ(GetParent(hc), ht);
  EXPECT_EQ(GetParent(ht), 0);
  EXPECT_EQ(GetWindowThreadProcessId(hc), GetCurrentProcessId());

  // The property is set before the delete so that the checks after it prove deleting the widget
  // also drops its properties and its parent link.
  ASSERT_TRUE(SetProp(hc, "Tag", 5));
  delete child;
  EXPECT_FALSE(IsWindow(hc));
  EXPECT_EQ(widgetFromHandle(hc), nullptr);
  EXPECT_EQ(GetProp(hc, "Tag"), 0);
  EXPECT_EQ(GetParent(hc), 0);
  EXPECT_FALSE(IsWindow(0));
  EXPECT_FALSE(IsWindow(-1));

  QWidget other;
  // Handles are not reused, so a new widget never gets the number of a deleted one.
  EXPECT_NE(windowHandle(&other), hc) << "a handle is never given out twice";
}

TEST(WindowProperties, CaseInsensitiveNamesAndRemoval) {
  QWidget w;
  const WindowHandle h = windowHandle(&w);
  EXPECT_TRUE(SetProp(h, "C1234", 2));
  EXPECT_EQ(GetProp(h, "c1234"), 2);
  EXPECT_TRUE(SetProp(h, "c1234", 3));
  // Setting the value again under the other case updates the same entry, whose name keeps its
  // first spelling.
  EXPECT_EQ(EnumProps(h), QStringList{"C1234"}) << "the name keeps the case it was created with";
  EXPECT_EQ(GetProp(h, "missing"), 0);
  // RemoveProp returns the removed value, 3 here, and a second removal finds nothing and returns
  // 0.
  EXPECT_EQ(RemoveProp(h, "C1234"), 3);
  EXPECT_EQ(RemoveProp(h, "C1234"), 0);
  EXPECT_TRUE(EnumProps(h).isEmpty());
  // An unknown handle or an empty name is refused.
  EXPECT_FALSE(SetProp(12345678, "x", 1));
  EXPECT_FALSE(SetProp(h, "", 1));
}

namespace {
// Counts entries into classProc, so the test can tell which calls really reached it.
int gClassCalls = 0;
LResult classProc(WindowHandle h, uint32_t msg, WParam wp, LParam lp) {
  ++gClassCalls;
  // Message 0x400 answers wp + lp, so (2, 3) gives 5. Any other message goes to the default
  // procedure.
  return msg == 0x400 ? wp + lp : DefWindowProc(h, msg, wp, lp);
}
LResult otherProc(WindowHandle, uint32_t, WParam, LParam) {
  return -9;
}
}  // namespace

TEST(WindowProcedures, ClassProcedureAnswersUntilReplaced) {
  QWidget w;
  const WindowHandle h = registerWindow(&w, &classProc);
  gClassCalls = 0;
  EXPECT_EQ(SendMessage(h, 0x400, 2, 3), 5);
  EXPECT_EQ(GetWindowProc(h), &classProc);
  EXPECT_EQ(SetWindowProc(h, &otherProc), &classProc);
  // Once otherProc replaces it, SendMessage no longer reaches classProc. Only the first
  // SendMessage and the direct CallWindowProc count, hence 2 at the end.
  EXPECT_EQ(SendMessage(h, 0x400, 2, 3), -9);
  EXPECT_EQ(CallWindowProc(&classProc, h, 0x400, 1, 1), 2);
  EXPECT_EQ(SetWindowProc(h, &classProc), &otherProc);
  // Setting a null procedure hands back null rather than the classProc it replaces.
  EXPECT_EQ(SetWindowProc(h, nullptr), nullptr);
  // An unknown handle, or a null procedure passed to CallWindowProc, gives null or 0 and calls
  // nothing.
  EXPECT_EQ(SetWindowProc(999999, &otherProc), nullptr);
  EXPECT_EQ(SendMessage(999999, 0x400, 1, 1), 0);
  EXPECT_EQ(CallWindowProc(nullptr, h, 0x400, 1, 1), 0);
  EXPECT_EQ(gClassCalls, 2);
}

TEST(WindowStyles, StyleWordsAndFrameChange) {
  QWidget w;
  const WindowHandle h = windowHandle(&w);
  // SetWindowLong returns the previous style word, 0 for a fresh widget.
  EXPECT_EQ(SetWindowLong(h, GWL_EXSTYLE, WS_EX_CLIENTEDGE), 0);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
  EXPECT_TRUE(SetWindowPos(h, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED));
  // Without SWP_NOSIZE or SWP_NOMOVE the call moves and resizes the widget to (3, 4, 50, 60).
  EXPECT_TRUE(SetWindowPos(h, 3, 4, 50, 60, SWP_NOZORDER));
  EXPECT_EQ(w.geometry(), QRect(3, 4, 50, 60));
  EXPECT_FALSE(SetWindowPos(999999, 0, 0, 0, 0, 0));
}

TEST(WindowDrawing, SizeGripOnlyWhilePainting) {
  QWidget w;
  const WindowHandle h = windowHandle(&w);
  const DeviceContext dc = GetDC(h);
  EXPECT_NE(dc, 0);
  EXPECT_NE(dc, h);
  // The device context maps back to its window, but a window handle is not taken for a device
  // context.
  EXPECT_EQ(WindowFromDC(dc), h);
  EXPECT_EQ(WindowFromDC(h), 0);
  EXPECT_FALSE(DrawFrameControl(dc, QRect(0, 0, 16, 32), DFC_SCROLL, DFCS_SCROLLSIZEGRIP))
      << "outside its paint the window has nothing to draw into";
  // An unknown control type, 1 here, is refused as well.
  EXPECT_FALSE(DrawFrameControl(dc, QRect(0, 0, 16, 32), 1, 0));
}

TEST(Keyboard, SynthesisedEscapeReachesTheFocusWidget) {
  QLineEdit edit;
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
  struct Catcher : QObject {
    QList<int> keys;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent *>(e)->key();
      // A release is recorded as the negated key, so the list shows both the order and the kind of
      // each event.
      if (e->type() == QEvent::KeyRelease) keys << -static_cast<QKeyEvent *>(e)->key();
      return false;
    }
  } catcher;
  edit.installEventFilter(&catcher);
  // Key code 27 must arrive as a press and then a release of Qt::Key_Escape.
  keybd_event(27, 0, 0);
  keybd_event(27, 0, KEYEVENTF_KEYUP);
  QTRY_COMPARE(catcher.keys, (QList<int>{Qt::Key_Escape, -Qt::Key_Escape}));
}

TEST(ScreenUnits, TwipsPerPixelFollowTheLogicalDpi) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_DOUBLE_EQ(twipsPerPixelX(), 1440.0 / screen->logicalDotsPerInchX());
  EXPECT_DOUBLE_EQ(twipsPerPixelY(), 1440.0 / screen->logicalDotsPerInchY());
  if (screen->logicalDotsPerInchX() == 96) {
    EXPECT_EQ(twipsPerPixelX(), 15.0);
    // At 96 dpi a pixel is 15 twips: 8100 / 15 = 540 pixels and 13 × 15 = 195 twips.
    EXPECT_EQ(twipsToPixelsX(8100), 540);
    EXPECT_EQ(pixelsToTwipsX(13), 195);
  }
  EXPECT_GT(GetSystemMetrics(SM_CXHTHUMB), 0);
  EXPECT_GT(GetSystemMetrics(SM_CXICON), 0);
  // An unknown metric index yields 0.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

TEST(Colors, TranslationOfRgbAndSystemColours) {
  const QPalette pal = QGuiApplication::palette();
  struct Case {
    ColorRef in;
    bool ok;
    ColorRef out;
  };
  // Values with top byte 0 or 0x02 keep their low three bytes, and top byte 0x80 selects a palette
  // colour. The other cases fail and leave the output untouched, which the preset 0xABCDEF shows.
  const Case cases[] = {
      {0x00123456, true, 0x00123456},
      {0x02123456, true, 0x00123456},
      {0x8000000F, true, refFromColor(pal.color(QPalette::Active, QPalette::Button))},
      {0x8000000D, true, refFromColor(pal.color(QPalette::Active, QPalette::Highlight))},
      {0x80000010, true, refFromColor(pal.color(QPalette::Active, QPalette::Dark))},
      {0x80000019, false, 0},  // index 25 names no colour
      {0x800000FF, false, 0},
      {0x01000005, false, 0},
      {0xFFFFFFFF, false, 0},
  };
  for (const Case &c : cases) {
    ColorRef rgb = 0xABCDEF;
    EXPECT_EQ(OleTranslateColor(c.in, rgb), c.ok) << std::hex << c.in;
    EXPECT_EQ(rgb, c.ok ? c.out : 0xABCDEF) << std::hex << c.in;
  }
  EXPECT_EQ(colorFromRef(0x00FF8000), QColor(0, 0x80, 0xFF));
  // A colour reference stores red in its low byte and blue in its third, so (1, 2, 3) becomes
  // 0x030201.
  EXPECT_EQ(refFromColor(QColor(1, 2, 3)), 0x00030201u);
  EXPECT_EQ(translateColor(0x7F000000, Qt::magenta), QColor(Qt::magenta));
}

TEST(PropertyBag, DefaultsAreNotStoredAndReadBack) {
  PropertyBag bag;
  // A value equal to its default is not stored. That includes equal numbers of other types and
  // true against −1, so only PrgbarVisible and CaptionMain remain.
  bag.writeProperty("Style", int32_t(1), int32_t(1));
  bag.writeProperty("GapWidth", 30.0f, 30.0f);
  bag.writeProperty("PrgbarVisible", true, false);
  bag.writeProperty("CaptionMain", QString("Ready"), QString("lblFrame1"));
  bag.writeProperty("Max", int32_t(100), 100.0);    // same value, other numeric type
  bag.writeProperty("Enabled", true, int32_t(-1));  // True is −1
  EXPECT_EQ(bag.names(), (QStringList{"PrgbarVisible", "CaptionMain"}));
  EXPECT_EQ(bag.readProperty("prgbarvisible", false), Variant(true));
  // Reading a name that was never stored returns the default passed in, or an empty Variant when
  // none is passed.
  EXPECT_EQ(bag.readProperty("Style", int32_t(1)), Variant(int32_t(1)));
  EXPECT_EQ(bag.readProperty("Missing"), Variant());
  // Writing the default again removes the stored value.
  bag.writeProperty("CaptionMain", QString("lblFrame1"), QString("lblFrame1"));
  EXPECT_FALSE(bag.contains("CaptionMain"));
}

TEST(PropertyBag, SaveAndLoadKeepTypesValuesAndOrder) {
  PropertyBag bag;
  bag.writeProperty("Text", QString("tab\there\nline \\ end"));
  bag.writeProperty("B", false, true);
  bag.writeProperty("I", int16_t(-7));
  bag.writeProperty("L", int32_t(200000));
  bag.writeProperty("S", 0.1f);
  bag.writeProperty("D", 1.0 / 3.0);
  bag.writeProperty("When", AutomationDate{45000.25});
  // The text with tab, newline and backslash and the raw bytes with 0x00 and 0xFF must come back
  // unchanged, which checks the escaping in save.
  bag.writeProperty("Raw", QByteArray("\x00\x01\xff", 3));
  const PropertyBag back = PropertyBag::load(bag.save());
  ASSERT_EQ(back.names(), bag.names());
  for (const QString &name : bag.names()) {
    EXPECT_EQ(back.readProperty(name).typeName(), bag.readProperty(name).typeName()) << name.toStdString();
    EXPECT_EQ(back.readProperty(name), bag.readProperty(name)) << name.toStdString();
  }
  // load rejects lines that are not tab-separated name, type and value, values that do not parse,
  // and an Integer beyond 16 bits.
  EXPECT_THROW(PropertyBag::load("Name\tLong\tabc\n"), std::invalid_argument);
  EXPECT_THROW(PropertyBag::load("just one field\n"), std::invalid_argument);
  EXPECT_THROW(PropertyBag::load("X\tInteger\t40000\n"), std::invalid_argument);
}

// A stored place is kept while the title bar is on a work area, else the window moves (and
// shrinks) into the work area nearest it. Two screens side by side, the left one with a 30 px
// panel at its top; title bars 20 px tall.
TEST(WindowPlacement, TitleBarStaysOnAWorkArea) {
  // The first area lies below a 30 px panel. Its client area therefore cannot start above 50,
  // which is the area's top of 30 plus the 20 px bar.
  const QList<QRect> areas{QRect(0, 30, 1920, 1050), QRect(1920, 0, 1280, 1024)};
  struct Case {
    const char *what;
    QRectF client;
    QRect placed;
  };
  // Far below, the window ends on the first area's bottom, so its top is 1080 − 600 = 480. Far
  // right, it ends on the second area's right edge at 3200 − 800 = 2400. A huge size shrinks to
  // 1280 × (1024 − 20), placed at top 20. No size gives 1536 × 840, which is 80 % of 1920 × 1050.
  const Case cases[] = {
      {"inside: kept", QRectF(100, 200, 800, 600), QRect(100, 200, 800, 600)},
      {"partly off the right edge, bar still grabbable: kept", QRectF(3100, 300, 800, 600),
       QRect(3100, 300, 800, 600)},
      {"spanning both screens: kept", QRectF(1500, 100, 1000, 500), QRect(1500, 100, 1000, 500)},
      {"title bar under the top panel", QRectF(100, 40, 800, 600), QRect(100, 50, 800, 600)},
      {"title bar just on the second screen", QRectF(2000, 20, 800, 600), QRect(2000, 20, 800, 600)},
      {"top far below every screen", QRectF(100, 2147483647.0 / 15, 800, 600), QRect(100, 480, 800, 600)},
      {"top far above", QRectF(100, -3705, 800, 600), QRect(100, 50, 800, 600)},
      {"left far to the left, on the second screen's height", QRectF(-5000, 300, 800, 600),
       QRect(0, 300, 800, 600)},
      {"only 10 px of the bar on the screen", QRectF(-790, 300, 800, 600), QRect(0, 300, 800, 600)},
      {"far right goes to the second screen", QRectF(9000, 200, 800, 600), QRect(2400, 200, 800, 600)},
      {"huge size shrinks to the work area", QRectF(5e9, 5e9, 1e12, 1e12), QRect(1920, 20, 1280, 1004)},
      {"no size at all", QRectF(100, 200, 0, -5), QRect(100, 200, 1536, 840)},
  };
  // The second argument is the title bar height in pixels.
  for (const Case &c : cases) EXPECT_EQ(placeTitleBarOnScreen(c.client, 20, areas), c.placed) << c.what;
  // Without a title bar the client area itself must reach onto a work area.
  EXPECT_EQ(placeTitleBarOnScreen(QRectF(100, 0, 800, 600), 0, areas), QRect(100, 30, 800, 600));
}
