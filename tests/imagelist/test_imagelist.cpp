// The thumbnail grid driven as a user would: QTest input on a shown widget (offscreen platform),
// notifications recorded in order, pixels read back from the rendered widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/imagelist/imagelist.h"
#include "platform/rasterview/painterdc.h"
#include "platform/win/window.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using ombrix::ImageList;

// Lets gtest print a QString in a failure message as quoted UTF-8 text instead of raw bytes.
void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

QColor colourOf(int i) {
  // The hue steps by 47 degrees, wrapping at 360: item 0 gets hue 0 and item 8 gets 376 % 360 =
  // 16. Because 47 and 360 share no factor, two items get the same hue only when their indices
  // differ by a multiple of 360, so items 500, 501 and the one a row below are told apart by
  // pixel.
  return QColor::fromHsv((i * 47) % 360, 255, 230);
}

QImage solid(int w, int h, const QColor &c) {
  // Format_RGB32 has no alpha, so a pixel read back from a grab can be compared with QColor::rgb()
  // directly.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

// Records every notification as one text line, in order.
struct Recorder {
  QStringList log;
  // Each lambda captures this and appends to log, so the log order is the order in which the list
  // emitted its signals.
  explicit Recorder(ImageList &list) {
    QObject::connect(&list, &ImageList::ItemSelected,
                     [this](int i) { log << QStringLiteral("Selected %1").arg(i); });
    QObject::connect(&list, &ImageList::ItemUnSelected,
                     [this](int i) { log << QStringLiteral("UnSelected %1").arg(i); });
    QObject::connect(&list, &ImageList::Click, [this] { log << QStringLiteral("Click"); });
    QObject::connect(&list, &ImageList::DblClick, [this] { log << QStringLiteral("DblClick"); });
    // Only the button and shift state are kept. Left logs as 1 and right as 2, Shift as 1, and the
    // coordinates are dropped.
    QObject::connect(&list, &ImageList::MouseDown, [this](int b, int s, float, float) {
      log << QStringLiteral("MouseDown %1 %2").arg(b).arg(s);
    });
    QObject::connect(&list, &ImageList::MouseUp, [this](int b, int s, float, float) {
      log << QStringLiteral("MouseUp %1 %2").arg(b).arg(s);
    });
    // The key arguments are references, so a handler connected later can change the key. The text
    // logged here holds the value at the moment this slot runs.
    QObject::connect(&list, &ImageList::KeyDown,
                     [this](int &k, int &s) { log << QStringLiteral("KeyDown %1 %2").arg(k).arg(s); });
    QObject::connect(&list, &ImageList::KeyPress,
                     [this](int &a) { log << QStringLiteral("KeyPress %1").arg(a); });
    QObject::connect(&list, &ImageList::KeyUp,
                     [this](int &k, int &s) { log << QStringLiteral("KeyUp %1 %2").arg(k).arg(s); });
    QObject::connect(&list, &ImageList::GotFocus, [this] { log << QStringLiteral("GotFocus"); });
    QObject::connect(&list, &ImageList::LostFocus, [this] { log << QStringLiteral("LostFocus"); });
  }
  // Returning the log and clearing it means each expectation sees only what happened since the
  // previous take().
  QStringList take() {
    QStringList out = log;
    log.clear();
    return out;
  }
};

// A shown list of `n` items of 100 × 80 in a 600 × 400 widget (5 columns).
struct Fixture {
  ImageList list;
  // The item size is set before any item is added. With show false the geometry is still computed,
  // so hit tests work on a widget that was never shown.
  explicit Fixture(int n, bool show = true) {
    list.resize(600, 400);
    list.setItemWidth(100);
    list.setItemHeight(80);
    for (int i = 0; i < n; ++i)
      list.addItem(solid(60, 40, colourOf(i)), QStringLiteral("file%1.jpg").arg(i), i + 1);
    if (show) {
      list.show();
      // Waits until the offscreen platform has exposed the window, so QTest input and grab() act
      // on a laid-out widget.
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
  }
  // Centre of the image area inside the cell, not of the whole cell; clicks and pixel reads aim
  // here.
  QPoint centre(int i) const { return list.itemImageRect(i).center(); }
};

}  // namespace

TEST(ImageList, CellsRunLeftToRightThenDownAndHitTestFindsThem) {
  // Left unshown: the layout and hit testing must not depend on the widget being on screen.
  Fixture f(12, false);
  ASSERT_EQ(f.list.columns(), 5);
  for (int i = 0; i < 12; ++i) {
    const QRect cell = f.list.itemRect(i);
    EXPECT_EQ(f.list.hitTest(cell.center()), i);
    EXPECT_EQ(f.list.hitTest(cell.topLeft()), i);
    EXPECT_EQ(f.list.hitTest(cell.bottomRight()), i);
    EXPECT_TRUE(cell.contains(f.list.itemImageRect(i)));
    EXPECT_EQ(f.list.itemImageRect(i).size(), QSize(100, 80));
    // A nonzero i % 5 means a later cell in the same row, such as 6 after 5. Otherwise a nonzero i
    // starts a new row, such as 5 or 10.
    if (i % 5) {
      EXPECT_EQ(cell.top(), f.list.itemRect(i - 1).top());
      EXPECT_GT(cell.left(), f.list.itemRect(i - 1).right());
      // The spacing between two cells belongs to neither.
      EXPECT_EQ(f.list.hitTest(QPoint(cell.left() - 1, cell.center().y())), -1);
    } else if (i) {
      // The first cell of a row starts below the cell five places back and lines up with column 0.
      EXPECT_GT(cell.top(), f.list.itemRect(i - 5).bottom());
      EXPECT_EQ(cell.left(), f.list.itemRect(0).left());
    }
  }
  // After the last item, below the last row and outside the widget: nothing.
  EXPECT_EQ(f.list.hitTest(f.list.itemRect(4).center() + QPoint(0, 2 * f.list.itemRect(0).height() + 20)),
            -1);
  // (2, 2) lies in the margin before the first cell.
  EXPECT_EQ(f.list.hitTest(QPoint(2, 2)), -1);
  EXPECT_EQ(f.list.hitTest(QPoint(-5, 50)), -1);
  // An index one past the end gives a null rect rather than a position in the grid.
  EXPECT_TRUE(f.list.itemRect(12).isNull());
  // One cell width to the right of item 11, at row 2 column 1, is the empty slot at column 2, so
  // nothing is hit.
  EXPECT_EQ(f.list.hitTest(f.list.itemRect(11).center() + QPoint(f.list.itemRect(0).width() + 5, 0)), -1);
}

TEST(ImageList, ItemsKeepTheirDataAndClearEmptiesTheList) {
  ImageList list;
  QImage image = solid(10, 10, Qt::red);
  // addItem returns the index of the new item, counting from 0.
  EXPECT_EQ(list.addItem(image, QStringLiteral("a.bmp"), 7), 0);
  EXPECT_EQ(list.addItem(solid(5, 5, Qt::blue), QStringLiteral("c.JPEG"), 8), 1);
  // Changing the caller's image after adding must not reach the thumbnail the list stores.
  image.fill(Qt::green);  // the list keeps its own copy
  EXPECT_EQ(list.itemImage(0).pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(list.itemCaption(1), QStringLiteral("c.JPEG"));
  EXPECT_EQ(list.itemUserValue(1), 8);
  // A user value asked for past the end reads as 0.
  EXPECT_EQ(list.itemUserValue(2), 0);
  list.setSelectedIndex(1);
  EXPECT_EQ(list.selectedIndex(), 1);
  // An out-of-range index does not clamp and does not keep the old value; it clears the selection
  // to -1.
  list.setSelectedIndex(5);
  EXPECT_EQ(list.selectedIndex(), -1);
  list.setSelectedIndex(0);
  // Clearing with a selection in place must also reset the selection and the scroll position.
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.selectedIndex(), -1);
  EXPECT_EQ(list.scrollOffset(), 0);
}

TEST(ImageList, ClickSelectsAndNotifiesOnce) {
  Fixture f(12);
  Recorder rec(f.list);
  QSignalSpy programmatic(&f.list, &ImageList::ItemSelected);
  f.list.setSelectedIndex(3);  // the program's own selection raises nothing
  EXPECT_EQ(programmatic.count(), 0);
  f.list.setSelectedIndex(-1);

  QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(2));
  // The selection change is reported before MouseDown, and Click comes last after MouseUp.
  EXPECT_EQ(rec.take(), (QStringList{"Selected 2", "MouseDown 1 0", "MouseUp 1 0", "Click"}));
  EXPECT_EQ(f.list.selectedIndex(), 2);

  // The same item again: a click, no selection change.
  QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(2));
  EXPECT_EQ(rec.take(), (QStringList{"MouseDown 1 0", "MouseUp 1 0", "Click"}));

  // With Shift held, the shift value is 1. Moving the selection from 2 to 7 reports UnSelected of
  // the old item before Selected of the new one.
  QTest::mouseClick(&f.list, Qt::LeftButton, Qt::ShiftModifier, f.centre(7));
  EXPECT_EQ(rec.take(), (QStringList{"UnSelected 2", "Selected 7", "MouseDown 1 1", "MouseUp 1 1", "Click"}));

  // Empty space keeps the selection.
  QTest::mouseClick(&f.list, Qt::LeftButton, {}, QPoint(590, 390));
  // (590, 390) lies past the last row of items, so the click still notifies but hits no item.
  EXPECT_EQ(rec.take(), (QStringList{"MouseDown 1 0", "MouseUp 1 0", "Click"}));
  EXPECT_EQ(f.list.selectedIndex(), 7);
}

TEST(ImageList, RightButtonSelectsBeforeMouseDownAndGivesNoClick) {
  Fixture f(12);
  Recorder rec(f.list);
  // -2 differs from -1, the value for no selection, so the check below also fails if the handler
  // never ran.
  int selectedDuringMouseDown = -2;
  QObject::connect(&f.list, &ImageList::MouseDown, [&](int button, int, float x, float y) {
    selectedDuringMouseDown = f.list.selectedIndex();
    // The x and y given to MouseDown are widget coordinates: they map back to the item clicked.
    EXPECT_EQ(f.list.hitTest(QPointF(x, y).toPoint()), 4);
  });
  QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(4));
  EXPECT_EQ(selectedDuringMouseDown, 4);
  // The right button (2) selects before MouseDown and gives no Click notification.
  EXPECT_EQ(rec.take(), (QStringList{"Selected 4", "MouseDown 2 0", "MouseUp 2 0"}));
}

TEST(ImageList, DoubleClickNotifiesDblClickOnce) {
  Fixture f(12);
  Recorder rec(f.list);
  QTest::mouseDClick(&f.list, Qt::LeftButton, {}, f.centre(6));
  const QStringList log = rec.take();
  // Exactly one DblClick and one selection change are required. Zero or one single Click is
  // allowed, since the press and release events before the double-click may or may not produce
  // one.
  EXPECT_EQ(log.count(QStringLiteral("DblClick")), 1);
  EXPECT_EQ(log.count(QStringLiteral("Selected 6")), 1);
  EXPECT_LE(log.count(QStringLiteral("Click")), 1);
  EXPECT_LT(log.indexOf(QStringLiteral("Selected 6")), log.indexOf(QStringLiteral("DblClick")));
  EXPECT_EQ(f.list.selectedIndex(), 6);
}

TEST(ImageList, ArrowAndPageKeysMoveTheSelection) {
  // 12 items in 5 columns: rows 0-4, 5-9, 10-11.
  struct Case {
    int from;
    Qt::Key key;
    int to;
  };
  // Worked cases: from 1, Down keeps column 1 and gives 6. From 8, Down has no column 3 in the
  // last row, so it stops at 11. From 5, Left wraps to 4, the end of the row above. From 2, Up
  // stays in the first row. With nothing selected (-1), Right and Down both pick 0.
  const Case cases[] = {
      {-1, Qt::Key_Right, 0}, {-1, Qt::Key_Down, 0},     {0, Qt::Key_Right, 1},   {0, Qt::Key_Left, 0},
      {1, Qt::Key_Down, 6},   {8, Qt::Key_Down, 11},     {11, Qt::Key_Down, 11},  {11, Qt::Key_Right, 11},
      {6, Qt::Key_Up, 1},     {2, Qt::Key_Up, 2},        {5, Qt::Key_Left, 4},    {3, Qt::Key_End, 11},
      {9, Qt::Key_Home, 0},   {1, Qt::Key_PageDown, 11}, {11, Qt::Key_PageUp, 0},
  };
  Fixture f(12);
  ASSERT_EQ(f.list.columns(), 5);
  // Focus is given once before the loop; each case then starts from its own programmatic
  // selection.
  f.list.setFocus();
  for (const Case &c : cases) {
    f.list.setSelectedIndex(c.from);
    // The spy is made after setSelectedIndex, so only the key's effect is counted.
    QSignalSpy selected(&f.list, &ImageList::ItemSelected);
    QTest::keyClick(&f.list, c.key);
    EXPECT_EQ(f.list.selectedIndex(), c.to) << "from " << c.from << " key " << c.key;
    // A key that moves the selection emits ItemSelected exactly once, and a key that leaves it in
    // place emits nothing.
    EXPECT_EQ(selected.count(), c.to != c.from ? 1 : 0) << "from " << c.from << " key " << c.key;
    if (selected.count() == 1) {
      // The first argument of the only emission must be the new index.
      EXPECT_EQ(selected.front().front().toInt(), c.to);
    }
  }
}

TEST(ImageList, KeyNotificationsAndEnter) {
  Fixture f(12);
  f.list.setFocus();
  f.list.setSelectedIndex(2);
  Recorder rec(f.list);
  QTest::keyClick(&f.list, Qt::Key_Return);
  // KeyDown and KeyUp carry key codes while KeyPress carries the character: A logs 65 down and up
  // but 97 in KeyPress, because no Shift is held.
  EXPECT_EQ(rec.take(), (QStringList{"KeyDown 13 0", "KeyPress 13", "KeyUp 13 0"}));
  QTest::keyClick(&f.list, Qt::Key_A);
  EXPECT_EQ(rec.take(), (QStringList{"KeyDown 65 0", "KeyPress 97", "KeyUp 65 0"}));
  // Neither Return nor a letter moves the selection.
  EXPECT_EQ(f.list.selectedIndex(), 2);

  // A KeyDown handler that takes the key stops the list's own handling.
  QObject::connect(&f.list, &ImageList::KeyDown, [](int &key, int &) {
    // Zeroing the key through the reference cancels it. The Right click below leaves the selection
    // at 2, while Left still moves it to 1.
    if (key == 39) key = 0;
  });
  QTest::keyClick(&f.list, Qt::Key_Right);
  EXPECT_EQ(f.list.selectedIndex(), 2);
  QTest::keyClick(&f.list, Qt::Key_Left);
  EXPECT_EQ(f.list.selectedIndex(), 1);
}

TEST(ImageList, AThousandItemsAddScrollAndPaint) {
  Fixture f(0);
  // The spy is attached before any item exists, so any Scroll caused by adding would be counted.
  QSignalSpy scrolled(&f.list, &ImageList::Scroll);
  for (int i = 0; i < 1000; ++i)
    f.list.addItem(solid(60, 40, colourOf(i)), QStringLiteral("f%1.png").arg(i), i);
  EXPECT_EQ(f.list.count(), 1000);
  // The scroll bar took room: fewer columns, and the range covers every row.
  const int columns = f.list.columns();
  ASSERT_GE(columns, 1);
  // Ceiling division: with 4 columns, (1000 + 3) / 4 = 250 rows.
  const int rows = (1000 + columns - 1) / columns;
  // The scroll range must at least reach the top of the last row, (rows - 1) cell heights down.
  EXPECT_GE(f.list.maxScrollOffset(), (rows - 1) * f.list.itemRect(0).height());
  EXPECT_LT(f.list.contentRect().width(), 600);
  // Adding items grows the range but never moves the view.
  EXPECT_EQ(scrolled.count(), 0);

  f.list.ensureVisible(999);
  EXPECT_GT(scrolled.count(), 0);
  // Item 999 is in the last row, so bringing it into view scrolls all the way to the end.
  EXPECT_EQ(f.list.scrollOffset(), f.list.maxScrollOffset());
  // itemRect is in widget coordinates after scrolling, which is why contentRect can contain it.
  EXPECT_TRUE(f.list.contentRect().contains(f.list.itemRect(999)));
  EXPECT_EQ(f.list.hitTest(f.centre(999)), 999);

  // Adds the current offset to item 500's on-screen top to get a content position, then scrolls to
  // 5 pixels short of it, so that row sits near the top of the view.
  f.list.setScrollOffset(f.list.itemRect(500).top() + f.list.scrollOffset() - 5);
  EXPECT_EQ(f.list.hitTest(f.centre(500)), 500);
  const QImage shot = f.list.grab().toImage();
  // Checks item 500, its right neighbour and the item one row down, so both column order and row
  // order are checked after scrolling.
  for (int i : {500, 501, 500 + columns}) EXPECT_EQ(shot.pixel(f.centre(i)), colourOf(i).rgb()) << i;

  // Wheel down moves on, and ensureVisible of the first item goes back to the top.
  const int before = f.list.scrollOffset();
  // An angle delta of (0, -120) is one wheel notch toward the user, which scrolls down. It is sent
  // straight to the widget rather than through the platform.
  QWheelEvent wheel(QPointF(100, 100), f.list.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&f.list, &wheel);
  EXPECT_GT(f.list.scrollOffset(), before);
  f.list.ensureVisible(0);
  // ensureVisible of item 0 puts the view back at offset 0.
  EXPECT_EQ(f.list.scrollOffset(), 0);
}

TEST(ImageList, AddingAnItemOutOfViewDoesNotRepaintTheList) {
  // 100 items fill more rows than the 400-pixel height shows, so the items added below land out of
  // view.
  Fixture f(100);
  int paints = 0;
  // Paints of the cell area (the scroll bar, a child, repaints its own part as its range grows).
  struct Counter : QObject {
    int *paints;
    ImageList *list;
    Counter(int *p, ImageList *l) : paints(p), list(l) {}
    // Only paint events whose region touches the cell area are counted. Returning false lets every
    // event through, so painting goes on as normal.
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint &&
          static_cast<QPaintEvent *>(e)->region().intersects(list->contentRect()))
        ++*paints;
      return false;
    }
  } counter(&paints, &f.list);
  // Lets the paints left over from showing finish before counting starts.
  QTest::qWait(50);
  f.list.installEventFilter(&counter);
  for (int i = 0; i < 50; ++i) f.list.addItem(solid(60, 40, Qt::red), QStringLiteral("late.png"));
  // Gives deferred updates time to arrive, so a delayed repaint would still be counted.
  QTest::qWait(50);
  EXPECT_EQ(paints, 0);
  // Control: an item that lands in view is painted.
  f.list.clear();
  QTest::qWait(50);
  paints = 0;
  f.list.addItem(solid(60, 40, Qt::red), QStringLiteral("first.png"));
  // Polls until a paint arrives rather than waiting a fixed time.
  QTRY_VERIFY(paints > 0);
}

TEST(ImageList, PaintsThumbnailsCentredOnTheBackgroundAndFitsLargeOnes) {
  ImageList list;
  // Never shown: grab() renders the widget regardless.
  list.resize(400, 300);
  list.setItemWidth(100);
  list.setItemHeight(80);
  list.setBackColor(0x0000FF00);      // green (0x00BBGGRR)
  list.setItemBackColor(0x00FF0000);  // blue
  list.addItem(solid(20, 10, Qt::red), QStringLiteral("small.bmp"));
  // Scaled by min(100 / 400, 80 / 100) = 0.25 to 100 × 25, which keeps the aspect ratio.
  list.addItem(solid(400, 100, Qt::yellow), QStringLiteral("wide.bmp"));  // larger than the item area
  const QImage shot = list.grab().toImage();
  const QRect a0 = list.itemImageRect(0), a1 = list.itemImageRect(1);
  EXPECT_EQ(shot.pixelColor(a0.center()), QColor(Qt::red));
  // The 20-wide thumbnail spans 10 pixels each side of the centre, so 12 to the right falls on the
  // item background.
  EXPECT_EQ(shot.pixelColor(a0.center() + QPoint(12, 0)), QColor(Qt::blue));  // beside a 20-wide thumbnail
  // One pixel above and to the left of the first cell is the widget background.
  EXPECT_EQ(shot.pixelColor(list.itemRect(0).topLeft() - QPoint(1, 1)), QColor(Qt::green));
  // Reduced to 100 × 25: fills the width, centred vertically.
  EXPECT_EQ(shot.pixelColor(a1.left() + 1, a1.center().y()), QColor(Qt::yellow));
  EXPECT_EQ(shot.pixelColor(a1.right() - 1, a1.center().y()), QColor(Qt::yellow));
  // The 25-high band is centred in an 80-high area, so 2 pixels below the top lies above it, on
  // the item background.
  EXPECT_EQ(shot.pixelColor(a1.center().x(), a1.top() + 2), QColor(Qt::blue));
  // The selected cell is framed in the highlight colour.
  list.setSelectedIndex(0);
  const QImage selected = list.grab().toImage();
  // The frame colour is compared with the Highlight colour of the palette's Inactive group.
  EXPECT_EQ(selected.pixelColor(list.itemRect(0).topLeft() + QPoint(1, 1)),
            list.palette().color(QPalette::Inactive, QPalette::Highlight));
  // At the same offset, an unselected cell shows its plain item background.
  EXPECT_EQ(selected.pixelColor(list.itemRect(1).topLeft() + QPoint(1, 1)), QColor(Qt::blue));
}

TEST(ImageList, OwnerDrawHandsEachVisibleCellToTheOwner) {
  ImageList list;
  list.resize(400, 300);
  list.setItemWidth(50);
  list.setItemHeight(50);
  for (int i = 0; i < 3; ++i) list.addItem(solid(10, 10, Qt::red), QStringLiteral("x"));
  list.setOwnerDraw(true);
  QList<int> drawn;
  QObject::connect(&list, &ImageList::OwnerDrawItem,
                   [&](int index, ombrix::DeviceContext dc, float l, float t, float r, float b, float bl,
                       float bt, float br, float bb) {
                     drawn << index;
                     QPainter *p = ombrix::PainterDC::painterOf(dc);
                     ASSERT_NE(p, nullptr);
                     // l, t, r, b are the image area and bl, bt, br, bb the whole cell, both in
                     // widget coordinates.
                     EXPECT_EQ(QRectF(QPointF(l, t), QPointF(r, b)).toRect(), list.itemImageRect(index));
                     EXPECT_EQ(QRectF(QPointF(bl, bt), QPointF(br, bb)).toRect(), list.itemRect(index));
                     p->fillRect(QRectF(QPointF(l, t), QPointF(r, b)), Qt::magenta);
                   });
  const QImage shot = list.grab().toImage();
  // Each of the three visible cells is handed to the owner once, in index order.
  EXPECT_EQ(drawn, (QList<int>{0, 1, 2}));
  // The owner's fill shows up in the grab, so the painter given to the handler draws into the
  // widget's own output.
  EXPECT_EQ(shot.pixelColor(list.itemImageRect(2).center()), QColor(Qt::magenta));
}

TEST(ImageList, ResizeChangesColumnsAndNotifies) {
  Fixture f(12);
  QSignalSpy resized(&f.list, &ImageList::Resize);
  // At 250 pixels wide, two 100-wide cells fit, and the change is reported with one Resize.
  f.list.resize(250, 400);
  EXPECT_EQ(resized.count(), 1);
  EXPECT_EQ(f.list.columns(), 2);
  EXPECT_EQ(f.list.hitTest(f.list.itemRect(2).center()), 2);
  // With two columns, item 2 wraps to the start of the second row.
  EXPECT_EQ(f.list.itemRect(2).left(), f.list.itemRect(0).left());
  // A larger item area gives fewer columns.
  f.list.resize(600, 400);
  // Three 200-wide image areas would take the whole 600 pixels, leaving no room for the cell
  // spacing, so only two columns fit.
  f.list.setItemWidth(200);
  EXPECT_EQ(f.list.columns(), 2);
  EXPECT_EQ(f.list.itemImageRect(0).width(), 200);
  EXPECT_NE(f.list.hWnd(), 0);
  // The native handle maps back to the same widget.
  EXPECT_EQ(ombrix::widgetFromHandle(f.list.hWnd()), &f.list);
}

TEST(ImageList, FocusNotificationsAndValidateCanKeepTheFocus) {
  QWidget window;
  // The widget is placed beside a line edit in a real window, so focus can move between two
  // widgets.
  auto *layout = new QVBoxLayout(&window);
  auto *list = new ImageList;
  auto *edit = new QLineEdit;
  layout->addWidget(list);
  layout->addWidget(edit);
  window.show();
  window.activateWindow();
  // Focus events are only delivered once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  // Made after the edit holds focus, so that first focus change is not logged.
  Recorder rec(*list);
  list->setFocus();
  QTRY_VERIFY(list->hasFocus());
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  EXPECT_EQ(rec.take(), (QStringList{"GotFocus", "LostFocus"}));

  list->setFocus();
  QTRY_VERIFY(list->hasFocus());
  bool cancel = true;
  // A Validate handler that sets its flag keeps the focus in the list: the cancelled move below
  // logs nothing, and the list still has focus.
  QObject::connect(list, &ImageList::Validate, [&](bool &c) { c = cancel; });
  edit->setFocus();
  QTRY_VERIFY(list->hasFocus());
  // The GotFocus here comes from the setFocus at the top of this part; the refused move adds
  // nothing.
  EXPECT_EQ(rec.take(), (QStringList{"GotFocus"}));
  cancel = false;
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  // Once Validate lets it go, the list reports LostFocus exactly once.
  EXPECT_EQ(rec.take(), (QStringList{"LostFocus"}));
}
