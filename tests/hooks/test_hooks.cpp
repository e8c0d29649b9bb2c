/*
 * Tests the message subclassing layer in MSubclass and the hook classes built on it. A client
 * attaches to a window handle for one message. SendMessage calls and Qt paint, wheel, enter and
 * cursor events then pass through the window's own procedure and each client, in an order set by
 * their EMsgResponse values. Attachment state lives in window properties: the saved procedure,
 * counts per window and per message, and numbered client slots. Tests read these back with GetProp
 * and EnumProps. gLog records the order of calls from loggingClassProc, the Recorder clients and
 * PaintedWidget. Tests clear it before the step they check and detach their clients, so no
 * properties are left behind.
 */
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "hooks/clserasepopup.h"
#include "hooks/clsformresizelimit.h"
#include "hooks/clsmousewheel.h"
#include "hooks/clssizegrip.h"
#include "hooks/msubclass.h"
#include "platform/runtime/componenterror.h"
#include "platform/win/metrics.h"
#include "testutil.h"  // last: its QTRY_* replace Qt's

using namespace ombrix;
using namespace ombrix::MSubclass;

namespace {

// The one message loggingClassProc answers itself. Every other message goes to DefWindowProc.
constexpr uint32_t kTestMessage = 0x401;
// Shared call log for every test in this file; cleared right before each step whose order is
// checked.
QStringList gLog;

// A window whose own procedure logs the test message and answers 77.
LResult loggingClassProc(WindowHandle h, uint32_t msg, WParam wp, LParam lp) {
  if (msg == kTestMessage) {
    gLog << "window";
    return 77;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// A test client with a fixed response mode and a fixed return value. setMsgResponse ignores
// changes, so a Recorder keeps the mode it was built with for its whole life.
class Recorder : public ISubclass {
 public:
  Recorder(QString name, EMsgResponse response, LResult result)
      : name_(std::move(name)), response_(response), result_(result) {}
  EMsgResponse MsgResponse() override { return response_; }
  void setMsgResponse(EMsgResponse) override {}
  LResult WindowProc(WindowHandle, uint32_t msg, WParam, LParam) override {
    gLog << name_;
    // Read inside WindowProc, where the dispatcher has set the current message.
    seenMessage = CurrentMessage();
    // Lets a test act in the middle of a dispatch, such as destroying another client.
    if (onCall) onCall();
    return result_;
  }
  uint32_t seenMessage = 0;
  std::function<void()> onCall;

 private:
  QString name_;
  EMsgResponse response_;
  LResult result_;
};

// A widget that fills itself white and counts its paints.
class PaintedWidget : public QWidget {
 public:
  // Counts paintEvent calls, so a test can see whether a consumed paint reached the widget.
  int paints = 0;
  // Counts wheel events handled by the widget itself.
  int wheels = 0;

 protected:
  void paintEvent(QPaintEvent *) override {
    ++paints;
    gLog << "paint";
    // A white fill gives the grab tests a known background against which drawn pixels are counted.
    QPainter(this).fillRect(rect(), Qt::white);
  }
  void wheelEvent(QWheelEvent *e) override {
    ++wheels;
    // Accepting keeps the wheel from going on to the parent.
    e->accept();
  }
};

// Fails the test when call returns normally. Otherwise it checks the number after errNumber, the
// AttachMessage source and the exact text.
void expectError(const std::function<void()> &call, uint32_t number, const char *description) {
  try {
    call();
    ADD_FAILURE() << "no error raised, expected " << description;
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), errNumber(number));
    EXPECT_EQ(e.source(), "AttachMessage");
    EXPECT_EQ(e.description(), description);
  }
}

// Turns the wheel as the window system reports it (a spontaneous event): delivered to the widget
// under the pointer and passed on to its parents while ignored.
void sendWheel(QWidget *w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The wheel is turned over the widget's centre, in local and global coordinates.
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  // delta goes on the vertical axis of the angle delta, and the pixel delta is empty.
  QWheelEvent ev(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                 Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&ev);
  // notify keeps the event spontaneous, so it is passed on to parents the way a real wheel event
  // is.
  qApp->notify(w, &ev);  // sendEvent would clear the spontaneous flag
}

}  // namespace

// The order of the window's procedure and two clients, and the value the sender receives.
TEST(SubclassDispatch, OrderOfTwoClientsAndResult) {
  // Response modes of A and B, the expected log order, and the value SendMessage returns.
  struct Case {
    EMsgResponse a, b;
    QStringList order;
    LResult result;
  };
  // A returns 1, B returns 2, and the window returns 77. When A, attached first, is Postprocess,
  // the window runs before both clients. Otherwise the window runs after them only when B,
  // attached last, is Preprocess, and then 77 is the answer. In every other row B's 2 is returned.
  const Case cases[] = {
      {eMsgResponse_Postprocess, eMsgResponse_Consume, {"window", "A", "B"}, 2},
      {eMsgResponse_Postprocess, eMsgResponse_Preprocess, {"window", "A", "B"}, 2},  // already called
      {eMsgResponse_Preprocess, eMsgResponse_Preprocess, {"A", "B", "window"}, 77},
      {eMsgResponse_Consume, eMsgResponse_Preprocess, {"A", "B", "window"}, 77},
      {eMsgResponse_Preprocess, eMsgResponse_Consume, {"A", "B"}, 2},  // only the last decides pre-processing
      {eMsgResponse_Consume,
       eMsgResponse_Postprocess,
       {"A", "B"},
       2},  // only the first decides post-processing
  };
  for (const Case &c : cases) {
    QWidget w;
    // registerWindow makes loggingClassProc the procedure behind this handle.
    const WindowHandle h = registerWindow(&w, &loggingClassProc);
    Recorder a("A", c.a, 1), b("B", c.b, 2);
    AttachMessage(&a, h, kTestMessage);
    AttachMessage(&b, h, kTestMessage);
    gLog.clear();
    EXPECT_EQ(SendMessage(h, kTestMessage, 0, 0), c.result) << c.a << "/" << c.b;
    EXPECT_EQ(gLog, c.order) << c.a << "/" << c.b;
    EXPECT_EQ(a.seenMessage, kTestMessage);
    // After SendMessage returns, CurrentMessage and CurrentOldProc still report the last dispatch.
    EXPECT_EQ(CurrentMessage(), kTestMessage);
    EXPECT_EQ(CurrentOldProc(), &loggingClassProc);
    DetachMessage(&a, h, kTestMessage);
    DetachMessage(&b, h, kTestMessage);
  }
}

TEST(SubclassDispatch, PropertiesNamedAsTheTableAndRemovedByTheLastDetach) {
  QWidget w;
  const WindowHandle h = registerWindow(&w, &loggingClassProc);
  Recorder a("A", eMsgResponse_Postprocess, 0), b("B", eMsgResponse_Postprocess, 0);
  AttachMessage(&a, h, WM_PAINT);
  AttachMessage(&b, h, WM_PAINT);
  const QString s = QString::number(h);
  // Each name starts with the handle as decimal text. The bare handle holds the saved procedure,
  // and C plus the handle holds the number of attachments on the window. handle#15C holds the
  // number of clients for message 15, and handle#15#n holds the n-th client.
  QStringList expected{s, "C" + s, s + "#15C", s + "#15#1", s + "#15#2"};
  // EnumProps lists names sorted without regard to case, so the expectation is sorted the same
  // way.
  expected.sort(Qt::CaseInsensitive);
  EXPECT_EQ(EnumProps(h), expected);
  EXPECT_EQ(GetProp(h, "C" + s), 2);
  EXPECT_EQ(GetProp(h, s + "#15C"), 2);
  EXPECT_EQ(GetProp(h, s + "#15#1"), reinterpret_cast<intptr_t>(static_cast<ISubclass *>(&a)));
  EXPECT_EQ(GetProp(h, s), reinterpret_cast<intptr_t>(&loggingClassProc));
  // While any client is attached, the window's procedure is SubclassWindowProc.
  EXPECT_EQ(GetWindowProc(h), &SubclassWindowProc);

  // Removing the first moves the second down.
  DetachMessage(&a, h, WM_PAINT);
  EXPECT_EQ(GetProp(h, s + "#15#1"), reinterpret_cast<intptr_t>(static_cast<ISubclass *>(&b)));
  EXPECT_EQ(GetProp(h, s + "#15#2"), 0);
  EXPECT_EQ(GetProp(h, "C" + s), 1);

  Recorder stranger("X", eMsgResponse_Consume, 0);
  DetachMessage(&stranger, h, WM_PAINT);  // not attached: nothing changes
  EXPECT_EQ(GetProp(h, "C" + s), 1);

  // The last detach removes every property and gives the window its own procedure back, which then
  // answers alone.
  DetachMessage(&b, h, WM_PAINT);
  EXPECT_TRUE(EnumProps(h).isEmpty());
  EXPECT_EQ(GetWindowProc(h), &loggingClassProc);
  gLog.clear();
  EXPECT_EQ(SendMessage(h, kTestMessage, 0, 0), 77);
  EXPECT_EQ(gLog, QStringList{"window"});
}

TEST(SubclassDispatch, AttachErrorsLeaveNothingBehind) {
  Recorder a("A", eMsgResponse_Postprocess, 0);
  // A zero handle is refused before anything is stored.
  expectError([&] { AttachMessage(&a, 0, WM_PAINT); }, kErrInvalidWindow, "Invalid window");
  WindowHandle gone = 0;
  {
    QWidget w;
    // The widget is gone when the block ends, so its handle no longer names a window.
    gone = windowHandle(&w);
  }
  expectError([&] { AttachMessage(&a, gone, WM_PAINT); }, kErrInvalidWindow, "Invalid window");
  // The failed attach leaves no properties on that handle.
  EXPECT_TRUE(EnumProps(gone).isEmpty());

  QWidget w;
  const WindowHandle h = windowHandle(&w);
  AttachMessage(&a, h, WM_PAINT);
  AttachMessage(&a, h, WM_MOUSEWHEEL);  // another message is another attachment
  // The same client and message a second time is refused with this text, even though the client
  // attached before is the same one.
  expectError([&] { AttachMessage(&a, h, WM_PAINT); }, kErrAlreadyHandled,
              "Message already handled by another class");
  // windowCountName and messageCountName build the same property names read by text in the test
  // above.
  EXPECT_EQ(GetProp(h, windowCountName(h)), 2);
  EXPECT_EQ(GetProp(h, messageCountName(h, WM_PAINT)), 1);
  DetachMessage(&a, h, WM_PAINT);
  DetachMessage(&a, h, WM_MOUSEWHEEL);
  EXPECT_TRUE(EnumProps(h).isEmpty());
  // A widget never given a procedure through registerWindow returns to DefWindowProc.
  EXPECT_EQ(GetWindowProc(h), &DefWindowProc);
}

TEST(SubclassDispatch, ClientGoneDuringDispatchIsNotCalledAgain) {
  QWidget w;
  const WindowHandle h = registerWindow(&w, &loggingClassProc);
  // Held in a unique_ptr so that B can destroy it in the middle of a dispatch.
  auto a = std::make_unique<Recorder>("A", eMsgResponse_Preprocess, 1);
  Recorder b("B", eMsgResponse_Preprocess, 2);
  AttachMessage(a.get(), h, kTestMessage);
  AttachMessage(&b, h, kTestMessage);
  // B destroys A (which does not detach, against the rules) while handling the message.
  b.onCall = [&] { a.reset(); };
  gLog.clear();
  // A runs, then B destroys A while handling the message. The window still answers 77 because B is
  // Preprocess.
  EXPECT_EQ(SendMessage(h, kTestMessage, 0, 0), 77);
  gLog.clear();
  EXPECT_EQ(SendMessage(h, kTestMessage, 0, 0), 77);
  EXPECT_EQ(gLog, (QStringList{"B", "window"})) << "the destroyed client is skipped";
  DetachMessage(&b, h, kTestMessage);
}

TEST(SubclassDispatch, PaintPostprocessedAndConsumed) {
  PaintedWidget w;
  w.resize(60, 40);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const WindowHandle h = windowHandle(&w);

  // Returns 5, which no check reads. Only the order of the log matters here.
  Recorder post("client", eMsgResponse_Postprocess, 5);
  AttachMessage(&post, h, WM_PAINT);
  gLog.clear();
  // repaint paints at once, so the log is complete when it returns.
  w.repaint();
  EXPECT_EQ(gLog, (QStringList{"paint", "client"})) << "the window paints first, the client after it";
  DetachMessage(&post, h, WM_PAINT);

  Recorder consume("client", eMsgResponse_Consume, 0);
  AttachMessage(&consume, h, WM_PAINT);
  gLog.clear();
  const int paints = w.paints;
  w.repaint();
  EXPECT_EQ(gLog, QStringList{"client"});
  EXPECT_EQ(w.paints, paints) << "a consumed paint never reaches the window";
  DetachMessage(&consume, h, WM_PAINT);
  w.repaint();
  // Once the consuming client is detached, paints reach the widget again.
  EXPECT_EQ(w.paints, paints + 1);
}

TEST(MouseWheel, NotchGivesPlusMinus120WithAnyModifier) {
  PaintedWidget w;
  w.resize(100, 100);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  clsMouseWheel hook;
  QList<int> deltas;
  // The signal passes the delta by reference, and the slot copies it into the list.
  QObject::connect(&hook, &clsMouseWheel::MouseWheelRotation, [&](qint32 &d) { deltas << d; });
  hook.StartHook(windowHandle(&w));
  sendWheel(&w, 120);
  sendWheel(&w, -120);
  sendWheel(&w, 120, Qt::ControlModifier);
  sendWheel(&w, -120, Qt::ShiftModifier);
  // A two-notch turn in one event arrives as a single -240, with both modifiers held.
  sendWheel(&w, -240, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(deltas, (QList<int>{120, -120, 120, -120, -240}));
  EXPECT_EQ(w.wheels, 5) << "the window handles the wheel before the client";
  hook.UnHook();
  sendWheel(&w, 120);
  // After UnHook the wheel raises no more signals.
  EXPECT_EQ(deltas.size(), 5);
  // UnHook clears the stored handle to 0.
  EXPECT_EQ(hook.hookedWindow(), 0);
  hook.UnHook();  // not hooked: nothing happens
}

TEST(MouseWheel, WheelOverAChildReachesTheHookedParent) {
  QWidget parent;
  parent.resize(100, 100);
  auto *child = new QWidget(&parent);  // a plain widget ignores the wheel, which then goes to its parent
  child->setGeometry(10, 10, 50, 50);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  clsMouseWheel hook;
  QList<int> got;
  QObject::connect(&hook, &clsMouseWheel::MouseWheelRotation, [&](qint32 &d) { got << d; });
  hook.StartHook(windowHandle(&parent));
  // The child ignores the wheel, so it goes on to the hooked parent, whose hook reports it.
  sendWheel(child, -120);
  EXPECT_EQ(got, QList<int>{-120});

  // A hooked child that consumes the wheel keeps it from its parent.
  Recorder consume("child", eMsgResponse_Consume, 0);
  AttachMessage(&consume, windowHandle(child), WM_MOUSEWHEEL);
  gLog.clear();
  sendWheel(child, 120);
  EXPECT_EQ(gLog, QStringList{"child"});
  // The parent's hook saw nothing new.
  EXPECT_EQ(got, QList<int>{-120});
  DetachMessage(&consume, windowHandle(child), WM_MOUSEWHEEL);
}

TEST(HookClients, StartHookOnANonWindowRaisesAndLeavesOtherHooksAlone) {
  QWidget w;
  auto good = std::make_unique<clsMouseWheel>();
  good->StartHook(windowHandle(&w));
  {
    clsMouseWheel bad;
    // 4242 names no window, so StartHook raises.
    EXPECT_THROW(bad.StartHook(4242), ComponentError);
    EXPECT_EQ(bad.hookedWindow(), 4242) << "the handle stays stored";
  }
  // The failed StartHook left the good hook's WM_MOUSEWHEEL count at 1.
  EXPECT_EQ(GetProp(windowHandle(&w), messageCountName(windowHandle(&w), WM_MOUSEWHEEL)), 1);
  clsMouseWheel twice;
  twice.StartHook(windowHandle(&w));
  // A second StartHook on the same window from the same object is refused as already handled.
  expectError([&] { twice.StartHook(windowHandle(&w)); }, kErrAlreadyHandled,
              "Message already handled by another class");
  twice.UnHook();
  good.reset();  // ends while hooked: unhooks itself
  // With both hooks gone, the window has no properties left.
  EXPECT_TRUE(EnumProps(windowHandle(&w)).isEmpty());
}

TEST(FormResizeLimit, RecordGetsTheLimitsAndKeepsTheRest) {
  QWidget w;
  const WindowHandle h = windowHandle(&w);
  clsFormResizeLimit limit;
  limit.StartHook(h);
  MinMaxInfo info;
  // Fields the hook must not touch get distinct values, so they can be checked afterwards.
  info.ptReserved = {1, 2};
  info.ptMaxSize = {3, 4};
  info.ptMaxPosition = {5, 6};
  info.ptMinTrackSize = {7, 8};
  info.ptMaxTrackSize = {9, 10};
  // The hook answers WM_GETMINMAXINFO with 0 after filling the track sizes.
  EXPECT_EQ(SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info)), 0);
  // Limits never set are 0 × 0.
  EXPECT_EQ(info.ptMinTrackSize.x, 0);
  EXPECT_EQ(info.ptMinTrackSize.y, 0);
  EXPECT_EQ(info.ptMaxTrackSize.x, 0);
  EXPECT_EQ(info.ptMaxTrackSize.y, 0);
  EXPECT_EQ(info.ptReserved.x, 1);
  EXPECT_EQ(info.ptMaxSize.y, 4);
  EXPECT_EQ(info.ptMaxPosition.x, 5);

  qint32 a = 650, b = 290, c = 20000, d = 20000;
  // The four arguments are min width, min height, max width and max height, in that order. The
  // next WM_GETMINMAXINFO carries them.
  limit.GetFormMinMaxLimit(a, b, c, d);
  SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 650);
  EXPECT_EQ(info.ptMinTrackSize.y, 290);
  EXPECT_EQ(info.ptMaxTrackSize.x, 20000);
  EXPECT_EQ(info.ptMaxTrackSize.y, 20000);
}

TEST(FormResizeLimit, HookedWindowCannotBeSizedPastItsLimits) {
  QWidget w;
  // The widget's own limits, which UnHook must give back.
  w.setMinimumSize(10, 10);
  w.resize(400, 300);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  clsFormResizeLimit limit;
  qint32 minX = 320, minY = 200, maxX = 600, maxY = 500;
  limit.GetFormMinMaxLimit(minX, minY, maxX, maxY);
  limit.StartHook(windowHandle(&w));
  w.resize(100, 50);
  // The hook sets the widget's minimum and maximum sizes, so Qt clamps resize: 100×50 becomes
  // 320×200 and 900×900 becomes 600×500.
  EXPECT_EQ(w.size(), QSize(320, 200));
  w.resize(900, 900);
  EXPECT_EQ(w.size(), QSize(600, 500));
  EXPECT_EQ(w.minimumSize(), QSize(320, 200));
  EXPECT_EQ(w.maximumSize(), QSize(600, 500));

  // New limits apply at once to a hooked window.
  minX = 100;
  minY = 100;
  limit.GetFormMinMaxLimit(minX, minY, maxX, maxY);
  w.resize(150, 120);
  // 150×120 fits inside the new limits of 100×100 to 600×500, so it is kept.
  EXPECT_EQ(w.size(), QSize(150, 120));

  limit.UnHook();
  EXPECT_EQ(w.minimumSize(), QSize(10, 10)) << "the window's own limits are back";
  EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  w.resize(50, 50);
  EXPECT_EQ(w.size(), QSize(50, 50));
}

TEST(SizeGrip, DrawnAfterEveryRepaintInTheBottomRightCorner) {
  PaintedWidget w;
  w.resize(80, 60);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const WindowHandle h = windowHandle(&w);
  clsSizeGrip grip;
  qint32 sx = 0, sy = 0;
  // StartHook fills sx and sy with the system metric values checked next.
  grip.StartHook(h, GetDC(h), sx, sy);
  EXPECT_EQ(sx, GetSystemMetrics(SM_CXHTHUMB));
  EXPECT_EQ(sy, GetSystemMetrics(SM_CXICON));
  // For an 80×60 area the grip is 16 wide against the right edge (x 64 to 79) and 32 high against
  // the bottom (y 28 to 59).
  EXPECT_EQ(clsSizeGrip::gripRect(QRect(0, 0, 80, 60)), QRect(64, 28, 16, 32));

  // Two grabs, each with its own repaint, show that the grip is drawn again every time and never
  // outside its rectangle.
  for (int round = 0; round < 2; ++round) {
    const QImage img = w.grab().toImage();
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        if (img.pixelColor(x, y) == Qt::white) continue;
        (QRect(64, 28, 16, 32).contains(x, y) ? inside : outside)++;
      }
    EXPECT_GT(inside, 10) << "round " << round;
    EXPECT_EQ(outside, 0) << "round " << round;
  }
  grip.UnHook();
  const QImage plain = w.grab().toImage();
  // The bottom-right pixel lies inside the grip rectangle. After UnHook it stays white.
  EXPECT_EQ(plain.pixelColor(78, 58), QColor(Qt::white));
}

TEST(ErasePopup, CursorMessageInMenuModeClosesTheMenu) {
  QWidget w;
  w.resize(200, 200);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const WindowHandle h = windowHandle(&w);
  clsErasePopup hook;
  hook.StartHook(h);

  QMenu menu;
  menu.addAction("One");
  menu.popup(w.mapToGlobal(QPoint(10, 10)));
  QTRY_VERIFY(menu.isVisible());
  // A cursor message from the client area (hit-test 1) leaves the menu open.
  SendMessage(h, WM_SETCURSOR, h, HTCLIENT | (WM_MOUSEMOVE << 16));
  QTest::qWait(20);
  EXPECT_TRUE(menu.isVisible());
  // Another hit-test code, 2, makes the hook close the menu, and SendMessage returns 0.
  EXPECT_EQ(SendMessage(h, WM_SETCURSOR, h, 2), 0);
  QTRY_VERIFY(!menu.isVisible());
}

TEST(ErasePopup, PointerOverTheHookedWindowWhileAMenuIsOpen) {
  QWidget w;
  w.setGeometry(100, 100, 200, 200);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  clsErasePopup hook;
  hook.StartHook(windowHandle(&w));
  QMenu menu;
  menu.addAction("One");
  menu.addAction("Two");
  menu.popup(QPoint(400, 400));
  QTRY_VERIFY(menu.isVisible());
  // The menu is the active popup, so it receives the mouse while open.
  ASSERT_EQ(QApplication::activePopupWidget(), &menu);
  // The menu holds the pointer; it moves over the hooked window.
  const QPoint global = w.mapToGlobal(QPoint(50, 50));
  // Checks that the hooked widget really is under the point the pointer moves to.
  ASSERT_EQ(QApplication::widgetAt(global), &w);
  QMouseEvent move(QEvent::MouseMove, QPointF(menu.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // Sent to the menu that holds the pointer, in the menu's coordinates, with a global point over
  // the hooked widget.
  QApplication::sendEvent(&menu, &move);
  QTRY_VERIFY(!menu.isVisible());
}

TEST(SubclassDispatch, EachEventBecomesOneMessage) {
  PaintedWidget w;
  w.resize(60, 40);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const WindowHandle h = windowHandle(&w);
  Recorder cursor("cursor", eMsgResponse_Postprocess, 0), paint("client", eMsgResponse_Postprocess, 0);
  AttachMessage(&cursor, h, WM_SETCURSOR);
  AttachMessage(&paint, h, WM_PAINT);
  gLog.clear();
  // One Enter event gives one WM_SETCURSOR and one repaint gives one WM_PAINT, so each client is
  // logged exactly once.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(&w, &enter);
  w.repaint();
  EXPECT_EQ(gLog, (QStringList{"cursor", "paint", "client"}));
  DetachMessage(&cursor, h, WM_SETCURSOR);
  DetachMessage(&paint, h, WM_PAINT);
}
