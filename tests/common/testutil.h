// Small helpers shared by the tests.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

// Qt's QTRY_* macros report through QTest's own log and return from the function, which a
// GoogleTest test counts as a pass. These versions wait the same way (processing events) and then
// check with GoogleTest, so a condition that never comes true fails the test.
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                    \
  do {                                                                             \
    QElapsedTimer ombrixWait_;                                                     \
    ombrixWait_.start();                                                           \
    while (!(expr) && ombrixWait_.elapsed() < (timeout)) QTest::qWait(10);         \
    EXPECT_TRUE(expr) << "still false after " << (timeout) << " ms: " << #expr;    \
  } while (false)
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                       \
  do {                                                                             \
    QElapsedTimer ombrixWait_;                                                     \
    ombrixWait_.start();                                                           \
    while (!((actual) == (expected)) && ombrixWait_.elapsed() < (timeout))        \
      QTest::qWait(10);                                                            \
    EXPECT_TRUE((actual) == (expected)) << "still different after " << (timeout)  \
                                        << " ms: " << #actual << " vs " << #expected; \
  } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)

namespace testutil {

// Folder of the shared sample images (good/ and bad/); empty when it is not there.
QString corpusDir();
// A file of the sample corpus, e.g. corpusFile("good/hopper.png").
QString corpusFile(const QString &relative);
// Root of the source tree.
QString sourceDir();

}  // namespace testutil
