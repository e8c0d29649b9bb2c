/*
 * Builds the Go to Page prompt from the page total and sorts a typed answer into nothing to do, a
 * page to show, or a message to display. It keeps no state, and the caller supplies pageTotal on
 * each call.
 */
#include "gotopage.h"

#include <cmath>

#include "platform/runtime/variant.h"

namespace ombrix {

QString goToPagePrompt(int32_t pageTotal) {
  return QStringLiteral("Enter page number. ( 1 - ") + QString::number(pageTotal) + QStringLiteral(" )");
}

PageAnswer evaluatePageAnswer(const QString &answer, int32_t pageTotal) {
  PageAnswer result;
  if (answer.trimmed().isEmpty()) return result;
  result.kind = PageAnswer::Kind::Message;
  if (!isNumeric(answer)) {
    result.message = QStringLiteral("Input page value must be numeric.");
    return result;
  }
  // Numbers beyond the 32-bit range are simply too large or too small pages.
  const double p = std::floor(val(answer));
  // With pageTotal 10, a number read as 3.7 floors to 3 and gives page 3. A number read as 12 gets
  // the "smaller than 10" message, and one read as 0.5 floors to 0 and gets the "larger than 1"
  // message.
  if (p >= 1 && p <= pageTotal) {
    result.kind = PageAnswer::Kind::Page;
    result.page = static_cast<int32_t>(p);
  } else if (p > pageTotal) {
    result.message = QStringLiteral("Input page value must be equal or smaller than ") + QString::number(pageTotal) +
                     QStringLiteral(".");
  } else {
    result.message = QStringLiteral("Input page value must be equal or larger than 1.");
  }
  return result;
}

}  // namespace ombrix
