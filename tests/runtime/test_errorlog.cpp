// The log of ignored errors: the operation and the error's text reach ombrix.errors, only when
// that category is switched on.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/errorlog.h"

using namespace ombrix;

namespace {

// Lines collected by capture, each as "category|message". logged clears it before each run, so one
// call's lines never mix with the last call's.
QStringList gMessages;

// The message type is ignored, so the filter rules alone decide whether a line arrives. The
// category is put in front so the test can check where the line went.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message) {
  gMessages << QString::fromLatin1(context.category) + "|" + message;
}

// Logs what `thrower` throws as ignored, and returns what was written.
template <typename F>
QStringList logged(F thrower) {
  gMessages.clear();
  // The handler is swapped only around the throw and log. If thrower returns normally, the catch
  // never runs and the result is empty.
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  try {
    thrower();
  } catch (...) {
    logIgnoredError("save the layout");
  }
  // The previous handler is restored so later tests log as usual.
  qInstallMessageHandler(previous);
  return gMessages;
}

}  // namespace

TEST(ErrorLog, IgnoredErrorsAreWrittenWithTheOperationOnlyWhenSwitchedOn) {
  // With the info level of ombrix.errors off, logIgnoredError writes nothing at all.
  QLoggingCategory::setFilterRules(QStringLiteral("ombrix.errors.info=false"));
  EXPECT_TRUE(logged([] { throw std::runtime_error("disk full"); }).isEmpty());

  QLoggingCategory::setFilterRules(QStringLiteral("ombrix.errors.info=true"));
  const struct {
    std::function<void()> thrower;
    QString expected;
  } rows[] = {
      {[] { throw ComponentError(-2147204483, "ztRegctl.clsAppSettings", "Save setting failure"); },
       "ombrix.errors|save the layout : error -2147204483 (ztRegctl.clsAppSettings): Save setting failure"},
      {[] { throw std::runtime_error("disk full"); }, "ombrix.errors|save the layout : disk full"},
      {[] { throw 42; }, "ombrix.errors|save the layout : unknown exception"},
  };
  // Each row gives exactly one line. A ComponentError shows its number and then its source in
  // parentheses before the description, a std exception shows its what() text, and anything else
  // shows "unknown exception".
  for (const auto &row : rows) EXPECT_EQ(logged(row.thrower), QStringList{row.expected});
  // Empty rules reset the filter, so other tests see the default categories.
  QLoggingCategory::setFilterRules({});
}
