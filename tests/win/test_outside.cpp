/*
 * Tests the desktop work area query and the frame control against the screen that Qt reports. The
 * work area is compared with the primary screen's available geometry, and with the screen of a
 * given window when its handle is passed. The frame is placed in twips and converted to pixels
 * through twipsPerPixelX. It draws a sunken edge in the palette's Dark and Light colours while its
 * border style is nonzero.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "outside/ctrframe.h"
#include "outside/desktoparea.h"
#include "platform/runtime/componenterror.h"
#include "platform/win/metrics.h"

using namespace ombrix;

TEST(DesktopArea, WorkAreaOfTheScreenInPixels) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  clsDesktopArea desktop;
  int32_t left = -1, top = -1, width = -1;
  // GetDesktopArea returns the height and fills left, top and width through its references, so the
  // four together must rebuild the available geometry.
  EXPECT_EQ(desktop.GetDesktopArea(left, top, width), area.height());
  EXPECT_EQ(QRect(left, top, width, area.height()), area);
  QWidget w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // With a window handle, the area is that of the window's own screen, not the primary one.
  EXPECT_EQ(desktop.GetDesktopArea(left, top, width, ombrix::windowHandle(&w)),
            w.screen()->availableGeometry().height());
  EXPECT_EQ(width, w.screen()->availableGeometry().width());
}

TEST(Frame, PlacedInTwipsAndKeepsItsPlaceOnAnInvalidSize) {
  QWidget parent;
  ctrFrame frame(&parent);
  EXPECT_EQ(frame.BorderStyle(), 2);
  // Left 5440 and width 1200 twips put the right edge at 6640 twips, which is what the pixel check
  // below rounds.
  frame.Move(5440, 20, 1200, 265);
  EXPECT_DOUBLE_EQ(frame.Left(), 5440);
  EXPECT_DOUBLE_EQ(frame.Width(), 1200);
  const double t = twipsPerPixelX();
  EXPECT_EQ(frame.x(), static_cast<int>(std::lround(5440 / t)));
  EXPECT_EQ(frame.x() + frame.width(), static_cast<int>(std::lround(6640 / t)));
  // A negative width raises error 380, and the frame's earlier left and width stay as they were.
  try {
    frame.Move(0, 20, -10, 265);
    ADD_FAILURE() << "no error";
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), 380);
    EXPECT_EQ(e.description(), "Invalid property value");
  }
  EXPECT_DOUBLE_EQ(frame.Left(), 5440);
  EXPECT_DOUBLE_EQ(frame.Width(), 1200);
}

TEST(Frame, DrawsASunkenEdge) {
  QWidget parent;
  parent.resize(100, 60);
  ctrFrame frame(&parent);
  frame.setGeometry(10, 10, 50, 30);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  const QImage img = frame.grab().toImage();
  const QPalette pal = QGuiApplication::palette();
  // The top-left pixel carries the dark side of the sunken edge, and the bottom-right pixel at
  // (49, 29) carries the light side.
  EXPECT_EQ(img.pixel(0, 0), pal.color(QPalette::Active, QPalette::Dark).rgb());
  EXPECT_EQ(img.pixel(49, 29), pal.color(QPalette::Active, QPalette::Light).rgb());
  frame.setBorderStyle(0);
  const QImage plain = frame.grab().toImage();
  EXPECT_NE(plain.pixel(0, 0), pal.color(QPalette::Active, QPalette::Dark).rgb());
}
