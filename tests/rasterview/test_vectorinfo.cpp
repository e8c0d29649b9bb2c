// Vector files in the view: the size announced before the load is the size of the bitmap drawn.
#include <gtest/gtest.h>

#include "platform/rasterview/rasterview.h"
#include "testutil.h"

using namespace ombrix;

TEST(VectorPages, AnnouncedSizeIsTheRasterisedBitmapsSize) {
  // The viewer's settings: fit into 1500 × 1500, 435 dpi.
  RasterView view;
  view.setRasterizeViewMode(0);
  view.setRasterizeViewportWidth(1500);
  view.setRasterizeViewportHeight(1500);
  view.setWmfResolution(435);
  for (const char *name : {"drawing.emf", "drawing.wmf", "hopper.png"}) {
    const QString path = testutil::dataFile(QStringLiteral("good/") + QLatin1String(name));
    ASSERT_EQ(view.readFileInfo(path), 0) << name;
    const double w = view.infoWidth(), h = view.infoHeight();
    view.load(path, 0, 1);
    EXPECT_EQ(QSizeF(w, h), QSizeF(view.bitmapWidth(), view.bitmapHeight())) << name;
  }
  // The square drawings are drawn at the viewport's size, not at their natural 110 pixels.
  EXPECT_EQ(view.readFileInfo(testutil::dataFile("good/drawing.emf")), 0);
  EXPECT_EQ(view.infoWidth(), 1500 * view.unitsPerPixelX());
}
